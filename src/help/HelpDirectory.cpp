/*
 * Builds the help page's row values and the search filter that decides what it shows. Fixed
 * command rows come from the `row` helper, with the header's spoken commands in lower case in the
 * shortcut chip and in upper case inside the worked example. Note and task rows are derived from
 * the user's items. `sections` is the entry point for a search: it runs each matcher, filters the
 * notes and orders them with `helpNoteOrder`, keeps matching tasks with their list positions, and
 * reports which sections show. The only state is two function-local statics, each built once on
 * first use.
 */
#include "help/HelpDirectory.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace HelpDirectory {

namespace {

// Counted in grapheme clusters, not UTF-16 units, so a preview never ends halfway through an
// accented letter or an emoji sequence.
constexpr int kNotePreviewLength = 60;

// These use fromLatin1, so the command constants must stay Latin-1. The upper-case form appears
// inside worked examples and the lower-case form in shortcut chips.
QString upper(const char* command)
{
    return QString::fromLatin1(command).toUpper();
}

QString lower(const char* command)
{
    return QString::fromLatin1(command).toLower();
}

// The result keeps the default accent tone and has no line limit. A caller that needs another tone
// or limit sets it on the result, as taskRow does.
ReferenceRowData row(const QString& icon, const QString& title, const std::optional<QString>& description,
                     const std::optional<QString>& shortcut, const std::optional<QString>& shortcutIcon, double trailing)
{
    ReferenceRowData data;
    data.icon = icon;
    data.title = title;
    data.description = description;
    data.shortcut = shortcut;
    data.shortcutIcon = shortcutIcon;
    data.descriptionTrailingPadding = trailing;
    return data;
}

// The first `count` characters as the user sees them (grapheme clusters), and whether more follow.
std::pair<QString, bool> leadingCharacters(const QString& text, int count)
{
    // toNextBoundary returns -1 once the end is passed, so text with fewer than `count` clusters
    // comes back whole with the flag false. Example: count 3 on "abcde" stops at boundary 3 and
    // gives ("abc", true). On "abc", boundary 3 equals the size, so the result is ("abc", false).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return {text, false};
        end = next;
        ++seen;
    }
    return {text.left(end), end < text.size()};
}

// The one symbol name shared by every spoken-command chip and tool entry.
const QString& waveform()
{
    static const QString name = QStringLiteral("waveform");
    return name;
}

} // namespace

// Example: "Say it. \nExample: X" gives the explanation "Say it. \n", with its white space kept,
// and the example "Example: X". A description that starts with "Example:" has no explanation. The
// command rows below put "\nExample:" in their text so that this split finds it.
DescriptionParts splitDescription(const QString& description)
{
    const qsizetype at = description.indexOf(QLatin1String("Example:"), 0, Qt::CaseSensitive);
    if (at < 0)
        return {description, std::nullopt};
    DescriptionParts parts;
    const QString prefix = description.left(at);
    if (!prefix.trimmed().isEmpty())
        parts.explanation = prefix;
    parts.example = description.mid(at);
    return parts;
}

// Every matcher goes through here, so all searching is case-insensitive substring matching.
bool contains(const QString& text, const QString& search)
{
    return text.contains(search, Qt::CaseInsensitive);
}

// Three fixed rows. Each chip is the lower-case command, followed by a bracketed placeholder where
// the user says a value, and each row keeps 20 points of trailing room.
QList<ReferenceRowData> noteCommandRows()
{
    return {
        row(QStringLiteral("text.bubble"), QStringLiteral("Insert Note"),
            QStringLiteral("Insert a saved note into your voice transcription using its custom voice key. \nExample: Can you use this format [")
                + upper(insertNoteCommand) + QStringLiteral(" NOTENAME] to insert the note into your voice transcription."),
            lower(insertNoteCommand) + QStringLiteral(" [voice_key]"), waveform(), 20),
        row(QStringLiteral("plus.bubble"), QStringLiteral("Create New Note"),
            QStringLiteral("Create a new note by saying ") + QLatin1String(createNoteCommand)
                + QStringLiteral(", and then the your message. AI will update the voice key and title for you automatically. \nExample: [")
                + upper(createNoteCommand) + QStringLiteral("] Fix the login error."),
            lower(createNoteCommand) + QStringLiteral(" [message]"), waveform(), 20),
        row(QStringLiteral("doc.on.doc"), QStringLiteral("Create Note from Highlighted Text"),
            QStringLiteral("Highlight any text and say ") + QLatin1String(copyNoteCommand)
                + QStringLiteral(" to create a new note with the highlighted text. AI will update the voice key and title for you "
                                 "automatically. \nExample: [")
                + upper(copyNoteCommand) + QStringLiteral("] to save your highlighted text as a new note."),
            lower(copyNoteCommand), waveform(), 20),
    };
}

