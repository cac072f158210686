/*
 * Tests the board view model (TasksViewModel) against the test base's real store, tag store, chat
 * server fake, scheduler and database worker. Tasks are stored through base helpers and the board
 * is opened. Each board action is then checked twice: against what the board shows at once, and
 * against what the store holds after the worker has written it. Several tests hold the worker on a
 * promise so that reloads and writes overlap in a known order. Timed flags are checked by
 * advancing the fake scheduler by hand rather than by waiting.
 */
#include "TaskBoardTestSupport.h"

#include "AwaitTask.h"
#include "names/NotificationNames.h"
#include "platform/UuidText.h"
#include "processing/ProviderError.h"

#include <gtest/gtest.h>

#include <future>

using testsupport::awaitTask;

namespace {

class TasksViewModelTest : public BoardTestBase {
protected:
    // Reads one column of the activity_stats row with id 1 through raw SQL; the column name is
    // spliced into the query text, so callers pass a literal column name.
    qint64 statistic(const char* column)
    {
        return env.scalar(QStringLiteral("SELECT %1 FROM activity_stats WHERE id = 1").arg(QLatin1String(column)).toUtf8().constData());
    }

    // Whether the store wrote the operation, once it has.
    static bool stored(QCoro::Task<bool> operation) { return awaitTask(std::move(operation)).value.value_or(false); }
};

// The three stored tasks keep their stored order on opening, and the single list is the "Default"
// one made by the base.
TEST_F(TasksViewModelTest, ABoardOpensWithTheActiveListAndFollowsChangesMadeElsewhere)
{
    storeTask(QStringLiteral("one"));
    storeTask(QStringLiteral("two"));
    storeTask(QStringLiteral("three"));
    openBoard();
    ASSERT_TRUE(board->activeTaskList());
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral("Default"));
    EXPECT_EQ(board->taskLists().size(), 1);
    EXPECT_EQ(titles(board->tasks()), (QStringList{"one", "two", "three"}));

    // A voice command adds a task through the store: the board shows it on the next turn.
    ASSERT_TRUE(tasks->addTask(newTask(activeListId(), QStringLiteral("spoken"))));
    // Right after the store write the board still has three tasks, because its reload only runs
    // once events are processed; waitUntil then gives the reload time to finish.
    EXPECT_EQ(board->tasks().size(), 3);
    EXPECT_TRUE(testsupport::waitUntil([&] { return board->tasks().size() == 4; }));
    // The added task shows first in the displayed list, ahead of the three stored before it.
    EXPECT_EQ(titles(board->displayedTasks()), (QStringList{"spoken", "one", "two", "three"}));
}

// Two changes made elsewhere, the second while the reload after the first is still reading: the
// board ends showing both (the older reload's end used to drop the newer one).
TEST_F(TasksViewModelTest, AReloadStillRunningIsNotDroppedByAnOlderOne)
{
    openBoard();
    ASSERT_TRUE(tasks->addTask(newTask(activeListId(), QStringLiteral("first"))));
    // Processing events lets the store's change start the first reload, and isReloading confirms
    // it is running before the worker is held.
    testsupport::processEvents();
    ASSERT_TRUE(board->isReloading());
    // The worker has read the lists for the first reload and is then held.
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // reached is captured by reference because the test waits on it before leaving scope; released
    // is a shared_future copy, so the blocked job keeps a valid handle to the release.
    env.worker.run([&reached, released] {
        reached.set_value();
        released.wait();
    });
    // Waiting here guarantees the worker is blocked before the second add, so the second change
    // arrives while the first reload cannot finish.
    reached.get_future().wait();
    ASSERT_TRUE(tasks->addTask(newTask(activeListId(), QStringLiteral("second"))));
    testsupport::processEvents();
    release.set_value();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isReloading(); }));
    // Both tasks show, newest first, proving the first reload's end did not overwrite the second.
    EXPECT_EQ(titles(board->tasks()), (QStringList{"second", "first"}));
}

