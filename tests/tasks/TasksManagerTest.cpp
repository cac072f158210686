/*
 * Tests the task store against a real database file. It covers first start and schema upgrade,
 * round trips of lists and tasks, the sort-order rules of adding, moving, deleting and
 * renumbering, the choice of active list, unreadable rows, bookmarks, and the asynchronous forms
 * that run on the database worker. restart() and startTasks() open a new store over the same file,
 * so checks made after them see only what was written. changes counts the store's change
 * announcements, and env.postedNames() lists the notifications posted.
 */
#include "AwaitTask.h"
#include "TasksTestSupport.h"

#include "platform/UuidText.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

class TasksManagerTest : public TasksTestBase {
protected:
    // Four tasks at positions 0 to 3 in the active list, titled by their first position.
    QUuid fillActiveList()
    {
        // insertTaskRow writes each row at its given order without moving the others, so position,
        // sort order and title all match: "0" at 0 up to "3" at 3.
        const QUuid listId = tasks->activeList()->id;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(tasks->insertTaskRow(newTask(listId, QString::number(i), i)));
        return listId;
    }

    // Counts the task rows the store writes from now on.
    void countTaskUpdates()
    {
        // The trigger logs the id of every updated task row. IF NOT EXISTS lets the call repeat,
        // and the DELETE empties the log so that only later writes count.
        ASSERT_TRUE(env.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS update_log (task_id TEXT);"
            "CREATE TRIGGER IF NOT EXISTS log_updates AFTER UPDATE ON tasks BEGIN INSERT INTO update_log VALUES (new.id); END;")));
        ASSERT_TRUE(env.execute(QStringLiteral("DELETE FROM update_log;")));
    }
};

TEST_F(TasksManagerTest, FirstStartMakesAnActiveDefaultList)
{
    // Foreign keys are on for the connection, which is what makes deleting a list remove its
    // tasks.
    EXPECT_EQ(env.scalar("PRAGMA foreign_keys"), 1);
    ASSERT_EQ(tasks->taskLists().size(), 1);
    const TaskList list = tasks->taskLists().first();
    EXPECT_EQ(list.name, QStringLiteral("Default"));
    EXPECT_EQ(tasks->activeListId(), list.id);
    EXPECT_EQ(tasks->activeList(), list);
    // The stored active id is the upper-case text of the list's uuid.
    EXPECT_EQ(storedActiveId(), UuidText::upper(list.id));

    restart();
    // A start that finds a list makes no second Default.
    EXPECT_EQ(tasks->taskLists(), QList<TaskList>{list});
    EXPECT_EQ(tasks->activeListId(), list.id);
}

// A database of the version before the project plan had its own column name keeps every plan.
TEST_F(TasksManagerTest, APlanStoredByTheEarlierVersionIsReadAfterTheUpgrade)
{
    // Three seconds on, Launch is newer than Default and comes first.
    env.time.advance(3000);
    TaskList generated = newList(QStringLiteral("Launch"));
    generated.projectPlan = QStringLiteral("# Launch\n\nShip it.");
    ASSERT_TRUE(tasks->addTaskList(generated));
    // Renaming the column back and setting user_version 8 makes the file look like the earlier
    // schema, so the restart has to upgrade it and keep the plan.
    ASSERT_TRUE(env.execute(QStringLiteral("ALTER TABLE task_lists RENAME COLUMN project_plan TO specification; PRAGMA user_version = 8;")));

    restart();
    const QList<TaskList> lists = tasks->fetchTaskLists();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.first().projectPlan, generated.projectPlan);
    EXPECT_FALSE(lists.last().projectPlan.has_value());
}

