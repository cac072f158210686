// The History page over 10,000 history entries: how long the main thread is held while the page
// opens, while a search is typed and settles, and while the list is scrolled from top to bottom.
//
// A "frame" here is one stretch the main thread spends between two waits of its event loop (from
// the dispatcher's awake to its next aboutToBlock). The program prints, per phase, how many
// stretches there were and the slowest, 99th percentile and median, in milliseconds.
//
//   bash scripts/test-session.sh build/release/bench/history/qv_history_page_benchmark
#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/FullWidthTranscriptionListView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "history/views/TranscriptionListModel.h"
#include "platform/InMemoryAudioPlayer.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEntries = 10'000;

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
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_frames.push_back((now - m_last) / 1e6);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_frames.clear();
        m_last = -1;
    }
    void report(const char* phase) const
    {
        std::vector<double> sorted = m_frames;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * (sorted.size() - 1)))]; };
        std::printf("%-8s ticks %8zu   slowest %7.2f ms   p99.9 %6.2f ms   p99 %6.3f ms\n", phase, sorted.size(), sorted.empty() ? 0.0 : sorted.back(),
                    at(0.999), at(0.99));
        std::fflush(stdout);
    }
    double slowest() const { return m_frames.empty() ? 0.0 : *std::max_element(m_frames.begin(), m_frames.end()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::vector<double> m_frames;
};

// Runs the event loop (blocking in between, so every stretch is recorded) until `done` or time is up.
template<typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("data")));
    DatabaseWorker worker;
    LocalTranscriptionDatabase store(database);
    LocalStorageManager storage(store, LocalStorageConfiguration(folder.filePath(QStringLiteral("recordings")), folder.filePath(QStringLiteral("models"))));

    const QDateTime now = QDateTime::currentDateTime();
    database.transaction([&] {
        for (int i = 0; i < kEntries; ++i) {
            LocalTranscription entry;
            entry.id = UuidText::make();
            entry.text = sentence(i);
            entry.createdAt = now.addSecs(-97 * i);
            entry.updatedAt = entry.createdAt;
            store.saveTranscription(entry);
        }
        return true;
    });

    LocalTranscriptionManager manager(store, storage, worker);
    InMemoryPasteboard pasteboard;
    InMemoryAudioPlayerFactory players;
    FrameRecorder frames;

    // Open: the store loads, the page is built and shown, the list measures its rows.
    frames.reset();
    TranscriptionHistoryViewModel viewModel(manager);
    TranscriptionHistoryView view(viewModel, pasteboard, players);
    view.resize(1020, 720);
    view.show();
    QListView* list = view.list().listView();
    if (!runUntil([&] { return view.list().model().rowCount() == kEntries; }, 60000)) {
        std::fprintf(stderr, "the list never showed %d entries\n", kEntries);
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

    // Search: typed one key at a time, then the results settle; then cleared.
    frames.reset();
    QTest::keyClicks(&view.searchField(), QStringLiteral("budget"), Qt::NoModifier, 60);
    runUntil([&] { return !viewModel.isRefreshing() && manager.searchText() == QStringLiteral("budget"); }, 20000);
    settle(1200);
    view.searchField().clear();
    viewModel.setSearchText(QString());
    runUntil([&] { return view.list().model().rowCount() == kEntries; }, 20000);
    settle(1200);
    frames.report("search");
    slowest = std::max(slowest, frames.slowest());

    // Scroll: page by page through the whole list, each step painted.
    frames.reset();
    int steps = 0;
    while (bar->value() < bar->maximum() && steps < 4000) {
        bar->setValue(bar->value() + list->viewport()->height() / 2);
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        ++steps;
    }
    settle(500);
    frames.report("scroll");
    std::printf("scrolled %d half-pages (%d pixels); slowest main-thread frame overall: %.2f ms\n", steps, bar->maximum(),
                std::max(slowest, frames.slowest()));
    return 0;
}
