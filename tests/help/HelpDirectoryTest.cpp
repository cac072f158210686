// The help page's directory: the search rule over a small fixture of notes, tasks and tools, the
// rows built from notes and tasks, the note order and the "Example:" split.
#include "help/HelpDirectory.h"

#include <gtest/gtest.h>

namespace {

using namespace HelpDirectory;

// Builds a note with a fresh id. Its updatedAt is one fixed base time plus `minutes` minutes, so
// the ordering test can rank notes by recency; equal `minutes` values give equal timestamps.
NoteItem note(const QString& description, const QString& text, const QString& voiceKey, const QString& category, int minutes = 0)
{
    NoteItem item;
    item.id = QUuid::createUuid();
    item.description = description;
    item.noteText = text;
    item.voiceKey = voiceKey;
    item.category = category;
    // addSecs takes seconds, so minutes = 5 adds 300 seconds.
    item.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(60 * minutes);
    return item;
}

// Builds a task with a fresh id. Every field not passed in keeps TaskItem's default.
TaskItem task(const QString& title, const QString& description, TaskStatus status)
{
    TaskItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.description = description;
    item.status = status;
    return item;
}

// Reduces notes to their descriptions. EXPECT_EQ on the result then checks both which notes
// survived and their order.
QStringList titles(const QList<NoteItem>& notes)
{
    QStringList out;
    for (const NoteItem& n : notes)
        out << n.description;
    return out;
}

// Keeps only the position half of each (position, task) pair. The cases can then state which tasks
// passed the search and in what order, without comparing whole tasks.
QList<int> positions(const QList<std::pair<int, TaskItem>>& tasks)
{
    QList<int> out;
    for (const auto& [position, item] : tasks)
        out << position;
    return out;
}

TEST(HelpSearch, KeepsWhatTheSearchRuleKeeps)
{
    // The first note matches "VOICE" only through its voiceKey, since neither its description nor
    // its text contains the word. The second note matches "code" only through its category "Code",
    // so the match ignores case.
    const QList<NoteItem> notes{note(QStringLiteral("Greeting"), QStringLiteral("Hello there"), QStringLiteral("voice"), QStringLiteral("General")),
                                note(QStringLiteral("Deploy"), QStringLiteral("kubectl apply"), QString(), QStringLiteral("Code"))};
    TaskList list;
    list.name = QStringLiteral("Sprint");
    list.tasks = {task(QStringLiteral("Write docs"), QString(), TaskStatus::todo), task(QStringLiteral("Ship it"), QStringLiteral("all done soon"), TaskStatus::inProgress),
                  task(QStringLiteral("Fix bug"), QString(), TaskStatus::done), task(QStringLiteral("Review"), QStringLiteral("undone"), TaskStatus::todo)};
    // Each row gives the three inputs to sections() (search, current list, whether tools are
    // loaded) and then every value expected back.
    struct Case {
        QString search;
        std::optional<TaskList> current;
        bool toolsLoaded;
        bool community, recording;
        QStringList notes;
        bool tasksSection;
        QList<int> tasks;
        bool tools;
    };
    // With no search the notes come back General before Code. This is the category order that
    // NotesAreOrderedByCategoryThenNewestFirst checks, so it is not simply input order.
    const QStringList both{QStringLiteral("Greeting"), QStringLiteral("Deploy")};
    // Some rows are worth tracing. "a" keeps both notes but only task 1 (its description "all done
    // soon"), and shows tools only when toolsLoaded is true. "my tasks" shows the tasks heading
    // even with no list or an empty list, but then with no rows. An empty search with an empty or
    // absent list hides the tasks section altogether.
    const Case cases[] = {
        {QString(), list, true, true, true, both, true, {0, 1, 2, 3}, true},
        {QStringLiteral("zzz"), list, true, false, false, {}, false, {}, false},
        {QStringLiteral("hotkey"), list, true, false, true, {}, false, {}, false},
        {QStringLiteral("TRANSCRIBE"), list, true, false, true, {}, false, {}, false},
        {QStringLiteral("settings toggle"), list, true, false, true, {}, false, {}, false},
        {QStringLiteral("smartkey"), list, true, false, false, {}, false, {}, false},
        {QStringLiteral("shortcut"), list, true, false, false, {}, false, {}, false},
        {QStringLiteral("VOICE"), list, true, false, true, {QStringLiteral("Greeting")}, false, {}, false},
        {QStringLiteral("code"), list, true, false, false, {QStringLiteral("Deploy")}, false, {}, true},
        {QStringLiteral("my tasks"), list, true, false, false, {}, true, {0, 1, 2, 3}, false},
        {QStringLiteral("my tasks"), std::nullopt, true, false, false, {}, true, {}, false},
        {QStringLiteral("my tasks"), TaskList{}, true, false, false, {}, true, {}, false},
        {QString(), TaskList{}, true, true, true, both, false, {}, true},
        {QString(), std::nullopt, true, true, true, both, false, {}, true},
        {QStringLiteral("done"), list, true, false, false, {}, true, {1, 2, 3}, false},
        {QStringLiteral("in progress"), list, true, false, false, {}, true, {1}, false},
        {QStringLiteral("a"), list, true, false, true, both, true, {1}, true},
        {QStringLiteral("a"), list, false, false, true, both, true, {1}, false},
        {QString(), list, false, true, true, both, true, {0, 1, 2, 3}, false},
        {QStringLiteral("edit"), list, true, false, false, {}, false, {}, true},
        {QStringLiteral("perplexity"), list, true, false, false, {}, false, {}, true},
        {QStringLiteral("tools"), list, true, false, false, {}, false, {}, false},
    };
    // Several searches repeat with different lists, so the trace also says whether a list was
    // passed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString() + (c.current ? " with a list" : " without a list"));
        const Sections shown = sections(notes, c.current, c.toolsLoaded, c.search);
        EXPECT_EQ(shown.community, c.community);
        // The directory heading is expected to appear exactly when the community section does.
        EXPECT_EQ(shown.directoryHeading, c.community);
        EXPECT_EQ(shown.recording, c.recording);
        EXPECT_EQ(titles(shown.notes), c.notes);
        // The notes section is expected exactly when at least one note survives the search.
        EXPECT_EQ(shown.notesSection, !c.notes.isEmpty());
        EXPECT_EQ(shown.tasksSection, c.tasksSection);
        EXPECT_EQ(positions(shown.tasks), c.tasks);
        EXPECT_EQ(shown.toolsSection, c.tools);
    }
}