// The category is lower-cased before matching, so "Code" and "code" get the same symbol. Any other
// category, including an empty one, gets the generic bubble.
QString categoryIcon(const QString& category)
{
    const QString key = category.toLower();
    if (key == QLatin1String("note"))
        return QStringLiteral("note.text");
    if (key == QLatin1String("code"))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    if (key == QLatin1String("bug"))
        return QStringLiteral("ant");
    if (key == QLatin1String("substitute"))
        return QStringLiteral("arrow.triangle.swap");
    return QStringLiteral("text.bubble");
}

// Only the note and code categories get their own tint. Bug and substitute have their own icons
// but keep the accent tone.
RowTone categoryTone(const QString& category)
{
    const QString key = category.toLower();
    if (key == QLatin1String("note"))
        return RowTone::green;
    if (key == QLatin1String("code"))
        return RowTone::purple;
    return RowTone::accent;
}

// The title falls back to "Unnamed " plus the category when the note has no description. "..." is
// appended only when more text follows the 60 clusters, so a note of exactly 60 clusters shows no
// ellipsis. Without a voice key, the chip reads "No keyword" and has no waveform symbol.
ReferenceRowData noteRow(const NoteItem& note)
{
    ReferenceRowData data;
    data.icon = categoryIcon(note.category);
    data.tone = categoryTone(note.category);
    data.title = note.description.isEmpty() ? QStringLiteral("Unnamed ") + note.category : note.description;
    const auto [preview, cut] = leadingCharacters(note.noteText, kNotePreviewLength);
    data.description = cut ? preview + QStringLiteral("...") : preview;
    if (!note.voiceKey.isEmpty()) {
        data.shortcut = lower(insertNoteCommand) + QLatin1Char(' ') + note.voiceKey;
        data.shortcutIcon = waveform();
    } else {
        data.shortcut = QStringLiteral("No keyword");
    }
    data.descriptionTrailingPadding = 20;
    return data;
}

// The lookup is exact-case, unlike categoryIcon. Every unlisted category gets rank 4, one past the
// list, so all of them sort after "Substitute" as one group. A lower-case "note" also lands in
// that group.
int categoryRank(const QString& category)
{
    static const QStringList ranked{QStringLiteral("General"), QStringLiteral("Note"), QStringLiteral("Code"),
                                    QStringLiteral("Substitute")};
    const qsizetype rank = ranked.indexOf(category);
    return rank < 0 ? int(ranked.size()) : int(rank);
}

// This is a strict weak ordering for std::stable_sort: lower rank first, then the larger updatedAt
// first. Notes with equal rank and time compare false both ways, so they keep their input order.
bool helpNoteOrder(const NoteItem& a, const NoteItem& b)
{
    const int rankA = categoryRank(a.category);
    const int rankB = categoryRank(b.category);
    if (rankA != rankB)
        return rankA < rankB;
    return a.updatedAt > b.updatedAt;
}

