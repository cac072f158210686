#pragma once

#include "platform/Clock.h"
#include "processing/TextPatterns.h"
#include "storage/VocabularyReplacement.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ActivityManager;
class DatabaseManager;
class NotesManager;
class NotificationCenter;
class OpenAIService;
class TasksManager;
class UserDefaults;
struct NoteItem;
struct TaskItem;

// The post-processor of every dictated text. parse() runs a fixed chain of stages on the
// recogniser's transcript and answers the text to deliver ("" when a voice command consumed the
// dictation or the text was a recogniser hallucination):
//
//   1. hallucination and repetition filter          ends the parse with "" on a hit
//   2. "talvo create note"                          ends the parse with "" when a note was made
//   3. "talvo copy note"                            ends the parse with "" when a note was made
//   4. "talvo create task"                          ends the parse with "" when a task was made
//   5. "talvo insert note"
//   6. "Substitute" note voice keys
//   7. "talvo insert task <number>"
//   8. tool commands ("talvo edit <instruction>")   failures come back as a text starting with ❌
//   9. vocabulary replacements
//  10. AI modes, only when stage 8 left the text unchanged
//
// Stages never fail outward: a failure makes the stage change nothing. The parse and every stage
// run on the main thread; the chat requests of AI Edit and of the AI modes suspend the parse
// without blocking it. The AI titles of notes and tasks made by voice arrive after parse() has
// returned and are announced with "CreateNoteWithText" and "TaskTitleGenerated".
class ParserService : public QObject {
    Q_OBJECT
public:
    // One row of the `notes` table as the voice-key stages read it.
    struct Note {
        QString id;
        QString voiceKey;
        QString noteText;
        QString category;
        QString description;

        bool operator==(const Note& other) const = default;
    };

    // The tools switched on, and every tool's flag.
    struct EnabledTools {
        QSet<QString> enabled;
        QMap<QString, bool> flags;
    };

    // The AI title and voice key of a note made by voice; each absent when not supplied.
    struct NoteMetadata {
        std::optional<QString> title;
        std::optional<QString> voiceKey;
    };

    // Where a wake-word phrase matched: the phrase and the separators after it.
    struct PhraseMatch {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // The AI modes stage: takes the text after the replacements and answers the text to deliver.
    using ModeProcessor = std::function<QCoro::Task<QString>(QString)>;

    ParserService(DatabaseManager& database, UserDefaults& defaults, NotificationCenter& notifications, OpenAIService& chat,
                  NotesManager& notes, TasksManager& tasks, ActivityManager& activity, Clock clock = systemClock(),
                  QObject* parent = nullptr);
    ~ParserService() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ParserService& shared();

    // The chain. Never fails.
    QCoro::Task<QString> parse(QString text);

    // Whether the shared connection was open when the parser was made.
    bool databaseInitialized() const { return m_databaseInitialized; }

    // The text selected in the front application when the recording started; the coordinator sets
    // it before each parse. Cleared when a parse runs to its end and after "copy note" used it.
    std::optional<QString> capturedSelectedText;

    // Installs the AI modes stage (by default the text passes unchanged).
    void setModeProcessor(ModeProcessor processor);

    // The phrase lists, as stored (callers order them with sortByLengthDescending).
    static const QStringList& createNotePhrases();
    static const QStringList& copyNotePhrases();
    static const QStringList& insertNotePhrases();
    static const QStringList& createTaskPhrases();
    static const QStringList& insertTaskPhrases();
    static const QStringList& aiEditPhrases();
    static const QStringList& toolLeadInWords();
    static const QString& aiEditSystemPrompt();
    static const QString& noteMetadataSystemPrompt();
    static const QString& taskTitleSystemPrompt();

    // The longest-first order of phrase lists: stable, by character count.
    static void sortByLengthDescending(QStringList& phrases);
    static void sortByLengthDescending(QList<VocabularyReplacement>& replacements);
    static void sortByLengthDescending(QList<Note>& notes);