// The shown tasks as a table of tab × search × bookmark filter × tag; the tag menu's counts ignore
// the tab and the search but follow the bookmark filter.
TEST_F(TasksViewModelTest, ShownTasksFollowEveryFilterAndCountsIgnoreSearchAndTab)
{
    const TaskItem report = storeTask(QStringLiteral("Write report"), TaskStatus::todo, true);
    const TaskItem mail = storeTask(QStringLiteral("read mail"), TaskStatus::inProgress);
    storeTask(QStringLiteral("Report bug"), TaskStatus::done, true);
    const TaskItem trip = storeTask(QStringLiteral("Plan trip"), TaskStatus::done, false, QStringLiteral("report later"));
    ASSERT_TRUE(tags.addTagToTask(report.id, tagNamed(QStringLiteral("Bug")).id));
    ASSERT_TRUE(tags.addTagToTask(trip.id, tagNamed(QStringLiteral("Bug")).id));
    ASSERT_TRUE(tags.addTagToTask(mail.id, tagNamed(QStringLiteral("Idea")).id));
    openBoard();

    // tab is the status tab index, search the raw search text, bookmarked the bookmark filter, tag
    // the selected tag name, and shown the expected displayed titles in order.
    struct Case {
        int tab;
        QString search;
        bool bookmarked;
        QString tag;
        QStringList shown;
    };
    const QList<Case> cases = {
        {0, "", false, "all", {"Write report", "read mail", "Report bug", "Plan trip"}},
        {1, "", false, "all", {"Write report"}},
        {2, "", false, "all", {"Report bug", "Plan trip"}},
        {3, "", false, "all", {"Write report", "read mail", "Report bug", "Plan trip"}},
        {-1, "", false, "all", {"Write report", "read mail", "Report bug", "Plan trip"}},
        {0, "REPORT", false, "all", {"Write report", "Report bug", "Plan trip"}},
        {0, "report ", false, "all", {"Report bug", "Plan trip"}},
        {0, " ", false, "all", {"Write report", "read mail", "Report bug", "Plan trip"}},
        {0, "nothing", false, "all", {}},
        {0, "", true, "all", {"Write report", "Report bug"}},
        {2, "report", true, "all", {"Report bug"}},
        {0, "", false, "Bug", {"Write report", "Plan trip"}},
        {2, "", false, "Bug", {"Plan trip"}},
        {0, "", true, "Bug", {"Write report"}},
        {0, "", false, "bug", {}},
        {0, "", false, "bookmarked", {"Write report", "read mail", "Report bug", "Plan trip"}},
    };
    for (const Case& c : cases) {
        // The tab is set before the bookmark filter because a tab click turns the bookmark filter
        // off (checked below); the reverse order would lose each case's bookmark setting.
        board->selectStatusTab(c.tab);
        board->setShowBookmarked(c.bookmarked);
        board->setSearchText(c.search);
        board->setSelectedTag(c.tag);
        EXPECT_EQ(titles(board->displayedTasks()), c.shown)
            << "tab " << c.tab << " search '" << qPrintable(c.search) << "' bookmarked " << c.bookmarked << " tag " << qPrintable(c.tag);
        // Counts follow only the bookmark filter. With it on, 2 tasks remain: one tagged Bug
        // (report) and none tagged Idea. With it off: 4, 2 and 1.
        EXPECT_EQ(board->totalTaskCount(), c.bookmarked ? 2 : 4);
        EXPECT_EQ(board->taskCount(QStringLiteral("Bug")), c.bookmarked ? 1 : 2);
        EXPECT_EQ(board->taskCount(QStringLiteral("Idea")), c.bookmarked ? 0 : 1);
    }

    // A tab click turns the bookmark filter off; the bookmark filter keeps the tab.
    board->setShowBookmarked(true);
    board->selectStatusTab(2);
    EXPECT_FALSE(board->showBookmarked());
    board->setShowBookmarked(true);
    EXPECT_EQ(board->selectedStatusTab(), 2);

    // Rows keep their place among all tasks whatever is filtered away.
    EXPECT_EQ(board->fullListIndex(trip.id), 3);
    EXPECT_FALSE(board->fullListIndex(QUuid::createUuid()));
    // displayTag and editorTag fall back to "General" for an id the board does not hold.
    EXPECT_EQ(board->displayTag(trip.id).name, QStringLiteral("Bug"));
    EXPECT_EQ(board->displayTag(QUuid::createUuid()).name, QStringLiteral("General"));
    EXPECT_EQ(board->editorTag(mail.id), QStringLiteral("Idea"));
    EXPECT_EQ(board->editorTag(QUuid::createUuid()), QStringLiteral("General"));
}