TEST(HelpRows, NoteRowsCutTheirTextAndNameWhatIsMissing)
{
    // Sixty characters is where note text is cut. Exactly sixty characters stays whole. Sixty-one
    // becomes the first sixty plus "...".
    const QString sixty(60, QLatin1Char('x'));
    // A flag is one character as the user sees it, however many code units it takes.
    const QString flags = QString(59, QLatin1Char('y')) + QString::fromUtf8("🇩🇪🇫🇷");
    // Each case pairs an input note with the full row it must produce.
    struct Case {
        NoteItem note;
        QString icon, title, description;
        std::optional<QString> shortcut, shortcutIcon;
        RowTone tone;
    };
    // Icon and tone follow the category regardless of case, since "note" and "BuG" still map. An
    // empty description gives a title of "Unnamed " plus the category. An empty voiceKey gives "No
    // keyword" and no shortcut icon. In the flag case, 59 letters and two flags make 61 visible
    // characters. The cut keeps 60: the letters and the first flag, that is, the string minus the
    // second flag's four UTF-16 units, plus "...".
    const Case cases[] = {
        {note(QStringLiteral("Deploy"), sixty + QStringLiteral("z"), QStringLiteral("ship"), QStringLiteral("Code")),
         QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("Deploy"), sixty + QStringLiteral("..."),
         QStringLiteral("talvo insert note ship"), QStringLiteral("waveform"), RowTone::purple},
        {note(QStringLiteral("Sixty"), sixty, QString(), QStringLiteral("note")), QStringLiteral("note.text"), QStringLiteral("Sixty"), sixty,
         QStringLiteral("No keyword"), std::nullopt, RowTone::green},
        {note(QString(), QString(), QString(), QStringLiteral("Meeting")), QStringLiteral("text.bubble"), QStringLiteral("Unnamed Meeting"),
         QString(), QStringLiteral("No keyword"), std::nullopt, RowTone::accent},
        {note(QString(), flags, QStringLiteral("Key"), QString()), QStringLiteral("text.bubble"), QStringLiteral("Unnamed "),
         flags.left(flags.size() - 4) + QStringLiteral("..."), QStringLiteral("talvo insert note Key"), QStringLiteral("waveform"),
         RowTone::accent},
        {note(QStringLiteral("b"), QStringLiteral("t"), QString(), QStringLiteral("BuG")), QStringLiteral("ant"), QStringLiteral("b"),
         QStringLiteral("t"), QStringLiteral("No keyword"), std::nullopt, RowTone::accent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const ReferenceRowData row = noteRow(c.note);
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.description, c.description);
        EXPECT_EQ(row.shortcut, c.shortcut);
        EXPECT_EQ(row.shortcutIcon, c.shortcutIcon);
        EXPECT_EQ(row.tone, c.tone);
        // Every note row gets padding 20 and no line limit. Task rows, by contrast, are limited to
        // one line.
        EXPECT_EQ(row.descriptionTrailingPadding, 20);
        EXPECT_EQ(row.lineLimit, std::nullopt);
    }
}

