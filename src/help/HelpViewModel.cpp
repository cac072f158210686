/*
 * Holds the help page's copy of the user's notes, task lists and tool settings, together with the
 * text of the hold-to-record shortcut. load() clears the fields and emits changed(). It then reads
 * all three stores in one closure on the database worker and publishes the snapshot in steps,
 * emitting changed() after each step. A generation counter drops the answer of any load that a
 * newer load has overtaken. A separate load counter lets isLoading report reads still in flight.
 */
#include "help/HelpViewModel.h"

#include "notes/NotesManager.h"
#include "platform/GlobalShortcutKeys.h"
#include "platform/HotKeyCenter.h"
#include "processing/ToolSettingsManager.h"
#include "storage/DatabaseWorker.h"
#include "tasks/TasksManager.h"

#include <QMetaObject>
#include <QPointer>

struct HelpViewModel::Snapshot {
    QList<NoteItem> notes;
    QList<TaskList> taskLists;
    QMap<QString, ToolSetting> tools;
};

HelpViewModel::HelpViewModel(NotesManager& notes, TasksManager& tasks, ToolSettingsManager& tools, HotKeyCenter& hotKeys,
                             DatabaseWorker& worker, QObject* parent)
    : QObject(parent)
    , m_notes(notes)
    , m_tasks(tasks)
    , m_tools(tools)
    , m_hotKeys(hotKeys)
    , m_worker(worker)
{
    // Queued, so the first read runs once the event loop turns, after the creator has had a chance
    // to connect to changed().
    QMetaObject::invokeMethod(this, &HelpViewModel::refreshHotkey, Qt::QueuedConnection);
}

HelpViewModel::~HelpViewModel() = default;

QCoro::Task<> HelpViewModel::load()
{
    const quint64 generation = ++m_generation;
    m_customNotes.clear();
    m_taskLists.clear();
    m_currentTaskList.reset();
    m_toolSettings.clear();
    m_toolsLoaded = false;
    emit changed();

    ++m_loadsRunning;
    // The worker closure captures the managers, not this. The QPointer shows afterwards whether
    // the view model was destroyed while it waited.
    QPointer<HelpViewModel> self(this);
    NotesManager* notes = &m_notes;
    TasksManager* tasks = &m_tasks;
    ToolSettingsManager* tools = &m_tools;
    Snapshot snapshot;
    try {
        snapshot = co_await DatabaseWorker::awaited(m_worker.run([notes, tasks, tools] {
            Snapshot read;
            if (const std::optional<NotesList> active = notes->getActiveList())
                read.notes = notes->getNotes(active->id);
            read.taskLists = tasks->fetchTaskLists();
            read.tools = tools->getAllToolSettings();
            return read;
        }));
    } catch (const std::exception&) {
        // The worker has stopped (the application is ending): nothing could be read.
    }
    // If the view model was destroyed during the read, no member may be touched, not even the load
    // counter. If the worker threw, the snapshot is still empty, and it is published below as
    // empty lists with the tools marked loaded.
    if (!self)
        co_return;
    --m_loadsRunning;
    // A later load has emptied the lists again and brings its own answer.
    if (generation != m_generation)
        co_return;

    m_customNotes = std::move(snapshot.notes);
    emit changed();
    // The task manager receives the fresh lists before activeList() is read, so the current list
    // is taken from them.
    m_tasks.setTaskLists(snapshot.taskLists);
    m_taskLists = std::move(snapshot.taskLists);
    emit changed();
    m_currentTaskList = m_tasks.activeList();
    emit changed();
    m_toolSettings = std::move(snapshot.tools);
    m_toolsLoaded = true;
    emit changed();
}

void HelpViewModel::refreshHotkey()
{
    // An empty display text counts as unset. changed() fires only when the text differs from the
    // one held.
    const std::optional<GlobalShortcut> shortcut = m_hotKeys.shortcut(QLatin1String(holdToRecordName));
    QString text = shortcut ? GlobalShortcutKeys::displayText(*shortcut) : QString();
    if (text.isEmpty())
        text = QLatin1String(notSet);
    if (text == m_holdToRecordHotkey)
        return;
    m_holdToRecordHotkey = text;
    emit changed();
}

#include "moc_HelpViewModel.cpp"