TEST_F(TasksViewModelTest, CopyAllAndRowCopyWriteTheExactTexts)
{
    TaskItem first = newTask(QUuid(), QStringLiteral("Plan"), 5);
    first.isBookmarked = true;
    first.status = TaskStatus::inProgress;
    // The leading blanks and the second line test how copyAllText indents a multi-line
    // description.
    first.description = QStringLiteral("  step one\nstep two");
    TaskItem second = newTask(QUuid(), QStringLiteral("Ship"), 1);
    second.description.clear();
    second.status = TaskStatus::done;
    // Each task is numbered from 1, with a star after the title when bookmarked and its status in
    // brackets. Only the description's first line gains four extra spaces. Tasks are separated by
    // a blank line. Ship, with no star and no description, keeps the two spaces around the missing
    // star and adds no description block.
    EXPECT_EQ(TasksViewModel::copyAllText({first, second}),
              QStringLiteral("1. Plan \u2605 [In Progress]\n\n      step one\nstep two\n\n2. Ship  [Done]"));
    EXPECT_EQ(TasksViewModel::copyAllText({}), QString());
    // Row copy is the title, a colon and a newline, followed by the description as stored.
    EXPECT_EQ(TasksViewModel::rowCopyText(second), QStringLiteral("Ship:\n"));
    EXPECT_EQ(TasksViewModel::rowCopyText(first), QStringLiteral("Plan:\n  step one\nstep two"));

    // The board copies what it shows, and confirms for one second from the first click.
    storeTask(QStringLiteral("a"));
    openBoard();
    board->setSearchText(QStringLiteral("nothing"));
    // The search hides every task, so the copy writes empty text, yet the success flag still turns
    // on.
    board->copyAllDisplayed();
    EXPECT_EQ(pasteboard.text(), QString());
    EXPECT_TRUE(board->showCopyAllSuccess());
    scheduler.advance(500);
    // A second click at 500 ms does not restart the flag: it turns off at 1000 ms, counted from
    // the first click.
    board->copyAllDisplayed();
    scheduler.advance(500);
    EXPECT_FALSE(board->showCopyAllSuccess());
}

TEST_F(TasksViewModelTest, AStatusClickWritesTheRowAndTheCounters)
{
    const TaskItem task = storeTask(QStringLiteral("a"), TaskStatus::inProgress);
    storeTask(QStringLiteral("b"));
    openBoard();
    TaskItem changed = task;
    changed.status = TaskStatus::done;
    // Shown at once; the row and the counters are written on the database worker.
    auto status = testsupport::startTask(board->changeStatus(changed));
    EXPECT_EQ(board->tasks().first().status, TaskStatus::done);
    EXPECT_TRUE(board->isWriting());
    ASSERT_TRUE(testsupport::waitUntil([&] { return status->finished; }));
    EXPECT_EQ(status->value, true);
    EXPECT_EQ(tasks->activeListTasks().first().status, TaskStatus::done);
    // Two tasks were created and one is now done, so tasks_created is 2 and tasks_completed is 1.
    EXPECT_EQ(statistic("tasks_created"), 2);
    EXPECT_EQ(statistic("tasks_completed"), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return env.postedNames().contains(QStringLiteral("TasksStatsUpdated")); }));

    auto bookmark = testsupport::startTask(board->toggleBookmark(task.id));
    EXPECT_TRUE(board->tasks().first().isBookmarked);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bookmark->finished; }));
    EXPECT_TRUE(tasks->activeListTasks().first().isBookmarked);
    // Toggling a bookmark on an id the board does not hold stores nothing and answers false.
    EXPECT_FALSE(stored(board->toggleBookmark(QUuid::createUuid())));
}

