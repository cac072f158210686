// The History page over 10,000 history entries: how long the main thread is held while the page
// opens, while a search is typed key by key and cleared, while the list is scrolled with the
// scroll bar and with the wheel, while the keyboard walks the rows (each step read as a screen
// reader reads the row in focus), and while the page is left and opened again as the main window
// does on a change of page (a new page over the loaded history).
//
// A "frame" here is one stretch the main thread spends between two turns of its event loop. The
// program prints, per phase, how many stretches there were and the slowest, 99.9th and 99th
// percentile (to the next 10 microseconds) in milliseconds of wall-clock time, and the slowest in CPU time of the main thread:
// on a machine shared with other work the wall-clock figure also counts the time the thread
// waited for a core, the CPU figure only the work itself.
//
//   bash scripts/test-session.sh build/release/bench/history/qv_history_page_benchmark [--entries=N]
//
// N is 10,000 unless given (100,000 for a history ten times as long).
//
// With QV_BENCH_LONG_FRAMES set, every frame over 8 ms is printed with its times on the monotonic
// clock, to be found in a profile.
#include "../PageFrames.h"

#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/FullWidthTranscriptionListView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "history/views/TranscriptionListModel.h"
#include "platform/InMemoryAudioPlayer.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/UuidText.h"
#include "ui/AppTheme.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QAccessible>
#include <QToolButton>
#include <QWheelEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using benchframes::runUntil;
using benchframes::threadCpuMs;

