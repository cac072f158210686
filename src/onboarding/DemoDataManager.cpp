/*
 * Seeds one example of each kind of personal content into the injected stores, at most once per
 * installation. createDemoDataIfNeeded reads a Boolean user setting and, when it is unset, runs
 * four steps in a fixed order: note, task, mode, replacement rules. It then sets the flag. Each
 * step first looks for its own example and returns early if it finds one, so running it again adds
 * nothing twice. A failure is logged and ends only that step. Every store is held by reference, so
 * the stores must outlive this object.
 */
#include "onboarding/DemoDataManager.h"

#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "notes/NotesManager.h"
#include "onboarding/OnboardingLog.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/UserDefaultsKeys.h"
#include "storage/VocabularyReplacement.h"
#include "tasks/TasksManager.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Body of the example note. Presence is judged by the voice key or the description, never by this
// text, so editing it does not create a second note.
const QString kExampleNoteText = QStringLiteral(
    "I'm a developer working with modern web technologies including React, TypeScript, and cloud platforms. Please provide "
    "detailed technical responses with code examples, assume intermediate programming experience, and include best practices "
    "and potential gotchas in your explanations. Prioritize maintainable and scalable solutions.");
// The example task's description. Only the task title is compared when checking for an existing
// example.
const QString kExampleTaskDescription = QStringLiteral(
    "Add WebSocket support for push notifications. Include user preferences for notification types, proper error handling for "
    "connection failures, and fallback to polling.");
const QString kEmailPrompt = QStringLiteral(
    "Convert this spoken text into a professional email with proper subject line, greeting, body paragraphs, and closing.");

// The notes store's list name for a fresh installation, renamed to the example's.
const QString kStoreDefaultListName = QStringLiteral("My Notes");
// Name given to a newly created notes list, and to the store's default list when that one is
// renamed.
const QString kNotesListName = QStringLiteral("Notes");
// Name of the task list created when the task store has no lists.
const QString kTasksListName = QStringLiteral("Tasks");

// The task store's last reload comes a moment after the insert, so a board that loaded in between
// shows the new task as well.
constexpr qint64 kTaskReloadDelayMs = 100;

} // namespace

// Only stores references and builds the flag key. No store is touched until createDemoDataIfNeeded
// runs.
DemoDataManager::DemoDataManager(UserDefaults& defaults, NotesManager& notes, TasksManager& tasks, ModeDatabase& modes,
                                 ModesViewModel& modesList, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , demoDataKey(QString::fromLatin1(UserDefaultsKeys::hasDemoDataBeenCreated))
    , m_defaults(defaults)
    , m_notes(notes)
    , m_tasks(tasks)
    , m_modes(modes)
    , m_modesList(modesList)
    , m_scheduler(scheduler)
{
}

const QList<std::pair<QString, QString>>& DemoDataManager::exampleReplacements()
{
    // This function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe. Its order is the order in which the rules are appended to the user's list. Two
    // inputs, "hyphen" and "minus", share the same output. They are still separate pairs, because
    // the presence check compares input and output together.
    static const QList<std::pair<QString, QString>> rules{
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("question mark"), QStringLiteral("?")},
        {QStringLiteral("exclamation point"), QStringLiteral("!")},
        {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("hyphen"), QStringLiteral("-")},
        {QStringLiteral("dash"), QString(QChar(0x2014))},
        {QStringLiteral("underscore"), QStringLiteral("_")},
        {QStringLiteral("dot"), QStringLiteral(".")},
        {QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("open paren"), QStringLiteral("(")},
        {QStringLiteral("close paren"), QStringLiteral(")")},
        {QStringLiteral("quote"), QStringLiteral("\"")},
        {QStringLiteral("single quote"), QStringLiteral("'")},
        {QStringLiteral("backtick"), QStringLiteral("`")},
        {QStringLiteral("open bracket"), QStringLiteral("[")},
        {QStringLiteral("close bracket"), QStringLiteral("]")},
        {QStringLiteral("open curly"), QStringLiteral("{")},
        {QStringLiteral("close curly"), QStringLiteral("}")},
        {QStringLiteral("forward slash"), QStringLiteral("/")},
        {QStringLiteral("back slash"), QStringLiteral("\\")},
        {QStringLiteral("equals"), QStringLiteral("=")},
        {QStringLiteral("plus"), QStringLiteral("+")},
        {QStringLiteral("minus"), QStringLiteral("-")},
        {QStringLiteral("asterisk"), QStringLiteral("*")},
        {QStringLiteral("ampersand"), QStringLiteral("&")},
        {QStringLiteral("at sign"), QStringLiteral("@")},
        {QStringLiteral("hash"), QStringLiteral("#")},
        {QStringLiteral("dollar sign"), QStringLiteral("$")},
        {QStringLiteral("percent"), QStringLiteral("%")},
        {QStringLiteral("pipe"), QStringLiteral("|")},
        {QStringLiteral("greater than"), QStringLiteral(">")},
        {QStringLiteral("less than"), QStringLiteral("<")},
        {QStringLiteral("caret"), QStringLiteral("^")},
        {QStringLiteral("tilde"), QStringLiteral("~")},
    };
    // The reference stays valid for the whole program, because it refers to the static above.
    return rules;
}