TEST(HelpRows, TaskRowsKeepTheirNumberWhenASearchHidesOthers)
{
    TaskList list;
    // Five tasks are built. Only the fourth (index 3) is done and carries the description "the
    // fourth", so the search "fourth" keeps it alone.
    for (int i = 0; i < 5; ++i)
        list.tasks << task(QStringLiteral("Task %1").arg(i + 1), i == 3 ? QStringLiteral("the fourth") : QString(),
                           i == 3 ? TaskStatus::done : TaskStatus::todo);
    const Sections shown = sections({}, list, true, QStringLiteral("fourth"));
    ASSERT_EQ(shown.tasks.size(), 1);
    // taskRow takes the position from the pair sections() returned. The shortcut therefore says 4
    // (position 3 plus one) even though it is the only row shown.
    const ReferenceRowData row = taskRow(shown.tasks.first().first, shown.tasks.first().second);
    EXPECT_EQ(row.shortcut, QStringLiteral("talvo insert task 4"));
    EXPECT_EQ(row.icon, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(row.tone, RowTone::green);
    EXPECT_EQ(row.description, QStringLiteral("the fourth"));
    EXPECT_EQ(row.lineLimit, 1);
    // A task with an empty description gets no description line at all, not an empty one.
    EXPECT_EQ(taskRow(0, list.tasks.first()).description, std::nullopt);
    EXPECT_EQ(taskRow(0, task(QString(), QString(), TaskStatus::inProgress)).icon, QStringLiteral("circle.lefthalf.filled"));
    // The generic command row uses a "[number]" placeholder where a real row uses its number.
    EXPECT_EQ(taskCommandRows().first().shortcut, QStringLiteral("talvo insert task [number]"));
    EXPECT_TRUE(taskCommandRows().first().description->endsWith(QStringLiteral("[TALVO INSERT TASK 10]")));
}

TEST(HelpRows, NotesAreOrderedByCategoryThenNewestFirst)
{
    // The last argument is minutes after the base time. The two "same time" notes share a
    // timestamp, to show that ties keep their input order.
    const QList<NoteItem> notes{
        note(QStringLiteral("code"), {}, {}, QStringLiteral("Code"), 1),
        note(QStringLiteral("general"), {}, {}, QStringLiteral("General"), 2),
        note(QStringLiteral("meeting"), {}, {}, QStringLiteral("Meeting"), 3),
        note(QStringLiteral("note"), {}, {}, QStringLiteral("Note"), 4),
        note(QStringLiteral("old research"), {}, {}, QStringLiteral("Research"), 1),
        note(QStringLiteral("idea"), {}, {}, QStringLiteral("Idea"), 5),
        note(QStringLiteral("lower general"), {}, {}, QStringLiteral("general"), 6),
        note(QStringLiteral("same time 1"), {}, {}, QStringLiteral("General"), 0),
        note(QStringLiteral("same time 2"), {}, {}, QStringLiteral("General"), 0),
    };
    // No list, tools not loaded and no search, so only the notes' order is under test.
    const Sections shown = sections(notes, std::nullopt, false, QString());
    // The expected order is General, then Note, then Code, then the rest. Inside General the
    // newest comes first (minute 2, then the two minute-0 notes in input order). Lowercase
    // "general" is not grouped with "General".
    EXPECT_EQ(titles(shown.notes), (QStringList{QStringLiteral("general"), QStringLiteral("same time 1"), QStringLiteral("same time 2"),
                                                QStringLiteral("note"), QStringLiteral("code"), QStringLiteral("lower general"),
                                                QStringLiteral("idea"), QStringLiteral("meeting"), QStringLiteral("old research")}));
}

TEST(HelpRows, DescriptionsSplitAtTheFirstExample)
{
    // The text before the first case-sensitive "Example:" is the first part, and everything from
    // it on is the second. A prefix of only whitespace gives no first part, but a non-blank prefix
    // keeps its trailing whitespace. A later "Example:" stays inside the second part, and
    // lowercase "example:" does not split.
    const struct {
        QString description;
        DescriptionParts parts;
    } cases[] = {
        {QStringLiteral("Plain text"), {QStringLiteral("Plain text"), std::nullopt}},
        {QStringLiteral("Example: only"), {std::nullopt, QStringLiteral("Example: only")}},
        {QStringLiteral(" \n Example: x"), {std::nullopt, QStringLiteral("Example: x")}},
        {QStringLiteral("One sentence. \nExample: say it"), {QStringLiteral("One sentence. \n"), QStringLiteral("Example: say it")}},
        {QStringLiteral("a Example: b Example: c"), {QStringLiteral("a "), QStringLiteral("Example: b Example: c")}},
        {QStringLiteral("an example: lower"), {QStringLiteral("an example: lower"), std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(splitDescription(c.description), c.parts);
    }
}

} // namespace