// Operations made in quick succession are written in the order they were made, and what the
// board shows meanwhile is never replaced by an older reload.
TEST_F(TasksViewModelTest, QuickOperationsAreWrittenInTheirOrder)
{
    const TaskItem first = storeTask(QStringLiteral("first"));
    const TaskItem second = storeTask(QStringLiteral("second"));
    const TaskItem third = storeTask(QStringLiteral("third"));
    openBoard();
    // A bookmark then a delete of the same task: the delete comes last, so the task is gone.
    board->toggleBookmark(second.id);
    board->deleteTask(second);
    TaskItem done = third;
    done.status = TaskStatus::done;
    board->changeStatus(done);
    board->toggleBookmark(first.id);
    // Three toggles on first leave it bookmarked, since an odd count flips it once.
    board->toggleBookmark(first.id);
    board->toggleBookmark(first.id);
    const QStringList shown{"first", "third"};
    EXPECT_EQ(titles(board->tasks()), shown);
    // Deleting second renumbers the remaining sort orders to 0 and 1 without gaps.
    EXPECT_EQ(sortOrders(board->tasks()), (QList<qint64>{0, 1}));
    // A reload asked for by a change made elsewhere meanwhile shows nothing older.
    emit tasks->changed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isWriting() && !board->isReloading(); }));
    const QList<TaskItem> written = tasks->activeListTasks();
    EXPECT_EQ(titles(written), shown);
    EXPECT_EQ(sortOrders(written), (QList<qint64>{0, 1}));
    EXPECT_TRUE(written.at(0).isBookmarked);
    EXPECT_EQ(written.at(1).status, TaskStatus::done);
    EXPECT_EQ(titles(board->tasks()), shown);
    EXPECT_TRUE(board->tasks().at(0).isBookmarked);
    EXPECT_EQ(statistic("tasks_created"), 2);
    EXPECT_EQ(statistic("tasks_completed"), 1);
}

// Filters changed while a status is still being written (the worker is held) keep showing it: the
// bookmark filter's reload waits for the write instead of reading the older row.
TEST_F(TasksViewModelTest, AFilterChangedWhileAWriteWaitsKeepsWhatIsShown)
{
    const TaskItem task = storeTask(QStringLiteral("a"));
    openBoard();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker is blocked before changeStatus, so the status write queues behind this job and
    // cannot finish while the filters change.
    env.worker.run([released] { released.wait(); });
    TaskItem done = task;
    done.status = TaskStatus::done;
    board->changeStatus(done);
    board->selectStatusTab(TasksViewModel::completeTab);
    board->setShowBookmarked(false);
    testsupport::processEvents();
    EXPECT_EQ(titles(board->displayedTasks()), QStringList{"a"});
    EXPECT_EQ(board->tasks().first().status, TaskStatus::done);
    release.set_value();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isWriting() && !board->isReloading(); }));
    EXPECT_EQ(board->tasks().first().status, TaskStatus::done);
    EXPECT_EQ(tasks->activeListTasks().first().status, TaskStatus::done);
}

// A write the database refuses loses nothing: the board shows what is stored again.
TEST_F(TasksViewModelTest, ARefusedWriteBringsBackWhatIsStored)
{
    const TaskItem task = storeTask(QStringLiteral("kept"));
    storeTask(QStringLiteral("other"));
    openBoard();
    // The two triggers make every delete and update on tasks abort, so every write below is
    // refused by the database.
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuseDelete BEFORE DELETE ON tasks BEGIN SELECT RAISE(ABORT, 'locked'); END;")));
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'locked'); END;")));

    auto removal = testsupport::startTask(board->deleteTask(task));
    // The delete is shown at once; the refusal later answers false and a reload brings the task
    // back in its old place.
    EXPECT_EQ(titles(board->tasks()), QStringList{"other"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return removal->finished; }));
    EXPECT_EQ(removal->value, false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return titles(board->tasks()) == QStringList({"kept", "other"}); }));

    TaskItem done = task;
    done.status = TaskStatus::done;
    EXPECT_FALSE(stored(board->changeStatus(done)));
    EXPECT_FALSE(stored(board->toggleBookmark(task.id)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isWriting() && !board->isReloading(); }));
    EXPECT_EQ(board->tasks().first().status, TaskStatus::todo);
    EXPECT_FALSE(board->tasks().first().isBookmarked);
}

