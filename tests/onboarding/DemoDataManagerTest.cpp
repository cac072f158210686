/*
 * Tests the first-run example data: createDemoDataIfNeeded seeds a notes list with one example
 * note, a task list with an example task, an Email mode and 34 spoken-punctuation replacement
 * rules, then sets hasDemoDataBeenCreated in the defaults. The fixture joins gtest with
 * FirstRunStores, which supplies env (database, defaults, clock), the stores, demo, scheduler and
 * restart. Tests call createDemoDataIfNeeded, usually advance the scheduler by 100, then read
 * state back through SQL rows, the stores and the defaults. They check that repeat runs add
 * nothing, that only the older built-in modes are retired, that existing lists and examples are
 * reused, and that one failing step does not stop the rest.
 */
#include "FirstRunStores.h"

#include "names/UserDefaultsKeys.h"
#include "storage/VocabularyReplacement.h"

#include <gtest/gtest.h>

namespace {

// The replacement rules live as encoded bytes in the defaults under this key, not in a database
// table.
const QString kReplacementsKey = QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements);

class DemoDataTest : public ::testing::Test, public onboardingtest::FirstRunStores {
protected:
    // A missing or undecodable value becomes an empty list, so size assertions report 0 instead of
    // aborting the test.
    QList<VocabularyReplacement> storedReplacements()
    {
        return VocabularyReplacement::decodeList(env.defaults.dataValue(kReplacementsKey)).value_or(QList<VocabularyReplacement>{});
    }

    // Everything the examples touch, for comparing one run with the next.
    QStringList snapshot()
    {
        // Every query has an ORDER BY, so two snapshots of the same data compare equal.
        QStringList all;
        all += rows("SELECT name FROM note_lists ORDER BY name");
        all += rows("SELECT voice_key, description, note_text, category, is_bookmarked, sort_order, uses FROM notes ORDER BY id");
        all += rows("SELECT name FROM task_lists ORDER BY name");
        all += rows("SELECT title, description, status, sort_order FROM tasks ORDER BY id");
        all += rows("SELECT name, prompt, sort_order FROM modes ORDER BY name");
        // The raw bytes are kept rather than decoded, so a rewrite that changes the stored
        // encoding also shows up as a difference.
        all.append(QString::fromUtf8(env.defaults.dataValue(kReplacementsKey)));
        return all;
    }
};

TEST_F(DemoDataTest, FirstRunSeedsEachExampleOnceAndLaterRunsChangeNothing)
{
    demo->createDemoDataIfNeeded();
    scheduler.advance(100);

    // The notes store's default list under its new name, holding the example.
    EXPECT_EQ(rows("SELECT name FROM note_lists"), QStringList{QStringLiteral("Notes")});
    // Zero sort_order, uses and bookmark flag: the example note sits first, unused and
    // unbookmarked.
    const QStringList notesRows = rows("SELECT voice_key, description, category, is_bookmarked, sort_order, uses FROM notes");
    EXPECT_EQ(notesRows, QStringList{QStringLiteral("voice key|Example Note|General|0|0|0")});
    // Only the start of the note text is pinned, so later wording can change without breaking this
    // check.
    EXPECT_TRUE(rows("SELECT note_text FROM notes").first().startsWith(QLatin1String("I'm a developer working with modern web")));
    // The task store's list, active, with the example task at the top.
    EXPECT_EQ(rows("SELECT name FROM task_lists"), QStringList{QStringLiteral("Default")});
    EXPECT_EQ(rows("SELECT title, sort_order FROM tasks"), QStringList{QStringLiteral("Example Task|0")});
    ASSERT_FALSE(tasks->taskLists().isEmpty());
    // Seeding also makes the list holding the example the active one.
    EXPECT_EQ(tasks->activeListId(), tasks->taskLists().first().id);
    EXPECT_EQ(tasks->taskLists().first().tasks.size(), 1);
    // The mode at the end of the list, and the list of modes reloaded.
    EXPECT_EQ(rows("SELECT name, sort_order FROM modes"), QStringList{QStringLiteral("Email|999")});
    ASSERT_EQ(modesList->modes().size(), 1);
    // The 34 spoken-punctuation rules, in order.
    const QList<VocabularyReplacement> replacements = storedReplacements();
    ASSERT_EQ(replacements.size(), 34);
    EXPECT_EQ(replacements.first().input, QStringLiteral("comma"));
    // Index 5 maps its spoken word to U+2014, the em dash, and index 19 to a single backslash.
    EXPECT_EQ(replacements.at(5).replacement, QString(QChar(0x2014)));
    EXPECT_EQ(replacements.at(19).replacement, QStringLiteral("\\"));
    EXPECT_EQ(replacements.last().input, QStringLiteral("tilde"));
    EXPECT_TRUE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));

    // The next start: the flag makes the call return at once.
    const QStringList first = snapshot();
    // restart keeps the stored data, so the flag written above is still set.
    restart();
    demo->createDemoDataIfNeeded();
    scheduler.advance(100);
    EXPECT_EQ(snapshot(), first);

    // Even without the flag every step finds its example and adds nothing.
    env.defaults.remove(QStringLiteral("hasDemoDataBeenCreated"));
    demo->createDemoDataIfNeeded();
    scheduler.advance(100);
    EXPECT_EQ(snapshot(), first);
}

