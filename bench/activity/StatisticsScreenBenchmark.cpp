// The statistics screen over 10,000 history entries, 14 days of statistics (or as many as
// --days=N gives, the history spread over them), 500 notes and 500 tasks: how long the main
// thread is held while the screen opens (build, first load, fade), while it re-reads after a
// dictation, and while it is shown again (load and fade once more).
//
// A "frame" is one stretch the main thread spends between two turns of its event loop, measured
// by a zero-interval timer. The program prints the number of frames and the slowest, per phase,
// in milliseconds of wall-clock time.
//
//   bash scripts/test-session.sh build/release/bench/activity/qv_statistics_screen_benchmark [--days=400]
#include "activity/statistics/ActivityViewModel.h"
#include "activity/views/ActivityView.h"

#include "../PageFrames.h"
#include "LargeActivityHome.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

using benchframes::Frames;
using benchframes::runUntil;
using benchframes::settle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchactivity::LargeActivityHome home;
    home.fill(benchactivity::daysArgument(app.arguments()), true);

    QWidget window;
    window.resize(920, 620);
    window.show();
    settle(300);

    Frames frames;
    frames.reset();
    auto model = std::make_unique<ActivityViewModel>(home.activity, home.notes, home.tasks, home.storage, home.worker,
                                                      home.notifications);
    ActivityViewModel* state = model.get();
    auto* view = new ActivityView(std::move(model), &window);
    view->resize(window.size());
    view->show();
    if (!runUntil([&] { return state->isDataLoaded() && !state->isBusy(); }, 30000)) {
        std::fprintf(stderr, "the statistics never loaded\n");
        return 1;
    }
    settle(600);
    frames.report("open");
    double slowest = frames.slowest();

    // A dictation lands: its history row and its statistics (the pipeline's own work, not timed
    // here), then the screen's re-reads on the notifications it posts.
    home.dictate();
    frames.reset();
    settle(50);
    runUntil([&] { return !state->isBusy(); }, 30000);
    settle(300);
    frames.report("re-read");
    slowest = std::max(slowest, frames.slowest());

    // Shown again, the screen reads everything again and fades in again.
    view->hide();
    settle(300);
    frames.reset();
    view->show();
    settle(50);
    runUntil([&] { return !state->isBusy(); }, 30000);
    settle(600);
    frames.report("open again");
    std::printf("slowest main-thread frame overall: %.2f ms\n", std::max(slowest, frames.slowest()));
    return 0;
}