void DemoDataManager::createDemoDataIfNeeded()
{
    // Once the flag is set, none of the four steps runs again. Nothing in this file clears the
    // flag.
    if (m_defaults.boolValue(demoDataKey))
        return;
    createExampleNote();
    createExampleTask();
    createEmailMode();
    addExampleReplacements();
    // The flag is written even if every step was skipped or failed. A failed step is therefore not
    // retried at the next start.
    m_defaults.setBool(demoDataKey, true);
    qCInfo(lcOnboarding) << "Example content created";
}

void DemoDataManager::createExampleNote()
{
    // Only the store's first list is considered. Any other lists are never searched for the
    // example.
    const QList<NotesList> lists = m_notes.getAllLists();
    NotesList list;
    if (!lists.isEmpty()) {
        list = lists.first();
        // Only an exact match of the store default name is renamed. If updateList fails, the old
        // name is kept and the note still goes into that list.
        if (list.name == kStoreDefaultListName) {
            NotesList renamed = list;
            renamed.name = kNotesListName;
            if (m_notes.updateList(renamed))
                list = renamed;
        }
    } else {
        // No list exists, so one is created. If creation fails, the note step ends without writing
        // anything.
        const std::optional<NotesList> created = m_notes.createList(kNotesListName);
        if (!created) {
            qCWarning(lcOnboarding) << "Example note skipped: the notes list could not be created";
            return;
        }
        list = *created;
        // The active list is written only when this step created the list. An existing first list
        // leaves the active-list setting untouched. The id is stored as upper-case UUID text.
        m_defaults.setString(m_notes.activeListKey, UuidText::upper(list.id));
    }

    const QList<NoteItem> notes = m_notes.getNotes(list.id);
    // Either field is enough to count as present. A user note that merely has the description
    // "Example Note" also stops the example from being added.
    const bool present = std::any_of(notes.cbegin(), notes.cend(), [](const NoteItem& note) {
        return note.voiceKey == QLatin1String(exampleNoteVoiceKey) || note.description == QLatin1String(exampleNoteDescription);
    });
    if (present)
        return;

    NoteItem note;
    // Each insert gets a fresh random UUID, so the id plays no part in the duplicate check.
    note.id = QUuid::createUuid();
    note.listId = list.id;
    note.voiceKey = QString::fromLatin1(exampleNoteVoiceKey);
    note.description = QString::fromLatin1(exampleNoteDescription);
    note.noteText = kExampleNoteText;
    note.category = QStringLiteral("General");
    note.isBookmarked = false;
    if (!m_notes.createNote(note))
        qCWarning(lcOnboarding) << "Example note could not be saved";
}