TEST_F(DemoDataTest, OnlyTheEarlierBuiltInModesAreRetired)
{
    // Only "Voice" and "Message" disappear: "My Summary" and the lowercase "voice" survive, so
    // retirement matches exact, case-sensitive names.
    for (const QString& name : {QStringLiteral("Voice"), QStringLiteral("Message"), QStringLiteral("My Summary"), QStringLiteral("voice")}) {
        Mode mode;
        mode.id = QUuid::createUuid();
        mode.name = name;
        mode.prompt = QStringLiteral("prompt of ") + name;
        ASSERT_TRUE(modes->saveMode(mode, 1));
    }
    demo->createDemoDataIfNeeded();
    EXPECT_EQ(rows("SELECT name FROM modes ORDER BY name"),
              (QStringList{QStringLiteral("Email"), QStringLiteral("My Summary"), QStringLiteral("voice")}));
}

TEST_F(DemoDataTest, StoredReplacementsDecideWhetherTheExamplesAreAdded)
{
    const VocabularyReplacement own{QUuid::createUuid(), QStringLiteral("brb"), QStringLiteral("be right back")};
    const VocabularyReplacement comma{QUuid::createUuid(), QStringLiteral("comma"), QStringLiteral(",")};
    // Rules are added only when none of the example inputs is present and the stored list decodes
    // fully. Nothing stored gives 34, the user's own rule gives 35 with it kept first, and an
    // existing "comma", broken JSON or a record without an id leave the bytes untouched.
    const struct {
        const char* name;
        QByteArray stored;
        int expectedCount; // -1: the stored bytes stay exactly as they were
    } cases[] = {
        {"nothing stored", QByteArray(), 34},
        {"the user's own rules come first", VocabularyReplacement::encodeList({own}), 35},
        {"one example already there", VocabularyReplacement::encodeList({own, comma}), -1},
        {"unreadable list is left alone", QByteArray("[{\"input\": \"brb\""), -1},
        {"a record without an id is left alone", QByteArray("[{\"input\":\"a\",\"replacement\":\"b\"}]"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the flag makes every case run all steps again, on top of what the earlier cases
        // left behind.
        env.defaults.remove(QStringLiteral("hasDemoDataBeenCreated"));
        // An empty byte array means the key is removed, not stored as empty.
        if (c.stored.isEmpty())
            env.defaults.remove(kReplacementsKey);
        else
            env.defaults.setData(kReplacementsKey, c.stored);
        demo->createDemoDataIfNeeded();
        if (c.expectedCount < 0) {
            // A byte-for-byte comparison shows the list was neither rewritten nor re-encoded.
            EXPECT_EQ(env.defaults.dataValue(kReplacementsKey), c.stored);
        } else {
            const QList<VocabularyReplacement> stored = storedReplacements();
            ASSERT_EQ(stored.size(), c.expectedCount);
            if (c.expectedCount == 35) {
                EXPECT_EQ(stored.first(), own);
            }
        }
        // The other steps still ran and the flag was written.
        EXPECT_TRUE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));
    }
}