TEST_F(TasksManagerTest, ListsAndTasksRoundTripThroughTheDatabaseFile)
{
    env.time.advance(3000);
    TaskList generated = newList(QStringLiteral("Launch"));
    generated.originalPrompt = QStringLiteral("Plan the launch");
    generated.projectPlan = QStringLiteral("# Launch\n\nShip it.");
    ASSERT_TRUE(tasks->addTaskList(generated));
    // Adding a list makes one change announcement.
    EXPECT_EQ(changes->count(), 1);
    TaskItem task = newTask(generated.id, QStringLiteral("Write notes"));
    task.status = TaskStatus::inProgress;
    task.isBookmarked = true;
    task.isHighlighted = true; // never stored
    ASSERT_TRUE(tasks->addTask(task));

    restart();
    const QList<TaskList> lists = tasks->fetchTaskLists();
    ASSERT_EQ(lists.size(), 2);
    // Launch was made after Default, so it comes first.
    const TaskList& read = lists.first(); // the newest list first
    EXPECT_EQ(read.originalPrompt, generated.originalPrompt);
    EXPECT_EQ(read.projectPlan, generated.projectPlan);
    EXPECT_EQ(read.createdAt, generated.createdAt);
    ASSERT_EQ(read.tasks.size(), 1);
    // isHighlighted is not stored, so the read task equals the original only once the flag is
    // cleared.
    task.isHighlighted = false;
    EXPECT_EQ(read.tasks.first(), task);
    // Default's prompt reads back as absent, not as an empty text.
    EXPECT_FALSE(lists.last().originalPrompt.has_value());

    // The row update writes the record's own update time and keeps list and creation time.
    TaskItem edited = read.tasks.first();
    edited.title = QStringLiteral("Write the notes");
    // The update writes this updatedAt, 90 seconds on, rather than the clock's time.
    edited.updatedAt = edited.updatedAt.addSecs(90);
    ASSERT_TRUE(tasks->updateTaskRow(edited));
    EXPECT_EQ(tasks->fetchTasks(generated.id).first(), edited);
    // Updating an id that names no row still succeeds, and it inserts nothing.
    EXPECT_TRUE(tasks->updateTaskRow(newTask(generated.id, QStringLiteral("nowhere"))));
    EXPECT_EQ(tasks->fetchTasks(generated.id).size(), 1);
}

TEST_F(TasksManagerTest, StoredActiveListIdThatNamesNoListFallsBackToTheNewest)
{
    env.time.advance(1000);
    const TaskList second = newList(QStringLiteral("Second"));
    ASSERT_TRUE(tasks->addTaskList(second));

    // Two kinds of unusable ids: text that is not a uuid, and a well-formed uuid that names no
    // list. Each start falls back to Second, made one second after Default, and stores its id.
    for (const QString& stored : {QStringLiteral("garbage"), UuidText::makeUpper()}) {
        env.defaults.setString(QStringLiteral("activeTaskListId"), stored);
        restart();
        EXPECT_EQ(tasks->activeListId(), second.id);
        EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Second"));
        EXPECT_EQ(storedActiveId(), UuidText::upper(second.id));
    }
}

TEST_F(TasksManagerTest, AddingAtTheTopMovesTheOthersDown)
{
    const QUuid listId = fillActiveList();
    // Without an order, the new task lands at position 0 and the four others shift from 0..3 to
    // 1..4.
    ASSERT_TRUE(tasks->addTask(newTask(listId, QStringLiteral("new"))));
    QList<TaskItem> list = tasks->fetchTasks(listId);
    EXPECT_EQ(titles(list), (QStringList{"new", "0", "1", "2", "3"}));
    EXPECT_EQ(sortOrders(list), (QList<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(changes->count(), 1);
    // The count of 5 includes the four rows written by insertTaskRow, so the figure follows the
    // tasks in the store, not one increment per addTask.
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 5);
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("TasksStatsUpdated")));

    // Given order 5, the task goes to the end and no other task moves.
    ASSERT_TRUE(tasks->addTask(newTask(listId, QStringLiteral("fifth"), 5)));
    EXPECT_EQ(sortOrders(tasks->fetchTasks(listId)), (QList<qint64>{0, 1, 2, 3, 4, 5}));

    // A refused insert leaves the others where they were.
    TaskItem duplicate = newTask(listId, QStringLiteral("duplicate"));
    duplicate.id = list.first().id;
    // The id is already taken, so the insert is refused and the shift it would need is not kept
    // either.
    EXPECT_FALSE(tasks->addTask(duplicate));
    EXPECT_EQ(sortOrders(tasks->fetchTasks(listId)), (QList<qint64>{0, 1, 2, 3, 4, 5}));
}