// A drag under a filter moves the dragged task among all tasks; the hidden ones keep their order.
TEST_F(TasksViewModelTest, ADragUnderAFilterMovesAmongAllTasks)
{
    for (const QString title : {"A", "b", "C", "d", "E"})
        storeTask(title, title.at(0).isUpper() ? TaskStatus::todo : TaskStatus::done);
    openBoard();
    board->selectStatusTab(TasksViewModel::todoTab);
    ASSERT_EQ(titles(board->displayedTasks()), (QStringList{"A", "C", "E"}));

    struct Case {
        QList<int> rows;
        int destination;
        QStringList order;
    };
    // Rows are indices in the displayed list, and destination is an insertion index counted before
    // the moved rows are taken out. Trace: from E,A,b,C,d the tab shows E,A,C; moving row 0 (E) to
    // 3 places E right after C and before the hidden d. Moving row 1 to 1 changes nothing. Row 7
    // does not exist, so that case leaves the order as it was.
    const QList<Case> cases = {
        {{2}, 0, {"E", "A", "b", "C", "d"}},
        {{0}, 3, {"A", "b", "C", "E", "d"}},
        {{1}, 1, {"A", "b", "C", "E", "d"}},
        {{0, 2}, 3, {"b", "C", "A", "E", "d"}},
        {{7}, 0, {"b", "C", "A", "E", "d"}},
    };
    for (const Case& c : cases) {
        board->moveDisplayedTasks(c.rows, c.destination);
        EXPECT_EQ(titles(board->tasks()), c.order) << c.destination;
        // Every move renumbers all five sort orders from 0, hidden tasks included.
        EXPECT_EQ(sortOrders(board->tasks()), (QList<qint64>{0, 1, 2, 3, 4}));
    }
    // The store writes the moves in order on the database worker.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isWriting(); }));
    EXPECT_EQ(titles(tasks->activeListTasks()), titles(board->tasks()));
    board->selectStatusTab(TasksViewModel::allTab);
    // On the all tab, row 0 is b; destination 5 is past the last row, so b goes to the end.
    board->moveDisplayedTasks({0}, 5);
    const QStringList expected{"C", "A", "E", "d", "b"};
    EXPECT_EQ(titles(board->tasks()), expected);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board->isWriting(); }));
    EXPECT_EQ(titles(tasks->activeListTasks()), expected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return titles(board->tasks()) == expected; }));
}

TEST_F(TasksViewModelTest, SavingAnEditedTaskKeepsItsPlaceAndRewritesItsTag)
{
    const TaskItem first = storeTask(QStringLiteral("first"));
    const TaskItem second = storeTask(QStringLiteral("second"));
    ASSERT_TRUE(tags.addTagToTask(second.id, tagNamed(QStringLiteral("Bug")).id));
    ASSERT_TRUE(tags.addTagToTask(second.id, tagNamed(QStringLiteral("Research")).id));
    openBoard();

    TaskItem edited = second;
    edited.title = QStringLiteral("second, edited");
    // The edited sortOrder and a createdAt three days ahead are both ignored: the task stays
    // second and keeps its original creation time.
    edited.sortOrder = 0;
    edited.createdAt = env.time.now().addDays(3);
    ASSERT_TRUE(stored(board->saveEditedTask(edited, QStringLiteral("Idea"))));
    EXPECT_EQ(titles(board->tasks()), (QStringList{"first", "second, edited"}));
    EXPECT_EQ(board->tasks().at(1).createdAt, second.createdAt);
    // Saving with "Idea" replaces both earlier tags with that single tag.
    EXPECT_EQ(board->tagsOf(second.id).size(), 1);
    EXPECT_EQ(board->displayTag(second.id).name, QStringLiteral("Idea"));

    // "General" and a name no tag has both leave the task without tags.
    for (const QString& tag : {QStringLiteral("General"), QStringLiteral("gone")}) {
        // The tag is added again on each pass, so each pass proves its own tag name clears it.
        ASSERT_TRUE(tags.addTagToTask(first.id, tagNamed(QStringLiteral("Bug")).id));
        ASSERT_TRUE(stored(board->saveEditedTask(first, tag)));
        EXPECT_TRUE(tags.getTagsForTask(first.id).isEmpty()) << qPrintable(tag);
    }

    // A new task goes to the top, marked as added last for a second; the list scrolls up for half.
    TaskItem added = newTask(QUuid::createUuid(), QStringLiteral("new"));
    ASSERT_TRUE(stored(board->saveEditedTask(added, QStringLiteral("Bug"))));
    EXPECT_EQ(titles(board->tasks()), (QStringList{"new", "first", "second, edited"}));
    EXPECT_EQ(board->tasks().first().listId, activeListId());
    EXPECT_EQ(board->displayTag(added.id).name, QStringLiteral("Bug"));
    // The new task gets the active list's id, and the top-of-list flag and the last-added mark
    // both turn on.
    EXPECT_TRUE(board->scrollToTop());
    EXPECT_EQ(board->lastAddedTaskId(), added.id);
    scheduler.advance(500);
    // At 500 ms the scroll flag is off but the mark remains; at 800 ms a second add moves the mark
    // to the new task.
    EXPECT_FALSE(board->scrollToTop());
    EXPECT_TRUE(board->lastAddedTaskId());
    scheduler.advance(300);
    // A second add 0.8 s after the first is unmarked when the first add's second runs out.
    TaskItem another = newTask(QUuid::createUuid(), QStringLiteral("another"));
    ASSERT_TRUE(stored(board->saveEditedTask(another, QStringLiteral("General"))));
    EXPECT_EQ(board->lastAddedTaskId(), another.id);
    scheduler.advance(200);
    // At 1000 ms the first add's timer clears the mark even though the second add was only 200 ms
    // earlier, so a later add does not restart that timer.
    EXPECT_FALSE(board->lastAddedTaskId());

    // Deleting the top task ("another") leaves three tasks, and a delete with no task does
    // nothing; the sort orders are renumbered 0 to 2.
    board->deleteTask(board->tasks().first());
    board->deleteTask(std::nullopt);
    EXPECT_EQ(titles(board->tasks()), (QStringList{"new", "first", "second, edited"}));
    EXPECT_EQ(sortOrders(board->tasks()), (QList<qint64>{0, 1, 2}));
}

