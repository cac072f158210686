// "Substitute" note voice keys and "talvo insert task <number>".
#include "processing/ParserService.h"

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UuidText.h"
#include "processing/TextPatterns.h"
#include "names/NotificationNames.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"
#include "tasks/TasksManager.h"

namespace {

// Notes in this category are snippets whose text replaces their voice key in the dictation.
const QString kSubstituteCategory = QStringLiteral("Substitute");
// The look-behind and look-ahead demand the start, the end, white space or a separator around the
// phrase and its number. The number prefix allows spaces and an optional '#'. Because of this,
// "task 1" does not match inside "task 12".
const QString kTaskLookBehind = QStringLiteral(R"((?<=^|[\s.,;:!?-]))");
const QString kTaskNumberPrefix = QStringLiteral(R"([\s]*#?[\s]*)");
const QString kTaskLookAhead = QStringLiteral(R"((?=[\s.,;:!?-]|$))");

} // namespace

// nullCategory fills in a row whose category is missing.
QList<ParserService::Note> ParserService::readNotes(const QUuid& listId, const std::optional<QString>& category,
                                                   const QString& nullCategory)
{
    QList<Note> notes;
    for (const NotesManager::VoiceKeyNote& row : m_notes.voiceKeyNotes(listId, category))
        notes.append(Note{row.id, row.voiceKey, row.noteText, row.category.value_or(nullCategory), row.description});
    return notes;
}

// One use updates three things: the note's own counter, the activity total (by one) and a noteUsed
// notification.
void ParserService::countNoteUse(const QString& noteId)
{
    m_notes.incrementUses(noteId);
    m_activity.incrementNotesUsed(1);
    m_notifications.post(QLatin1String(NotificationNames::noteUsed));
}

// Returns nothing without an open database. Notes come from the active list, or with a null QUuid
// when no list is active. The text is normalized once for all keys.
QList<ParserService::Note> ParserService::findCategoryNotes(const QString& text, const QString& category)
{
    if (!m_database.db())
        return {};
    QList<Note> rows;
    if (const std::optional<NotesList> active = m_notes.getActiveList())
        rows = readNotes(active->id, category, category);
    else
        rows = readNotes(QUuid(), category, category);

    QList<Note> matching;
    if (rows.isEmpty())
        return matching;
    const NormalizedText normalized = normalizeForVoiceKeys(text);
    for (const Note& note : std::as_const(rows)) {
        if (!note.voiceKey.isEmpty() && voiceKeyMatches(note.voiceKey, normalized))
            matching.append(note);
    }
    return matching;
}

// Keys are replaced longest first, so a key inside another cannot eat part of the longer one. Only
// the first case-insensitive literal occurrence of each key is replaced and counted. A note
// matched only through normalization may not occur literally, and is then skipped and not counted.
// Punctuation spacing is fixed whenever any note matched.
QString ParserService::substituteNoteVoiceKeys(const QString& text)
{
    QList<Note> notes = findCategoryNotes(text, kSubstituteCategory);
    if (notes.isEmpty())
        return text;
    sortByLengthDescending(notes);

    QString result = text;
    for (const Note& note : std::as_const(notes)) {
        const qsizetype at = result.indexOf(note.voiceKey, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        result.replace(at, note.voiceKey.size(), note.noteText);
        countNoteUse(note.id);
    }
    return fixPunctuationSpacing(result);
}

// Tasks are numbered from 1 in stored order, and each number is tried as digits and as words. For
// example, "talvo insert task three" becomes the third task's title, with ": description" added
// when the description is not empty. A variant's loop stops once its phrase no longer appears.
QString ParserService::processTaskVoiceKeys(const QString& text)
{
    const std::optional<TaskList> active = m_tasks.activeList();
    if (!active)
        return text;
    // The list's tasks as stored now, in their order.
    const QList<TaskItem> tasks = m_tasks.fetchTasks(active->id);

    QStringList variants = insertTaskPhrases();
    sortByLengthDescending(variants);

    QString result = text;
    for (const QString& variant : std::as_const(variants)) {
        const QString phrase = variant.toLower().trimmed();
        // Every pattern of this variant needs the phrase itself; most dictations hold none.
        bool phrasePresent = result.contains(phrase, Qt::CaseInsensitive);
        const QString escaped = QRegularExpression::escape(phrase);
        for (qsizetype index = 0; index < tasks.size() && phrasePresent; ++index) {
            const TaskItem& task = tasks[index];
            const int position = static_cast<int>(index + 1);
            // The task's text goes in literally: "$5" or "\" in a title stay as written.
            const QString insertion = task.description.isEmpty() ? task.title : task.title + QStringLiteral(": ") + task.description;
            for (const QString& number : {QString::number(position), numberToWords(position)}) {
                const QRegularExpression pattern =
                    TextPatterns::cached(kTaskLookBehind + escaped + kTaskNumberPrefix + number + kTaskLookAhead, true);
                if (!pattern.isValid())
                    continue;
                const QString replaced = TextPatterns::replaceAllLiteral(result, pattern, insertion);
                if (replaced != result) {
                    result = replaced;
                    phrasePresent = result.contains(phrase, Qt::CaseInsensitive);
                    if (!phrasePresent)
                        break;
                }
            }
        }
    }
    return result;
}