TEST_F(TasksManagerTest, MovingAndDeletingKeepAConsistentSortOrder)
{
    const QUuid listId = fillActiveList();
    // The moved tasks go before the task at index 3 of the list as it was: "0" lands before "3",
    // giving 1, 2, 0, 3.
    tasks->moveTasks({0}, 3);
    QList<TaskItem> list = tasks->fetchTasks(listId);
    EXPECT_EQ(titles(list), (QStringList{"1", "2", "0", "3"}));
    EXPECT_EQ(sortOrders(list), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(changes->count(), 1);

    // Moving a block to the end.
    tasks->moveTasks({0, 2}, 4);
    EXPECT_EQ(titles(tasks->fetchTasks(listId)), (QStringList{"2", "3", "1", "0"}));

    // Deleting the task at position 1 renumbers only the tasks behind it.
    countTaskUpdates();
    // Deleting "3" from 2, 3, 1, 0 moves only "1" and "0" up, from 2 and 3 to 1 and 2, hence two
    // logged updates.
    ASSERT_TRUE(tasks->deleteTask(tasks->fetchTasks(listId).at(1).id));
    list = tasks->fetchTasks(listId);
    EXPECT_EQ(titles(list), (QStringList{"2", "1", "0"}));
    EXPECT_EQ(sortOrders(list), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM update_log"), 2);
}

// The screens' forms make the same changes with the work on the database worker, and announce
// them on the main thread once it is done.
TEST_F(TasksManagerTest, ScreenFormsMakeTheSameChangesOnTheWorker)
{
    using testsupport::awaitTask;
    const QUuid listId = fillActiveList();
    // value holds the result handed back on the main thread.
    EXPECT_EQ(awaitTask(tasks->addTaskAsync(newTask(listId, QStringLiteral("new")))).value, true);
    EXPECT_EQ(changes->count(), 1);
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 5);
    EXPECT_EQ(titles(awaitTask(tasks->activeListTasksAsync()).value.value()), (QStringList{"new", "0", "1", "2", "3"}));

    // From new, 0, 1, 2, 3, "new" moves before "2": 0, 1, new, 2, 3.
    EXPECT_EQ(awaitTask(tasks->moveTasksAsync({0}, 3)).value, true);
    EXPECT_EQ(titles(tasks->fetchTasks(listId)), (QStringList{"0", "1", "new", "2", "3"}));
    const QUuid moved = tasks->fetchTasks(listId).at(2).id;
    EXPECT_EQ(awaitTask(tasks->toggleBookmarkAsync(moved)).value, true);
    EXPECT_TRUE(tasks->fetchTasks(listId).at(2).isBookmarked);
    EXPECT_EQ(awaitTask(tasks->deleteTaskAsync(tasks->fetchTasks(listId).at(0).id)).value, true);
    const QList<TaskItem> left = tasks->fetchTasks(listId);
    EXPECT_EQ(titles(left), (QStringList{"1", "new", "2", "3"}));
    EXPECT_EQ(sortOrders(left), (QList<qint64>{0, 1, 2, 3}));
    // Four successful writes so far (add, move, bookmark, delete), one announcement each.
    EXPECT_EQ(changes->count(), 4);

    TaskItem refused = newTask(listId, QStringLiteral("duplicate"));
    refused.id = left.first().id;
    // A refused add reports false and announces nothing.
    EXPECT_EQ(awaitTask(tasks->addTaskAsync(refused)).value, false);
    EXPECT_EQ(changes->count(), 4);

    // Lists: the loaded lists follow, and deleting the active list activates the newest left.
    env.time.advance(1000);
    const TaskList newest = newList(QStringLiteral("Newest"));
    EXPECT_EQ(awaitTask(tasks->addTaskListAsync(newest)).value, true);
    EXPECT_EQ(tasks->taskLists().size(), 2);
    // The lists fetched on the worker equal the store's loaded lists, which were updated by the
    // add.
    EXPECT_EQ(awaitTask(tasks->fetchTaskListsAsync()).value, tasks->taskLists());
    // listId is the active list, so deleting it activates Newest.
    EXPECT_EQ(awaitTask(tasks->deleteTaskListAsync(listId)).value, true);
    EXPECT_EQ(tasks->taskLists().size(), 1);
    EXPECT_EQ(tasks->activeListId(), newest.id);
}

// A quit while writes are queued: the store's destructor lets the worker write them first, and
// the main-thread ends of the operations, which run after the store is gone, touch nothing of it
// (clean under ASan).
TEST_F(TasksManagerTest, WritesQueuedWhenTheStoreEndsAreKeptAndTouchNothingAfterwards)
{
    const QUuid listId = fillActiveList();
    const QList<TaskItem> before = tasks->fetchTasks(listId);
    // A job of another store holds the worker, so the writes wait in its queue.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The job blocks the worker thread until the promise is set, so the three writes wait behind
    // it and none has finished at the check below.
    env.worker.run([released] { released.wait(); });
    auto bookmark = testsupport::startTask(tasks->toggleBookmarkAsync(before.at(1).id));
    TaskItem done = before.at(2);
    done.status = TaskStatus::done;
    auto status = testsupport::startTask(tasks->updateTaskAsync(done));
    auto removal = testsupport::startTask(tasks->deleteTaskAsync(before.at(0).id));
    EXPECT_FALSE(bookmark->finished || status->finished || removal->finished);

    // The release comes from another thread because the main thread is inside the store's
    // destructor, which lets the queued writes run first.
    std::thread releaser([&release] { release.set_value(); });
    tasks.reset();
    releaser.join();
    // The main-thread ends arrive through the event loop that waitUntil runs, after the store is
    // gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bookmark->finished && status->finished && removal->finished; }));
    EXPECT_EQ(bookmark->value, true);
    EXPECT_EQ(status->value, true);
    EXPECT_EQ(removal->value, true);

    // The next start finds every write, in the order it was made.
    startTasks();
    const QList<TaskItem> after = tasks->fetchTasks(listId);
    // Deleting "0" leaves 1, 2, 3: "1" carries the bookmark and "2" the done status, which is
    // counted once in tasks_completed.
    EXPECT_EQ(titles(after), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(sortOrders(after), (QList<qint64>{0, 1, 2}));
    EXPECT_TRUE(after.at(0).isBookmarked);
    EXPECT_EQ(after.at(1).status, TaskStatus::done);
    EXPECT_EQ(env.scalar("SELECT tasks_completed FROM activity_stats WHERE id = 1"), 1);
}

TEST_F(TasksManagerTest, RenumberingKeepsTheOrderOfTies)
{
    const QUuid listId = tasks->activeList()->id;
    for (const char* title : {"a", "b", "c"})
        ASSERT_TRUE(tasks->insertTaskRow(newTask(listId, QString::fromLatin1(title), 4)));
    // Three tasks tie at order 4, and "first" is written last at order 1.
    ASSERT_TRUE(tasks->insertTaskRow(newTask(listId, QStringLiteral("first"), 1)));
    tasks->normalizeSortOrders();
    const QList<TaskItem> list = tasks->fetchTasks(listId);
    EXPECT_EQ(titles(list), (QStringList{"first", "a", "b", "c"}));
    // Renumbering sorts by order, and the tied tasks keep the order in which they were written: a,
    // b, c.
    EXPECT_EQ(sortOrders(list), (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(TasksManagerTest, DeletingTheActiveListActivatesTheNewestRemaining)
{
    const QUuid defaultId = fillActiveList();
    env.time.advance(1000);
    const TaskList older = newList(QStringLiteral("Older"));
    ASSERT_TRUE(tasks->addTaskList(older));
    env.time.advance(1000);
    const TaskList newest = newList(QStringLiteral("Newest"));
    ASSERT_TRUE(tasks->addTaskList(newest));
    activity->updateTasksStats(4, 0, false);
    // Default is made active, so that deleting it has to choose another list.
    tasks->setActiveList(defaultId);
    env.postedNames();
    // postedNames runs the queued notifications first, so clearing leaves only those that the
    // delete posts.
    env.posted.clear();

    ASSERT_TRUE(tasks->deleteTaskList(defaultId));
    // Its tasks went with it (foreign key), the statistics are left for the next task change.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM tasks"), 0);
    EXPECT_EQ(tasks->taskLists().size(), 2);
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 4);
    // Newest is the most recently created of the lists left.
    EXPECT_EQ(tasks->activeListId(), newest.id);
    EXPECT_EQ(storedActiveId(), UuidText::upper(newest.id));
    // Exactly one notification is posted, for the new active list.
    EXPECT_EQ(env.postedNames(), QStringList{QStringLiteral("ActiveTaskListChanged")});

    // Deleting another list leaves the active one alone.
    ASSERT_TRUE(tasks->deleteTaskList(older.id));
    EXPECT_EQ(tasks->activeListId(), newest.id);

    // The last list: no active list remains, and the next start makes "Default" again.
    ASSERT_TRUE(tasks->deleteTaskList(newest.id));
    EXPECT_FALSE(tasks->activeList().has_value());
    // With no list left, the stored id is removed rather than kept.
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("activeTaskListId")));
    restart();
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Default"));
}

TEST_F(TasksManagerTest, UnreadableRowsAreSkippedButKept)
{
    const QUuid listId = tasks->activeList()->id;
    ASSERT_TRUE(tasks->insertTaskRow(newTask(listId, QStringLiteral("ok"))));
    TaskItem done = newTask(listId, QStringLiteral("done"), 1);
    done.status = TaskStatus::done;
    ASSERT_TRUE(tasks->insertTaskRow(done));
    // Two raw rows: one with a status that no TaskStatus reads, and one with dates that do not
    // parse.
    ASSERT_TRUE(env.execute(QStringLiteral(
        "INSERT INTO tasks (id, list_id, title, status, created_at, updated_at) VALUES "
        "('%1', '%2', 'odd status', 'Blocked', '2024-01-01 10:00:00', '2024-01-01 10:00:00'),"
        "('%3', '%2', 'odd date', 'To Do', 'yesterday', 'soon')")
                                .arg(UuidText::makeUpper(), UuidText::upper(listId), UuidText::makeUpper())));
    const QList<TaskItem> list = tasks->fetchTasks(listId);
    // The row with the unknown status is left out of the list; the row with bad dates is kept.
    EXPECT_EQ(titles(list), (QStringList{"ok", "odd date", "done"}));
    EXPECT_EQ(list.at(1).createdAt, env.time.now()); // a date that does not read is the time of reading
    // The counts include only the three readable rows, one of them done.
    EXPECT_EQ(tasks->taskCounts(), (TaskCounts{3, 1}));
    // All four rows are still in the table: skipping a row does not delete it.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM tasks"), 4);
}

TEST_F(TasksManagerTest, BookmarksAreToggledInTheActiveListOnly)
{
    const QUuid activeId = tasks->activeList()->id;
    const TaskItem mine = newTask(activeId, QStringLiteral("mine"));
    ASSERT_TRUE(tasks->insertTaskRow(mine));
    const TaskList other = newList(QStringLiteral("Other"));
    ASSERT_TRUE(tasks->addTaskList(other));
    const TaskItem theirs = newTask(other.id, QStringLiteral("theirs"));
    ASSERT_TRUE(tasks->insertTaskRow(theirs));

    // A minute on, so the check below shows the toggle stamped the clock's time.
    env.time.advance(60000);
    ASSERT_TRUE(tasks->toggleBookmark(mine.id));
    const TaskItem read = tasks->fetchTasks(activeId).first();
    EXPECT_TRUE(read.isBookmarked);
    EXPECT_EQ(read.updatedAt, env.time.now());
    // A task outside the active list is refused, and its bookmark stays off.
    EXPECT_FALSE(tasks->toggleBookmark(theirs.id));
    EXPECT_FALSE(tasks->fetchTasks(other.id).first().isBookmarked);
}

} // namespace