TEST_F(TasksViewModelTest, ASaveIsNeverDroppedSilently)
{
    // No list at all: the save makes the "Default" list first.
    ASSERT_TRUE(tasks->deleteTaskList(activeListId()));
    openBoard();
    EXPECT_FALSE(board->activeTaskList());
    ASSERT_TRUE(stored(board->saveEditedTask(newTask(QUuid::createUuid(), QStringLiteral("kept")), QStringLiteral("General"))));
    ASSERT_TRUE(board->activeTaskList());
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral("Default"));
    EXPECT_EQ(titles(board->tasks()), QStringList{"kept"});

    // A database that refuses the row: the board answers false and shows what is stored.
    scheduler.advance(TasksViewModel::lastAddedMs);
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'full'); END;")));
    EXPECT_FALSE(stored(board->saveEditedTask(newTask(QUuid::createUuid(), QStringLiteral("refused")), QStringLiteral("Bug"))));
    EXPECT_TRUE(testsupport::waitUntil([&] { return titles(board->tasks()) == QStringList{"kept"}; }));
    EXPECT_FALSE(board->lastAddedTaskId());
}

TEST_F(TasksViewModelTest, ListOperationsGoThroughTheStore)
{
    openBoard();
    // The new list becomes active and keeps its name as given, blanks included; it has no
    // specification yet.
    ASSERT_TRUE(stored(board->createTaskList(QStringLiteral(" Trip "))));
    ASSERT_TRUE(board->activeTaskList());
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral(" Trip "));
    EXPECT_EQ(board->taskLists().size(), 2);
    EXPECT_FALSE(board->hasSpecification());

    // Renaming before the edit dialog has filled the new name fails. After requestEditActiveList
    // copies the active name into it, a rename to an empty name is accepted by the board.
    EXPECT_FALSE(stored(board->renameTaskList()));
    board->requestEditActiveList();
    EXPECT_TRUE(board->showEditTaskListDialog());
    EXPECT_EQ(board->newListName(), QStringLiteral(" Trip "));
    board->setNewListName(QString());
    ASSERT_TRUE(stored(board->renameTaskList()));
    EXPECT_EQ(board->activeTaskList()->name, QString());

    TaskList list = *board->activeTaskList();
    list.originalPrompt = QString();
    // Writing the list back through the board turns hasSpecification on.
    ASSERT_TRUE(stored(board->updateTaskList(list)));
    EXPECT_TRUE(board->hasSpecification());

    EXPECT_FALSE(stored(board->deleteTaskList(std::nullopt)));
    // A delete with no list answers false. Deleting the active list leaves only "Default", which
    // becomes active.
    ASSERT_TRUE(stored(board->deleteTaskList(board->activeTaskList())));
    EXPECT_EQ(board->taskLists().size(), 1);
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral("Default"));
}

