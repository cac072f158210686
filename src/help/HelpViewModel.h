#pragma once

#include "notes/NoteItem.h"
#include "processing/ToolSetting.h"
#include "tasks/TaskList.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class DatabaseWorker;
class HotKeyCenter;
class NotesManager;
class TasksManager;
class ToolSettingsManager;

// What the help page lists of the user's own data: the notes of the active note list, every task
// list with the current one, the voice tools' settings and the text of the hold-to-record
// shortcut. Writes nothing to disk. Main thread only.
//
// load() empties everything at once and then reads the stores on the database worker, so the page
// never waits for the database; the answer is published when it comes, unless a later load() has
// started meanwhile. changed() follows every step.
class HelpViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString holdToRecordHotkey READ holdToRecordHotkey NOTIFY changed)
    Q_PROPERTY(bool toolsLoaded READ toolsLoaded NOTIFY changed)
public:
    static constexpr char holdToRecordName[] = "holdToRecord";
    static constexpr char notSet[] = "Not Set";

    HelpViewModel(NotesManager& notes, TasksManager& tasks, ToolSettingsManager& tools, HotKeyCenter& hotKeys,
                  DatabaseWorker& worker, QObject* parent = nullptr);
    ~HelpViewModel() override;

    const QList<NoteItem>& customNotes() const { return m_customNotes; }
    const QList<TaskList>& taskLists() const { return m_taskLists; }
    const std::optional<TaskList>& currentTaskList() const { return m_currentTaskList; }
    const QString& holdToRecordHotkey() const { return m_holdToRecordHotkey; }
    const QMap<QString, ToolSetting>& toolSettings() const { return m_toolSettings; }
    bool toolsLoaded() const { return m_toolsLoaded; }

    // Re-reads notes, task lists and tool settings; the returned task ends once they are published
    // (or left to a later load).
    QCoro::Task<> load();
    // Re-reads the hold-to-record shortcut: its text, or "Not Set".
    void refreshHotkey();
    // Whether a load is still reading.
    bool isLoading() const { return m_loadsRunning > 0; }

signals:
    void changed();

private:
    struct Snapshot;

    NotesManager& m_notes;
    TasksManager& m_tasks;
    ToolSettingsManager& m_tools;
    HotKeyCenter& m_hotKeys;
    DatabaseWorker& m_worker;

    QList<NoteItem> m_customNotes;
    QList<TaskList> m_taskLists;
    std::optional<TaskList> m_currentTaskList;
    QString m_holdToRecordHotkey;
    QMap<QString, ToolSetting> m_toolSettings;
    bool m_toolsLoaded = false;

    quint64 m_generation = 0;
    int m_loadsRunning = 0;
};