TEST_F(DemoDataTest, ExistingListsAreUsedAndTheirExamplesRecognised)
{
    // A first list named like the default but in other letters keeps its name; a note described
    // "Example Note" under another voice key already counts as the example.
    NotesList list = notes->getAllLists().first();
    list.name = QStringLiteral("my notes");
    ASSERT_TRUE(notes->updateList(list));
    NoteItem existing;
    existing.id = QUuid::createUuid();
    existing.listId = list.id;
    existing.voiceKey = QStringLiteral("other key");
    existing.description = QStringLiteral("Example Note");
    ASSERT_TRUE(notes->createNote(existing));
    // Moving the clock gives "Work" and its task later timestamps than the default task list.
    env.time.advance(1000);
    TaskList taskList;
    taskList.id = QUuid::createUuid();
    taskList.name = QStringLiteral("Work");
    taskList.createdAt = env.time.now();
    taskList.updatedAt = env.time.now();
    ASSERT_TRUE(tasks->addTaskList(taskList));
    TaskItem task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Ship it");
    task.listId = taskList.id;
    task.createdAt = env.time.now();
    task.updatedAt = env.time.now();
    ASSERT_TRUE(tasks->addTask(task));

    demo->createDemoDataIfNeeded();
    scheduler.advance(100);
    // The renamed list is kept and no second note is added, because the description alone
    // identified the example.
    EXPECT_EQ(rows("SELECT name FROM note_lists"), QStringList{QStringLiteral("my notes")});
    EXPECT_EQ(rows("SELECT voice_key FROM notes"), QStringList{QStringLiteral("other key")});
    EXPECT_EQ(rows("SELECT name FROM task_lists ORDER BY name"), (QStringList{QStringLiteral("Default"), QStringLiteral("Work")}));
    // The example task joins the existing "Default" list with a sort order ahead of "Ship it".
    EXPECT_EQ(rows("SELECT title FROM tasks ORDER BY sort_order"), (QStringList{QStringLiteral("Example Task"), QStringLiteral("Ship it")}));
}

TEST_F(DemoDataTest, WithoutATaskListTheExampleGetsItsOwn)
{
    // With no task list at all, the step must create its own, named "Tasks", and make it active.
    ASSERT_TRUE(env.execute(QStringLiteral("DELETE FROM task_lists")));
    demo->createDemoDataIfNeeded();
    scheduler.advance(100);
    EXPECT_EQ(rows("SELECT name FROM task_lists"), QStringList{QStringLiteral("Tasks")});
    // The join proves the example task points at the newly created list.
    EXPECT_EQ(rows("SELECT t.title FROM tasks t JOIN task_lists l ON l.id = t.list_id"), QStringList{QStringLiteral("Example Task")});
    ASSERT_EQ(tasks->taskLists().size(), 1);
    EXPECT_EQ(tasks->activeListId(), tasks->taskLists().first().id);
}

TEST_F(DemoDataTest, ARefusedTaskListLeavesNoTaskBehind)
{
    ASSERT_TRUE(env.execute(QStringLiteral("DELETE FROM task_lists")));
    // The trigger aborts every insert into task_lists, so creating the example task's list fails.
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuse_lists BEFORE INSERT ON task_lists BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    demo->createDemoDataIfNeeded();
    scheduler.advance(100);
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM task_lists"), 0);
    // No orphan task is written when its list is refused.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM tasks"), 0);
    EXPECT_TRUE(tasks->taskLists().isEmpty());
    // The other examples are there all the same.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM notes"), 1);
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM modes"), 1);
    // The failed task step still lets the flag be written.
    EXPECT_TRUE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));
}

} // namespace