TEST_F(TasksViewModelTest, AnAIListKeepsThePromptTheSpecificationAndTheReplyOrder)
{
    server.setHandler([](const FakeChatServer::Request& request) {
        // The plan request is recognised by its first message being the action-plan system prompt;
        // it gets four tasks as JSON, and any other request gets the specification text.
        const bool plan = request.messageContent(0) == TasksAPI::actionPlanSystemPrompt();
        return FakeChatServer::chatReply(plan ? QStringLiteral("[{\"title\":\"one\",\"description\":\"1\"},{\"title\":\"two\",\"description\":\"2\"},"
                                                               "{\"title\":\"three\",\"description\":\"3\"},{\"title\":\"four\",\"description\":\"4\"}]")
                                              : QStringLiteral("# Spec"));
    });
    openBoard();
    const auto outcome = awaitTask(board->addTaskListWithAI(QStringLiteral("Launch"), QStringLiteral(" a page ")));
    ASSERT_TRUE(outcome.value);
    ASSERT_TRUE(board->activeTaskList());
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral("Launch"));
    EXPECT_EQ(board->activeTaskList()->originalPrompt, QStringLiteral(" a page "));
    EXPECT_EQ(board->activeTaskList()->projectPlan, QStringLiteral("# Spec"));
    // The four tasks keep the reply's order, with sort orders 0 to 3; the prompt is stored
    // untrimmed, and the profile is refreshed once.
    EXPECT_EQ(titles(board->tasks()), (QStringList{"one", "two", "three", "four"}));
    EXPECT_EQ(sortOrders(board->tasks()), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(profileRefreshes, 1);

    // A refused key: the caller gets the error and nothing is stored.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 401;
        response.body = R"({"error":{"message":"Invalid key"}})";
        return response;
    });
    const QUuid before = activeListId();
    const auto failed = awaitTask(board->addTaskListWithAI(QStringLiteral("Other"), QStringLiteral("x")));
    EXPECT_TRUE(failed.errorAs<ProviderError>());
    EXPECT_EQ(board->taskLists().size(), 2);
    EXPECT_EQ(activeListId(), before);
    EXPECT_EQ(profileRefreshes, 1);
}

TEST_F(TasksViewModelTest, AHandedOverTextOpensANewTaskOrTheStoredOneItNames)
{
    const TaskItem stored = storeTask(QStringLiteral("dictated"));
    openBoard();
    // Empty text gives no pending task; other text gives a fresh unsaved task with an empty title,
    // the text as its description, and the active list.
    EXPECT_FALSE(board->pendingVoiceTask(QString()));
    const auto fresh = board->pendingVoiceTask(QStringLiteral("buy milk"));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(board->contains(fresh->id));
    EXPECT_EQ(fresh->title, QString());
    EXPECT_EQ(fresh->description, QStringLiteral("buy milk"));
    EXPECT_EQ(fresh->listId, activeListId());

    // The coordinator names the stored task with the flag of its title request.
    env.defaults.setString(QStringLiteral("pendingTaskId"), UuidText::upper(stored.id));
    EXPECT_NE(board->pendingVoiceTask(QStringLiteral("buy milk"))->id, stored.id);
    env.defaults.setBool(QStringLiteral("pendingTaskIsGeneratingTitle"), true);
    EXPECT_EQ(board->pendingVoiceTask(QStringLiteral("buy milk"))->id, stored.id);

    EXPECT_FALSE(board->wasTitled(stored.id));
    // The notification carries the task id as upper-case text with the generated title, and once
    // events are processed the board counts the task as titled.
    env.notifications.post(QStringLiteral("TaskTitleGenerated"), {},
                           {{QStringLiteral("taskId"), UuidText::upper(stored.id)}, {QStringLiteral("generatedTitle"), QStringLiteral("Milk")}});
    testsupport::processEvents();
    EXPECT_TRUE(board->wasTitled(stored.id));
}

} // namespace