    // Hallucination and repetition filters.
    static bool isKnownHallucination(const QString& text);
    // Takes a trimmed, lower-cased text.
    static bool isRepetitiveHallucination(const QString& preparedText);

    // Voice keys.
    static QString normalizeVoiceKeyText(const QString& text, bool squashSpaces);
    static bool voiceKeyMatches(const QString& key, const QString& text);
    QList<Note> findCategoryNotes(const QString& text, const QString& category);
    QString substituteNoteVoiceKeys(const QString& text);
    static QString fixPunctuationSpacing(const QString& text);
    QString processTaskVoiceKeys(const QString& text);
    static QString numberToWords(int number);

    // Wake-word note commands.
    static std::optional<PhraseMatch> commandPhraseMatch(const QStringList& phrases, const QString& text);
    std::optional<QString> processTalvoCreateNoteCommand(const QString& text);
    std::optional<QString> processTalvoCopyCommand(const QString& text);
    QString processTalvoInsertNoteCommand(const QString& text);
    std::optional<NoteItem> createNote(const QString& content);
    QList<Note> findNotes(const QString& spokenKey);
    QCoro::Task<NoteMetadata> generateNoteMetadata(QString content);
    void applyGeneratedNoteMetadata(const QString& noteId, const std::optional<QString>& title,
                                    const std::optional<QString>& voiceKey, const QString& content);

    // Wake-word task command.
    std::optional<QString> processTalvoCreateTaskCommand(const QString& text);
    bool createTask(const QString& content);
    QCoro::Task<std::optional<QString>> generateTaskTitle(QString content);
    void applyGeneratedTaskTitle(const TaskItem& task, const std::optional<QString>& title, const QString& content);

    // Tool commands.
    EnabledTools enabledTools() const;
    // The tool stage: the text, or the tool's result.
    QCoro::Task<QString> processToolCommands(QString text);
    QCoro::Task<std::optional<QString>> processToolCommand(QString text, QString toolId, QString voiceKey, QMap<QString, bool> settings);
    // The query after `phrase` (at word boundaries), lead-in words removed; nothing when the
    // phrase is missing or nothing is left.
    static std::optional<QString> toolQuery(const QString& text, const QString& phrase);
    QCoro::Task<QString> processAIEditCommand(QString instruction);
    QCoro::Task<QString> runAIEditRequest(QString selectedText, QString instruction);
    // Removes the code fences a model may wrap its answer in.
    static QString stripCodeFences(const QString& reply);

    // Vocabulary replacements (the rules stored in the user defaults).
    QString applyVocabularyReplacements(const QString& text) const;
    static QString applyVocabularyReplacements(const QString& text, QList<VocabularyReplacement> rules);

private:
    // A text in both voice-key normalisations, made once for all the keys compared with it.
    struct NormalizedText {
        QString standard;
        QString squashed;
    };
    static NormalizedText normalizeForVoiceKeys(const QString& text);
    static bool voiceKeyMatches(const QString& key, const NormalizedText& text);

    // The separators that may follow a wake-word phrase, as a pattern.
    static const QString& separatorPattern();
    // A create command: the text after the phrase, when there is some, goes to `make`; "" when it
    // made something.
    static std::optional<QString> runCreateCommand(const QStringList& phrases, const QString& text,
                                                   const std::function<bool(const QString&)>& make);
    QCoro::Task<> titleNoteLater(QString noteId, QString content);
    QCoro::Task<> titleTaskLater(TaskItem task, QString content);
    void countNoteUse(const QString& noteId);
    // The notes of the list (every list when null), only `category`'s when given; a row without a
    // category reads as `nullCategory`.
    QList<Note> readNotes(const QUuid& listId, const std::optional<QString>& category, const QString& nullCategory);

    DatabaseManager& m_database;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    OpenAIService& m_chat;
    NotesManager& m_notes;
    TasksManager& m_tasks;
    ActivityManager& m_activity;
    Clock m_clock;
    bool m_databaseInitialized = false;
    ModeProcessor m_modeProcessor;
};
