// The task board over 1,000 tasks in the active list and 20 tags: how long the main thread is
// held while the page opens, while a search is typed, while status tabs and tag filters are
// chosen, while the tag menu opens, while rows are dragged to new places, while status circles
// and bookmarks are clicked, and from the editor's Save of a new task and the delete sheet's
// confirmation until the board is idle again.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop (a timer of
// zero interval ticks whenever the loop is free). Per phase the program prints the number of
// stretches and the slowest in wall-clock and in the main thread's CPU time, in milliseconds.
//
//   bash scripts/test-session.sh build/release/bench/tasks/qv_task_board_benchmark
#include "../PageFrames.h"

#include "activity/ActivityManager.h"
#include "library/TagsManager.h"
#include "notes/NotesManager.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "processing/TasksAPI.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "tasks/TasksManager.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskBoardHeader.h"
#include "tasks/views/TaskDeleteSheet.h"
#include "tasks/views/TaskEditorPanel.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/StylableTextField.h"
#include "tasks/views/TaskRows.h"
#include "tasks/views/TasksView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using benchframes::Frames;
using benchframes::settle;
using benchframes::threadCpuMs;

namespace {

// Seeded task count; the row checks after opening and after the add and delete rounds both expect
// exactly this many rows.
constexpr int kTasks = 1'000;
// Target tag count including the default tags; only the shortfall is created below.
constexpr int kTags = 20;

// Body text for task `i`; its first three words also go into the task's title at seeding.
QString text(int i)
{
    return benchframes::sampleText(i, 3, 20);
}

// Drags the row at `from` onto the place before `to` with the mouse.
void drag(TaskListView& list, int from, int to)
{
    // The press starts on the handle of row `from`; the release lands 20 px right and 4 px below
    // the top-left of row `to`, just inside its upper edge.
    const QPoint start = list.centreOf(from, TaskListView::Part::handle);
    const QPoint end = list.visualRect(list.rows().index(to)).topLeft() + QPoint(20, 4);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    // Eight equal steps, each settled for 16 ms so the loop turns between moves. For example, step
    // 4 is the midpoint between start and end.
    for (int step = 1; step <= 8; ++step) {
        const QPointF point = QPointF(start) + (QPointF(end) - QPointF(start)) * step / 8.0;
        // A move carries no button of its own, but the held-buttons argument says the left button
        // is down, so the view sees a drag rather than a hover.
        QMouseEvent move(QEvent::MouseMove, point, list.viewport()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
        settle(16);
    }
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, end);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("data")));
    DatabaseWorker worker;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    NotesManager notes(database, worker, defaults, notifications);
    ActivityManager activity(database, worker, defaults, notifications, notes);
    TasksManager tasks(database, worker, defaults, notifications, activity);
    TagsManager tags(database, defaults);
    OpenAIService chat(defaults, [](const QString&) { return std::optional<QString>(); }, QUrl(QStringLiteral("http://127.0.0.1:9")));
    TasksAPI api(chat, defaults);
    InMemoryPasteboard pasteboard;
    SystemScheduler scheduler;

    tags.ensureDefaultTags();
    // Starts from the count left by the default tags and creates only enough to reach kTags.
    for (int t = tags.tags().size(); t < kTags; ++t) {
        const QDateTime now = QDateTime::currentDateTime();
        tags.createTag(Tag{QUuid::createUuid(), QStringLiteral("Tag %1").arg(t), QStringLiteral("tag"), QStringLiteral("blue"), now, now});
    }
    // The cache is dropped and reloaded before allTags is read, so the list reflects the tags just
    // created.
    tags.invalidateCache();
    tags.loadTags();
    const QList<Tag> allTags = tags.tags();
    const QUuid listId = tasks.activeList()->id;
    // Returning false stops the seeding at the first failed insert; true is returned only after
    // every task is inserted.
    database.transaction([&] {
        for (int i = 0; i < kTasks; ++i) {
            const QDateTime now = QDateTime::currentDateTime();
            // Worked cases: i = 0 gives status done, an empty body and true in the flag after the
            // dates. i = 14 gives inProgress (14 % 5 ≠ 0, 14 % 7 = 0), a body and false.
            const TaskItem task{QUuid::createUuid(), QStringLiteral("Task %1 %2").arg(i).arg(text(i).section(QLatin1Char(' '), 0, 2)),
                                i % 3 ? text(i) : QString(), i % 5 == 0 ? TaskStatus::done : (i % 7 == 0 ? TaskStatus::inProgress : TaskStatus::todo),
                                i % 4 == 0, now, now, listId, i, false};
            if (!tasks.insertTaskRow(task))
                return false;
            // Even tasks get one tag, cycling through allTags; with 20 tags, task 22 gets tag 2.
            if (i % 2 == 0)
                tags.addTagToTask(task.id, allTags.at(i % allTags.size()).id);
        }
        return true;
    });
    tags.migrateToTagsOnce();

    QWidget window;
    window.resize(1020, 720);
    window.show();
    // The bare window is shown and settled before any counting, so its first paint is not charged
    // to the page.
    settle(300);

    Frames frames;
    // Reset before the view model is built, so the "open" phase includes construction, first load
    // and first layout.
    frames.reset();
    auto board = std::make_unique<TasksViewModel>(
        TasksViewModel::Services{tasks, tags, api, defaults, notifications, pasteboard, scheduler, worker, [] {}});
    TasksView page(std::move(board), TaskEditorModel::Services{api, defaults, notifications, pasteboard, scheduler}, {}, {}, &window);
    page.resize(window.size());
    page.show();
    settle(1000);
    double slowest = frames.report("open");
    // Measuring a board that did not load every seeded task would mean nothing, so the run stops
    // with status 1.
    if (page.list()->rows().rowCount() != kTasks) {
        std::fprintf(stderr, "the board shows %d tasks, not %d\n", page.list()->rows().rowCount(), kTasks);
        return 1;
    }

    frames.reset();
    // Six letters at 60 ms apiece, then six backspaces empty the field again, leaving the board
    // unfiltered for later phases.
    QTest::keyClicks(page.filters()->search()->field(), QStringLiteral("budget"), Qt::NoModifier, 60);
    settle(300);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(page.filters()->search()->field(), Qt::Key_Backspace, Qt::NoModifier, 60);
    settle(300);
    slowest = std::max(slowest, frames.report("search"));

    frames.reset();
    for (int round = 0; round < 2; ++round) {
        // Each round ends on tab 0, so two rounds give six switches and leave the starting tab
        // selected.
        for (int tab : {1, 2, 0}) {
            QTest::mouseClick(page.filters()->tabs()->tab(tab), Qt::LeftButton);
            settle(150);
        }
    }
    slowest = std::max(slowest, frames.report("tabs"));

    frames.reset();
    for (int t = 0; t < 6; ++t) {
        page.board().setSelectedTag(allTags.at(t).name);
        settle(150);
    }
    page.board().setSelectedTag(QStringLiteral("all"));
    settle(150);
    slowest = std::max(slowest, frames.report("tags"));

    frames.reset();
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(page.filters()->tagButton(), Qt::LeftButton);
        settle(200);
        // The menu is hidden directly, so each round times its opening without any dismissal work.
        page.filters()->tagMenu()->hide();
        settle(100);
    }
    slowest = std::max(slowest, frames.report("tag menu"));

    frames.reset();
    for (int i = 0; i < 4; ++i) {
        // Each drag takes row 3 to the top, so four drags reorder different tasks.
        drag(*page.list(), 3, 0);
        settle(300);
    }
    slowest = std::max(slowest, frames.report("drag"));
    // Waits out the writes from the drags before the next reset, so their tail does not count as
    // status-click frames.
    while (page.board().isWriting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    frames.reset();
    for (int row = 0; row < 6; ++row) {
        // Clicks the status circles of the top six rows, one per settle.
        QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->centreOf(row, TaskListView::Part::status));
        settle(150);
    }
    slowest = std::max(slowest, frames.report("status click"));

    frames.reset();
    for (int row = 0; row < 6; ++row) {
        QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->centreOf(row, TaskListView::Part::bookmark));
        settle(150);
    }
    slowest = std::max(slowest, frames.report("bookmark"));

    // Only the frames from Save (or the sheet's confirmation) on count: opening the panel and
    // typing are not the store's work.
    const auto measureRounds = [&](const char* phase, int rounds, const std::function<void()>& prepare, const std::function<void()>& act) {
        double wall = 0;
        double cpu = 0;
        for (int round = 0; round < rounds; ++round) {
            // The preparation runs before the reset, so only the action and the 700 ms after it
            // are measured. Across rounds the worst wall and CPU figures are kept.
            prepare();
            frames.reset();
            act();
            settle(700);
            wall = std::max(wall, frames.slowest());
            cpu = std::max(cpu, frames.slowestCpu());
        }
        std::printf("%-16s rounds %7d   slowest %7.2f ms   slowest in CPU time %7.2f ms\n", phase, rounds, wall, cpu);
        std::fflush(stdout);
        // Only the wall-clock figure feeds the overall slowest; the CPU figure is printed but not
        // folded in.
        slowest = std::max(slowest, wall);
    };
    int added = 0;
    measureRounds("add", 4, [&] {
        QTest::mouseClick(page.header()->addTaskButton(), Qt::LeftButton);
        settle(200);
        // The editor's animation is finished at once, so typing reaches a panel already in place.
        page.finishEditorAnimation();
        // Titles run from "Added 1" to "Added 4", one per round.
        QTest::keyClicks(page.editor()->titleField()->input(), QStringLiteral("Added %1").arg(++added));
        settle(200);
    }, [&] { QTest::mouseClick(page.editor()->saveButton(), Qt::LeftButton); });
    measureRounds("delete", 4, [&] {
        // Clicking the remove part of row 0 opens the delete sheet; Return on the sheet is the
        // measured confirmation.
        QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->centreOf(0, TaskListView::Part::remove));
        settle(200);
    }, [&] { QTest::keyClick(page.deleteSheet(), Qt::Key_Return); });
    // Both pending writes and a reload must end before the final check reads the rows.
    while (page.board().isWriting() || page.board().isReloading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle(300);
    // Four adds and four deletes of row 0 must leave kTasks rows, and the board must not be headed
    // by the last added task; otherwise the run fails with status 1.
    if (page.list()->rows().rowCount() != kTasks || page.board().tasks().first().title == QStringLiteral("Added 4")) {
        std::fprintf(stderr, "after four adds and four deletes the board shows %d tasks, the first \"%s\"\n",
                     page.list()->rows().rowCount(), qPrintable(page.board().tasks().first().title));
        return 1;
    }

    std::printf("slowest frame over all phases: %.2f ms\n", slowest);
    return 0;
}