namespace {

// How many history entries the page shows.
int entryCount = 10'000;

QString sentence(int i)
{
    static const char* const words[] = {"meeting", "deploy", "the", "report", "tomorrow", "numbers", "quarterly", "customer",
                                        "review", "draft", "send", "budget", "call", "notes", "design", "release"};
    QString text;
    // 8 to 80 words, so rows take one to several lines.
    const int count = 8 + (i * 37) % 73;
    for (int w = 0; w < count; ++w) {
        if (w)
            text += QLatin1Char(' ');
        text += QLatin1String(words[(i * 7 + w * 3) % 16]);
    }
    return text;
}

// Records how long the main thread goes without coming back to its event loop: a zero-interval
// timer fires whenever the loop is free, so the gap between two of its ticks is the length of the
// work in between (a frame, at most, while the page is being used).
class FrameRecorder {
public:
    FrameRecorder()
        // Counted in buckets of 10 microseconds up to 2 seconds, allocated once: a growing list of
        // millions of ticks would itself hold up the thread it measures.
        : m_buckets(bucketCount, 0)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            if (m_last >= 0) {
                const double wall = static_cast<double>(now - m_last) / 1e6;
                ++m_buckets[std::min<size_t>(bucketCount - 1, static_cast<size_t>(wall * 100))];
                ++m_ticks;
                m_slowest = std::max(m_slowest, wall);
                m_slowestCpu = std::max(m_slowestCpu, cpu - m_lastCpu);
                // For lining up with a profile recorded on the monotonic clock (perf record -k
                // CLOCK_MONOTONIC): the frames over 8 ms, with their start and end in seconds.
                if (m_printLongFrames && wall > 8) {
                    std::fprintf(stderr, "long frame %.6f .. %.6f (%.2f ms wall, %.2f ms CPU)\n", static_cast<double>(m_start + m_last) / 1e9,
                                 static_cast<double>(m_start + now) / 1e9, wall, cpu - m_lastCpu);
                }
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        timespec monotonic{};
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        m_start = static_cast<qint64>(monotonic.tv_sec) * 1'000'000'000 + monotonic.tv_nsec;
        m_printLongFrames = qEnvironmentVariableIsSet("QV_BENCH_LONG_FRAMES");
        m_timer.start();
    }
    void reset()
    {
        std::fill(m_buckets.begin(), m_buckets.end(), 0);
        m_ticks = 0;
        m_slowest = 0;
        m_slowestCpu = 0;
        m_last = -1;
    }
    void report(const char* phase) const
    {
        auto at = [&](double q) {
            const auto wanted = static_cast<quint64>(q * static_cast<double>(m_ticks));
            quint64 seen = 0;
            for (size_t bucket = 0; bucket < m_buckets.size(); ++bucket) {
                seen += m_buckets[bucket];
                if (seen > wanted)
                    return static_cast<double>(bucket + 1) / 100;
            }
            return m_slowest;
        };
        std::printf("%-8s ticks %8llu   slowest %7.2f ms   p99.9 %6.2f ms   p99 %6.2f ms   slowest in CPU time %7.2f ms\n", phase,
                    static_cast<unsigned long long>(m_ticks), m_slowest, at(0.999), at(0.99), m_slowestCpu);
        std::fflush(stdout);
    }
    double slowest() const { return m_slowest; }

private:
    static constexpr size_t bucketCount = 200'000;

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_start = 0;
    bool m_printLongFrames = false;
    double m_lastCpu = 0;
    std::vector<quint64> m_buckets;
    quint64 m_ticks = 0;
    double m_slowest = 0;
    double m_slowestCpu = 0;
};

// Runs the event loop (blocking in between, so every stretch is recorded) until `done` or time is up.

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--entries=")))
            entryCount = argument.mid(10).toInt();
    }
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("data")));
    DatabaseWorker worker;
    LocalTranscriptionDatabase store(database);
    LocalStorageManager storage(store, LocalStorageConfiguration(folder.filePath(QStringLiteral("recordings")), folder.filePath(QStringLiteral("models"))));

    const QDateTime now = QDateTime::currentDateTime();
    database.transaction([&] {
        for (int i = 0; i < entryCount; ++i) {
            LocalTranscription entry;
            entry.id = UuidText::make();
            entry.text = sentence(i);
            entry.createdAt = now.addSecs(-97 * i);
            entry.updatedAt = entry.createdAt;
            store.saveTranscription(entry);
        }
        return true;
    });

    // The application is running when the page opens: its window is on screen, showing another
    // page, and the toolkit's fonts are loaded. The page opens in that window.
    QWidget window;
    window.resize(1020, 720);
    auto* pages = new QVBoxLayout(&window);
    pages->setContentsMargins(0, 0, 0, 0);
    auto* earlier = new QLabel(QStringLiteral("<b>Import</b> 12 Mar, 14:05 · 1.2 MB <i>words</i>"), &window);
    earlier->setFont(AppTheme::font(14, QFont::DemiBold));
    pages->addWidget(earlier);
    window.show();
    settle(300);

    LocalTranscriptionManager manager(store, storage, worker);
    InMemoryPasteboard pasteboard;
    InMemoryAudioPlayerFactory players;
    FrameRecorder frames;

    // Open: the store loads, the page is built and shown, the list measures its rows.
    frames.reset();
    TranscriptionHistoryViewModel viewModel(manager);
    earlier->hide();
    TranscriptionHistoryView view(viewModel, pasteboard, players, &window);
    pages->addWidget(&view);
    view.show();
    QAbstractItemView* list = view.list().listView();
    if (!runUntil([&] { return view.list().model().rowCount() == entryCount; }, 60000)) {
        std::fprintf(stderr, "the list never showed %d entries\n", entryCount);
        return 1;
    }
    // The list measures its rows a batch at a time; the page is open once the range stops growing.
    QScrollBar* bar = list->verticalScrollBar();
    for (int previous = -1; previous != bar->maximum();) {
        previous = bar->maximum();
        settle(3000);
    }
    frames.report("open");
    double slowest = frames.slowest();

    // Search: typed one key at a time, each key's results awaited before the next key, as a
    // slow typist sees them; then cleared with the field's clear button.
    int refreshes = 0;
    QObject::connect(&viewModel, &TranscriptionHistoryViewModel::refreshed, [&refreshes] { ++refreshes; });
    const QString query = QStringLiteral("budget");
    frames.reset();
    for (const QChar key : query) {
        const int before = refreshes;
        QTest::keyClick(&view.searchField(), key.toLatin1());
        runUntil([&] { return refreshes > before && !viewModel.isRefreshing(); }, 20000);
        settle(200);
    }
    frames.report("search");
    slowest = std::max(slowest, frames.slowest());
    std::printf("         \"%s\" lists %d entries\n", qPrintable(query), view.list().model().rowCount());

    frames.reset();
    auto* clearButton = view.findChild<QToolButton*>(QStringLiteral("historyView.clearSearch"));
    clearButton->click();
    runUntil([&] { return view.list().model().rowCount() == entryCount && !viewModel.isRefreshing(); }, 20000);
    settle(1200);
    frames.report("clear");
    slowest = std::max(slowest, frames.slowest());

    // Scroll: page by page through the whole list, each step painted.
    frames.reset();
    int steps = 0;
    // The step that took the most CPU time, split into its three parts.
    double slowestStep[3] = {0, 0, 0};
    while (bar->value() < bar->maximum() && steps < 4000) {
        const double start = threadCpuMs();
        bar->setValue(bar->value() + list->viewport()->height() / 2);
        const double moved = threadCpuMs();
        list->viewport()->repaint();
        const double painted = threadCpuMs();
        QCoreApplication::processEvents();
        const double handled = threadCpuMs();
        if (handled - start > slowestStep[0] + slowestStep[1] + slowestStep[2]) {
            slowestStep[0] = moved - start;
            slowestStep[1] = painted - moved;
            slowestStep[2] = handled - painted;
        }
        ++steps;
    }
    settle(500);
    frames.report("scroll");
    std::printf("slowest scroll step in CPU time: moving %.2f ms, painting %.2f ms, the events after %.2f ms\n", slowestStep[0], slowestStep[1],
                slowestStep[2]);
    std::printf("         scrolled %d half-pages (%d pixels)\n", steps, bar->maximum());
    slowest = std::max(slowest, frames.slowest());

    // Wheel: forty notches down from each of eleven places of the list, each step painted.
    frames.reset();
    QWidget* viewport = list->viewport();
    const QPointF middle(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int place = 0; place <= 10; ++place) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * place / 10));
        QCoreApplication::processEvents();
        for (int notch = 0; notch < 40; ++notch) {
            QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            QCoreApplication::processEvents();
        }
    }
    settle(500);
    frames.report("wheel");
    slowest = std::max(slowest, frames.slowest());

    // Keys: the rows in focus, a row at a time and a page at a time, to the end and back; after
    // each key the row in focus is read as a screen reader reads it (name, state, place, bounds).
    frames.reset();
    list->setFocus();
    bar->setValue(0);
    settle(200);
    qint64 spokenCharacters = 0;
    auto press = [&](Qt::Key key) {
        QTest::keyClick(list, key);
        if (QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list)) {
            if (QAccessibleInterface* focus = rows->focusChild()) {
                spokenCharacters += focus->text(QAccessible::Name).size();
                spokenCharacters += focus->state().focused ? 1 : 0;
                spokenCharacters += rows->indexOfChild(focus) >= 0 ? 1 : 0;
                spokenCharacters += focus->rect().isEmpty() ? 0 : 1;
                spokenCharacters += focus->childCount();
            }
        }
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 200; ++i)
        press(Qt::Key_Down);
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_PageDown);
    press(Qt::Key_End);
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Up);
    press(Qt::Key_Home);
    settle(500);
    frames.report("keys");
    slowest = std::max(slowest, frames.slowest());
    std::printf("         read %lld characters of rows in focus\n", static_cast<long long>(spokenCharacters));

    // Switch: the main window discards the page when another is chosen and builds it afresh when
    // History is chosen again; the history store stays loaded.
    frames.reset();
    for (int round = 0; round < 5; ++round) {
        auto* page = new QWidget(&window);
        auto* pageModel = new TranscriptionHistoryViewModel(manager, {}, page);
        auto* again = new TranscriptionHistoryView(*pageModel, pasteboard, players, page);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(again);
        view.hide();
        pages->addWidget(page);
        page->show();
        runUntil([&] { return again->list().model().rowCount() == entryCount && !pageModel->isRefreshing(); }, 20000);
        settle(800);
        delete page;
        view.show();
        settle(300);
    }
    frames.report("switch");
    slowest = std::max(slowest, frames.slowest());
    std::printf("slowest main-thread frame overall: %.2f ms\n", slowest);
    return 0;
}