// Task command rows keep 60 points of trailing room, against 20 for the note rows.
QList<ReferenceRowData> taskCommandRows()
{
    return {
        row(QStringLiteral("checkmark.circle"), QStringLiteral("Insert Task"),
            QStringLiteral("Insert a task from your active task list using the task number. AI will update the title for you "
                           "automatically. \nExample: Next, I would like you to complete this task [")
                + upper(insertTaskCommand) + QStringLiteral(" 10]"),
            lower(insertTaskCommand) + QStringLiteral(" [number]"), waveform(), 60),
        row(QStringLiteral("plus.circle"), QStringLiteral("Create Task"),
            QStringLiteral("Easily create a new task by saying ") + QLatin1String(createTaskCommand)
                + QStringLiteral(" followed by your task description. AI will update the title for you automatically.\nExample: [")
                + upper(createTaskCommand) + QStringLiteral("] Refactor the API authentication module"),
            lower(createTaskCommand) + QStringLiteral(" [task message]"), waveform(), 60),
    };
}

// The final return covers any value outside the three enumerators that the switch names.
QString statusIcon(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo: return QStringLiteral("circle");
    case TaskStatus::inProgress: return QStringLiteral("circle.lefthalf.filled");
    case TaskStatus::done: return QStringLiteral("checkmark.circle.fill");
    }
    return QStringLiteral("circle");
}

RowTone statusTone(TaskStatus status)
{
    return status == TaskStatus::done ? RowTone::green : RowTone::accent;
}

// The spoken number is position + 1, so the task at position 0 is said as "… 1". An empty task
// description becomes no description at all rather than an empty one. The line limit of 1 keeps
// the row to a single line.
ReferenceRowData taskRow(int position, const TaskItem& task)
{
    ReferenceRowData data = row(statusIcon(task.status), task.title,
                                task.description.isEmpty() ? std::nullopt : std::optional<QString>(task.description),
                                lower(insertTaskCommand) + QLatin1Char(' ') + QString::number(position + 1), waveform(), 60);
    data.tone = statusTone(task.status);
    data.lineLimit = 1;
    return data;
}

// The first two rows pass QString() as the shortcut, so the optional holds an empty string rather
// than being empty. A view that checks only has_value still sees a shortcut.
QList<ReferenceRowData> toolCommandRows()
{
    const QString retired = QStringLiteral("This retired tool is no longer available in Quillvoice.");
    return {
        row(QStringLiteral("sparkles.square.filled.on.square"), QStringLiteral("AI Search"), retired, QString(), waveform(), 60),
        row(QStringLiteral("brain.head.profile"), QStringLiteral("AI Assistant"), retired, QString(), waveform(), 60),
        row(QStringLiteral("highlighter"), QStringLiteral("AI Edit"),
            QStringLiteral("Use the AI Editor to reformat or update highlighted text with your voice. Just highlight any text and tell "
                           "the AI what you need. \nExample: [")
                + upper(editCommand) + QStringLiteral("] Can you expand this section and make it more concise?"),
            lower(editCommand) + QStringLiteral(" [message]"), waveform(), 60),
    };
}

// Built on the first call and then returned by reference. toolsSectionShown tests the entries in
// this order.
const QList<HelpToolEntry>& helpToolTable()
{
    static const QList<HelpToolEntry> table{
        {QStringLiteral("perplexity"), QStringLiteral("sparkles.square.filled.on.square"), QStringLiteral("Perplexity Search"),
         QStringLiteral("Web search AI for researching and troubleshooting"), waveform()},
        {QStringLiteral("llm"), QStringLiteral("brain.head.profile"), QStringLiteral("AI Assistant"),
         QStringLiteral("General-purpose AI assistant for any task"), waveform()},
        {QStringLiteral("command"), QStringLiteral("highlighter"), QStringLiteral("Editor Assistant"),
         QStringLiteral("AI-powered editing for code and content"), waveform()},
    };
    return table;
}

// There are three kinds of answer. Tools with no spoken command get an empty string, "command"
// gets the edit command, and an unknown id gets nothing. toolEntryMatches treats an empty string
// and nothing alike.
std::optional<QString> toolCommandText(const QString& toolId)
{
    if (toolId == QLatin1String("perplexity") || toolId == QLatin1String("llm"))
        return QString();
    if (toolId == QLatin1String("command"))
        return QString::fromLatin1(editCommand);
    return std::nullopt;
}