void DemoDataManager::createExampleTask()
{
    // Reloads the manager's cached lists from storage before reading them. The choice of list
    // therefore reflects what is stored, not a stale cache.
    m_tasks.setTaskLists(m_tasks.fetchTaskLists());
    TaskList list;
    if (!m_tasks.taskLists().isEmpty()) {
        // The first cached list receives the task, whichever list is active.
        list = m_tasks.taskLists().first();
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        list.id = QUuid::createUuid();
        list.name = kTasksListName;
        list.createdAt = now;
        list.updatedAt = now;
        list.originalPrompt = QString();
        list.projectPlan = QString();
        // Without its list the task would be stored under a list that does not exist.
        if (!m_tasks.addTaskList(list)) {
            qCWarning(lcOnboarding) << "Example task skipped: the task list could not be created";
            return;
        }
        // Only a list created here is made active. An existing first list does not change the
        // active list.
        m_tasks.setActiveList(list.id);
    }

    // The check reads the tasks of the chosen list only. A list created just above has no tasks,
    // so the check is always false in that case. Only the title is compared.
    const bool present = std::any_of(list.tasks.cbegin(), list.tasks.cend(),
                                     [](const TaskItem& task) { return task.title == QLatin1String(exampleTaskTitle); });
    if (present)
        return;

    const QDateTime now = QDateTime::currentDateTime();
    TaskItem task;
    task.id = QUuid::createUuid();
    task.title = QString::fromLatin1(exampleTaskTitle);
    task.description = kExampleTaskDescription;
    task.status = TaskStatus::todo;
    task.isBookmarked = false;
    task.createdAt = now;
    task.updatedAt = now;
    task.listId = list.id;
    task.sortOrder = 0;
    task.isHighlighted = false;

    // The cached lists are reloaded once more right before the insert.
    m_tasks.setTaskLists(m_tasks.fetchTaskLists());
    if (!m_tasks.addTask(task))
        qCWarning(lcOnboarding) << "Example task could not be saved";
    // A final reload is scheduled on the scheduler, with this object passed as the context.
    m_scheduler.callAfter(kTaskReloadDelayMs, this, [this] { m_tasks.setTaskLists(m_tasks.fetchTaskLists()); });
}

void DemoDataManager::createEmailMode()
{
    const QList<Mode> modes = m_modes.getAllModes();
    // An existing mode named "Email" ends the step before anything is deleted. The built-in modes
    // are retired only on the run that adds the example.
    if (std::any_of(modes.cbegin(), modes.cend(), [](const Mode& mode) { return mode.name == QLatin1String(exampleModeName); }))
        return;

    // The earlier built-in set ("Voice", "Message") gives way to the example; the user's own modes stay.
    for (const Mode& mode : modes) {
        // Only modes whose names appear in ModeDatabase::defaultModeNames are deleted. A failed
        // delete is logged, and the loop and the save still go ahead.
        if (ModeDatabase::defaultModeNames().contains(mode.name) && !m_modes.deleteMode(mode.id))
            qCWarning(lcOnboarding).noquote() << "Could not retire the earlier mode" << mode.name;
    }

    Mode mode;
    mode.id = QUuid::createUuid();
    mode.name = QString::fromLatin1(exampleModeName);
    mode.prompt = kEmailPrompt;
    // The modes list view model reloads only after a successful save. After a failure it keeps
    // showing what it had.
    if (m_modes.saveMode(mode))
        m_modesList.loadModes();
    else
        qCWarning(lcOnboarding) << "Example mode could not be saved";
}

void DemoDataManager::addExampleReplacements()
{
    const QString key = QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements);
    QList<VocabularyReplacement> replacements;
    // An empty value means no rules have been stored yet. The step then starts from an empty list
    // and writes only the examples.
    const QByteArray stored = m_defaults.dataValue(key);
    if (!stored.isEmpty()) {
        QString error;
        const std::optional<QList<VocabularyReplacement>> decoded = VocabularyReplacement::decodeList(stored, &error);
        if (!decoded) {
            // Writing now would replace the user's rules with the examples; the list stays as it is.
            qCWarning(lcOnboarding).noquote() << "Example replacements skipped: the stored replacement list is unreadable:" << error;
            return;
        }
        replacements = *decoded;
    }

    const auto contains = [&](const QString& input, const QString& replacement) {
        return std::any_of(replacements.cbegin(), replacements.cend(), [&](const VocabularyReplacement& rule) {
            // Both strings must match exactly, using case-sensitive QString equality.
            return rule.input == input && rule.replacement == replacement;
        });
    };
    // If any single example pair already exists, the whole step ends with no top-up. For example,
    // a user who has "comma" → "," gets none of the other 33 rules.
    for (const auto& [input, replacement] : exampleReplacements()) {
        if (contains(input, replacement))
            return;
    }
    for (const auto& [input, replacement] : exampleReplacements())
        replacements.append(VocabularyReplacement{QUuid::createUuid(), input, replacement});
    // The full list, the user's rules plus the examples, is written back under the same key it was
    // read from.
    m_defaults.setData(key, VocabularyReplacement::encodeList(replacements));
}

#include "moc_DemoDataManager.cpp"
