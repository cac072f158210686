// The Activity destination page (the dashboard) over 10,000 history entries and 14 days of
// statistics (or as many as --days=N gives, the history spread over them): how long the main
// thread is held while the page is built and first drawn, while its figures and chart arrive,
// while it re-reads after a dictation, while the shell builds it again for a second visit, and
// for each step of scrolling it. The page has no range or period to switch.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop, measured
// by a zero-interval timer. The program prints per phase the number of frames and the slowest, in
// milliseconds of wall-clock and of CPU time.
//
//   bash scripts/test-session.sh build/release/bench/activity/qv_dashboard_page_benchmark [--days=400]
#include "activity/DashboardViewModel.h"
#include "activity/views/QuillvoiceDashboard.h"

#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"
#include "LargeActivityHome.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <future>

using benchframes::Frames;
using benchframes::runUntil;
using benchframes::settle;

namespace {

// Builds the page as the shell does, into `host`.
QuillvoiceDashboard* buildPage(benchactivity::LargeActivityHome& home, QWidget& host)
{
    auto model = std::make_unique<DashboardViewModel>(home.activity, home.worker, home.notifications);
    auto* page = new QuillvoiceDashboard(std::move(model), [] {}, [] {}, [] {}, &host);
    host.layout()->addWidget(page);
    page->show();
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchactivity::LargeActivityHome home;
    home.fill(benchactivity::daysArgument(app.arguments()), false);
    benchframes::warmAsMainWindow();

    // Short enough that the page scrolls.
    QWidget window;
    window.resize(920, 420);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    settle(300);

    Frames frames;
    double slowest = 0;
    auto phase = [&](const char* name) {
        frames.report(QString::fromLatin1(name));
        slowest = std::max(slowest, frames.slowest());
    };

    // Opening: the page is built and drawn while the database worker is held, so that its loads
    // arrive only in the next phase.
    std::promise<void> gate;
    home.worker.run([opened = gate.get_future().share()] { opened.wait(); });
    frames.reset();
    QuillvoiceDashboard* page = buildPage(home, window);
    settle(300);
    phase("open");

    frames.reset();
    gate.set_value();
    if (!runUntil([&] { return !page->model().isLoading(); }, 30000)) {
        std::fprintf(stderr, "the figures never loaded\n");
        return 1;
    }
    settle(300);
    phase("data arrives");

    home.dictate();
    frames.reset();
    settle(50);
    runUntil([&] { return !page->model().isLoading(); }, 30000);
    settle(300);
    phase("re-read");

    // Scrolling down and back up in steps of a wheel notch.
    QScrollBar* bar = page->findChild<QScrollArea*>(QStringLiteral("dashboard.scroll"))->verticalScrollBar();
    if (bar->maximum() <= 0)
        std::fprintf(stderr, "the page does not scroll at this size\n");
    frames.reset();
    for (int value = 0; value <= bar->maximum(); value += 40) {
        bar->setValue(value);
        settle(20);
    }
    for (int value = bar->maximum(); value >= 0; value -= 40) {
        bar->setValue(value);
        settle(20);
    }
    phase("scroll steps");

    // Another visit: the shell drops the page and builds a new one, which loads again.
    delete page;
    settle(100);
    frames.reset();
    page = buildPage(home, window);
    runUntil([&] { return !page->model().isLoading(); }, 30000);
    settle(300);
    phase("open again");

    std::printf("slowest main-thread frame overall: %.2f ms\n", slowest);
    return 0;
}