// This row has no shortcut text, but it carries a code symbol in the chip's icon slot.
ReferenceRowData projectFilesRow()
{
    return row(QStringLiteral("doc.text"), QStringLiteral("File Path Matching"),
               QStringLiteral("Use any file name and it will be updated with the file correct path. \nExample: Say 'Update background "
                              "color in styles.css' and the full project path will be added for reference... 'Update background color "
                              "in static/css/styles.css'"),
               QString(), QStringLiteral("chevron.left.forwardslash.chevron.right"), 60);
}

// The search must be a contiguous piece of the fixed text. "hotkey" or "record" keep the section,
// while "recording hotkey" does not, because those words are not adjacent in the text.
bool recordingMatches(const QString& search)
{
    return search.isEmpty() || contains(QLatin1String(recordingSearchText), search);
}

// A note matches when the search appears in any one of its four text fields.
bool noteMatches(const NoteItem& note, const QString& search)
{
    return search.isEmpty() || contains(note.description, search) || contains(note.noteText, search) || contains(note.voiceKey, search)
        || contains(note.category, search);
}

bool mentionsTasks(const QString& search)
{
    return contains(search, QStringLiteral("task"));
}

// Any search containing "task" keeps every task, whatever its fields say, so searching "task"
// lists the whole current list. The status is matched through its raw-value text.
bool taskMatches(const TaskItem& task, const QString& search)
{
    return search.isEmpty() || contains(task.title, search) || contains(task.description, search)
        || contains(TaskStatuses::rawValue(task.status), search) || mentionsTasks(search);
}

// The fallback tests the other way round: the search must be a piece of "tool", "ai" or
// "assistant". So "as" or "oo" keep every entry, while "tools" passes this test for none of them.
bool toolEntryMatches(const HelpToolEntry& entry, const QString& search)
{
    if (search.isEmpty())
        return true;
    const QString command = toolCommandText(entry.toolId).value_or(QString());
    if (contains(entry.title, search) || contains(entry.description, search) || (!command.isEmpty() && contains(command, search)))
        return true;
    for (const char* word : {"tool", "ai", "assistant"}) {
        if (contains(QLatin1String(word), search))
            return true;
    }
    return false;
}

// Nothing shows until the tool settings have loaded, even for an empty search. After that, one
// matching entry is enough.
bool toolsSectionShown(bool toolsLoaded, const QString& search)
{
    if (!toolsLoaded)
        return false;
    const QList<HelpToolEntry>& table = helpToolTable();
    return std::any_of(table.begin(), table.end(), [&](const HelpToolEntry& entry) { return toolEntryMatches(entry, search); });
}

// The community block and the directory heading show only when the search is empty. With a current
// list, the tasks section shows when a task matches or the search mentions tasks. Without a list,
// it shows only when the search mentions tasks. mentionsTasks stays false for an empty search,
// although every task matches then.
Sections sections(const QList<NoteItem>& notes, const std::optional<TaskList>& currentList, bool toolsLoaded, const QString& search)
{
    Sections shown;
    const bool empty = search.isEmpty();
    shown.community = empty;
    shown.directoryHeading = empty;
    shown.recording = recordingMatches(search);
    for (const NoteItem& note : notes) {
        if (noteMatches(note, search))
            shown.notes.append(note);
    }
    // stable_sort keeps the caller's order among notes that helpNoteOrder ranks as equal.
    std::stable_sort(shown.notes.begin(), shown.notes.end(), helpNoteOrder);
    shown.notesSection = !shown.notes.isEmpty();
    shown.mentionsTasks = !empty && mentionsTasks(search);
    if (currentList) {
        // Positions count in the whole list, not among the matches. This keeps taskRow's spoken
        // number correct when earlier tasks are filtered out.
        for (int position = 0; position < currentList->tasks.size(); ++position) {
            if (taskMatches(currentList->tasks.at(position), search))
                shown.tasks.append({position, currentList->tasks.at(position)});
        }
        shown.tasksSection = !shown.tasks.isEmpty() || shown.mentionsTasks;
    } else {
        shown.tasksSection = shown.mentionsTasks;
    }
    shown.toolsSection = toolsSectionShown(toolsLoaded, search);
    return shown;
}

} // namespace HelpDirectory
