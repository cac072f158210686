/*
 * Wires the parser to its collaborators and runs parse(), the ordered chain of stages applied to
 * one transcript. Early stages may end the chain with their own result; the rest transform the
 * text in sequence, each taking the previous stage's output. The mode stage is optional and is
 * installed later through setModeProcessor(). capturedSelectedText is state shared with the caller
 * across a parse.
 */
#include "processing/ParserService.h"

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "storage/DatabaseManager.h"
#include "tasks/TasksManager.h"

// databaseInitialized() is fixed here from whether the shared connection exists; it is not
// refreshed if a connection appears later.
ParserService::ParserService(DatabaseManager& database, UserDefaults& defaults, NotificationCenter& notifications, OpenAIService& chat,
                             NotesManager& notes, TasksManager& tasks, ActivityManager& activity, Clock clock, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_chat(chat)
    , m_notes(notes)
    , m_tasks(tasks)
    , m_activity(activity)
    , m_clock(std::move(clock))
    , m_databaseInitialized(database.db() != nullptr)
{
}

ParserService::~ParserService() = default;

void ParserService::setModeProcessor(ModeProcessor processor)
{
    m_modeProcessor = std::move(processor);
}

QCoro::Task<QString> ParserService::parse(QString text)
{
    // Without a database the note and task stages find nothing and make nothing; the rest of the
    // chain still runs, so the dictation is delivered.
    const QString prepared = TextPatterns::lowerCased(text.trimmed());
    // isKnownHallucination trims and lower-cases on its own, so it gets the raw text; the
    // repetition check takes the prepared copy.
    if (isKnownHallucination(text) || isRepetitiveHallucination(prepared))
        co_return QString();

    // The three create-style commands are tried in this order; the first that consumes the text
    // returns its result and skips every later stage.
    if (const std::optional<QString> consumed = processTalvoCreateNoteCommand(text))
        co_return *consumed;
    if (const std::optional<QString> consumed = processTalvoCopyCommand(text))
        co_return *consumed;
    if (const std::optional<QString> consumed = processTalvoCreateTaskCommand(text))
        co_return *consumed;

    const QString withInsertedNote = processTalvoInsertNoteCommand(text);
    const QString withSubstitutedNotes = substituteNoteVoiceKeys(withInsertedNote);
    const QString withInsertedTasks = processTaskVoiceKeys(withSubstitutedNotes);
    const QString afterTools = co_await processToolCommands(withInsertedTasks);
    const QString replaced = applyVocabularyReplacements(afterTools);

    QString result = replaced;
    // An AI Edit result (or its failure text) is never restyled by a mode.
    if (afterTools == withInsertedTasks && m_modeProcessor)
        result = co_await m_modeProcessor(replaced);

    // Early returns after a filter hit or a consumed command leave the captured selection set,
    // except that copy note clears it itself.
    capturedSelectedText.reset();
    co_return result;
}

#include "moc_ParserService.cpp"
