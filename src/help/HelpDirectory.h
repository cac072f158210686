#pragma once

#include "notes/NoteItem.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What the help page lists: the rows of its voice commands, notes, tasks and tools, the order of
// the notes, and the search rule that decides which sections and rows a search keeps. Plain
// values; the page draws them.

// The tint of a row's leading icon: the palette's accent, or the standard green or purple.
enum class RowTone { accent, green, purple };

// One command row: icon, title, an optional description (with its worked example from
// "Example:" on), an optional chip of what to say with its optional symbol, and the room kept
// free after the description. `lineLimit` caps each description text at that many lines.
struct ReferenceRowData {
    QString icon;
    QString title;
    std::optional<QString> description;
    std::optional<QString> shortcut;
    std::optional<QString> shortcutIcon;
    RowTone tone = RowTone::accent;
    double descriptionTrailingPadding = 0;
    std::optional<int> lineLimit;

    bool operator==(const ReferenceRowData&) const = default;
};

// A description cut at its first "Example:" (exact case): the explanation before it, left out
// when it is only white space, and the example from "Example:" to the end. Without an example the
// whole description is the explanation.
struct DescriptionParts {
    std::optional<QString> explanation;
    std::optional<QString> example;

    bool operator==(const DescriptionParts&) const = default;
};

// One entry of the tools table that the search tests (it is never shown).
struct HelpToolEntry {
    QString toolId;
    QString icon;
    QString title;
    QString description;
    QString shortcutIcon;
};

namespace HelpDirectory {

inline constexpr char insertNoteCommand[] = "talvo insert note";
inline constexpr char createNoteCommand[] = "talvo create note";
inline constexpr char copyNoteCommand[] = "talvo copy note";
inline constexpr char insertTaskCommand[] = "talvo insert task";
inline constexpr char createTaskCommand[] = "talvo create task";
inline constexpr char editCommand[] = "talvo edit";

// The fixed text the recording section is searched by.
inline constexpr char recordingSearchText[] = "start/stop recording settings toggle voice hotkey transcribe";

DescriptionParts splitDescription(const QString& description);

// Whether `text` contains `search`, ignoring case.
bool contains(const QString& text, const QString& search);

// The notes section: the three fixed command rows, then one row per note.
QList<ReferenceRowData> noteCommandRows();
ReferenceRowData noteRow(const NoteItem& note);
QString categoryIcon(const QString& category);
RowTone categoryTone(const QString& category);
// Whether a is listed before b: by category rank ("General", "Note", "Code", "Substitute", then
// every other), then the later change first.
bool helpNoteOrder(const NoteItem& a, const NoteItem& b);
int categoryRank(const QString& category);

// The tasks section: "Insert Task" and "Create Task", then a row per task numbered from its
// place in the whole list (position counted from 0).
QList<ReferenceRowData> taskCommandRows();
ReferenceRowData taskRow(int position, const TaskItem& task);
QString statusIcon(TaskStatus status);
RowTone statusTone(TaskStatus status);

// The tools section: always the same three rows.
QList<ReferenceRowData> toolCommandRows();
const QList<HelpToolEntry>& helpToolTable();
std::optional<QString> toolCommandText(const QString& toolId);

// The "Project Files" section's row.
ReferenceRowData projectFilesRow();

// Which sections and rows a search keeps.
bool recordingMatches(const QString& search);
bool noteMatches(const NoteItem& note, const QString& search);
bool mentionsTasks(const QString& search);
bool taskMatches(const TaskItem& task, const QString& search);
bool toolEntryMatches(const HelpToolEntry& entry, const QString& search);
bool toolsSectionShown(bool toolsLoaded, const QString& search);

// The page for one search text: what each section shows.
struct Sections {
    bool community = false;
    bool directoryHeading = false;
    bool recording = false;
    // The notes that match, in the page's note order; the section shows when there is one.
    QList<NoteItem> notes;
    bool notesSection = false;
    // The tasks section: shown with a current list when a task matches or the search mentions
    // tasks; without one only when the search mentions tasks (its empty state).
    bool tasksSection = false;
    // The matching tasks of the current list with their places in the whole list.
    QList<std::pair<int, TaskItem>> tasks;
    bool mentionsTasks = false;
    bool toolsSection = false;
};
Sections sections(const QList<NoteItem>& notes, const std::optional<TaskList>& currentList, bool toolsLoaded, const QString& search);

} // namespace HelpDirectory
