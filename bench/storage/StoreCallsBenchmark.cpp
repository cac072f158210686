// How long the main thread is held by each store call a screen makes, over a database of the size
// the application must stay responsive with: 10,000 history entries, 5,000 notes in 20 lists and
// 5,000 tasks in 20 lists (built once per run in a temporary folder); and the start-up step that
// makes 10,000 saved recordings private.
//
// Every figure is the longest stretch the main thread spent without returning to its event loop
// while the call ran, taken with manual timing: for a plain call its whole duration, for an
// awaited call the part before it suspends and the part after it resumes (the work on the
// database worker in between does not count). Writes are undone, untimed, after each iteration.
#include "activity/ActivityManager.h"
#include "library/TagsManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "tasks/TasksManager.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kHistoryEntries = 10'000;
constexpr int kListCount = 20;
// Twenty lists of 250 give the 5,000 notes, and likewise the 5,000 tasks.
constexpr int kNotesPerList = 250;
constexpr int kTasksPerList = 250;

// Builds a repeatable 24-word text from the 16 words. The index steps 7 per i and 3 per word, so i
// = 1 starts "customer send notes meeting". Because 3 and 16 share no factor, the first 16 words
// already cover all 16 entries, so every sentence holds every word, "budget" included.
QString sentence(int i)
{
    static const char* const words[] = {"meeting", "deploy", "the", "report", "tomorrow", "numbers", "quarterly", "customer",
                                        "review", "draft", "send", "budget", "call", "notes", "design", "release"};
    QString text;
    for (int w = 0; w < 24; ++w) {
        if (w)
            text += QLatin1Char(' ');
        text += QLatin1String(words[(i * 7 + w * 3) % 16]);
    }
    return text;
}

// The stores of one application over a database in a temporary folder.
struct Fixture {
    // Members are built in declaration order: the folder first, so the paths below exist, and the
    // database before the stores that take it.
    QTemporaryDir folder;
    DatabaseManager database{folder.filePath(QStringLiteral("data"))};
    DatabaseWorker worker;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    LocalTranscriptionDatabase transcriptions{database};
    // These four are made in the constructor after fill(), so they start from the filled tables.
    std::unique_ptr<LocalStorageManager> storage;
    std::unique_ptr<LocalTranscriptionManager> history;
    NotesManager notes{database, worker, defaults, notifications};
    ActivityManager activity{database, worker, defaults, notifications, notes};
    std::unique_ptr<TasksManager> tasks;
    std::unique_ptr<TagsManager> tags;

    Fixture()
    {
        // Filling comes first: the history, task and tag stores made below then read the full
        // database, not an empty one.
        fill();
        LocalStorageConfiguration configuration(folder.filePath(QStringLiteral("recordings")), folder.filePath(QStringLiteral("models")));
        configuration.autoCleanup = false;
        storage = std::make_unique<LocalStorageManager>(transcriptions, configuration);
        history = std::make_unique<LocalTranscriptionManager>(transcriptions, *storage, worker);
        tasks = std::make_unique<TasksManager>(database, worker, defaults, notifications, activity);
        tags = std::make_unique<TagsManager>(database, defaults);
        // The first history load finishes here, outside any timed iteration.
        waitFor(history->loadTranscriptions());
    }

    // Blocks in the event loop until the future is done, then makes one non-blocking pass so
    // events already queued when it finished are handled before returning.
    template<typename T>
    static void waitFor(QFuture<T> future)
    {
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

    void fill()
    {
        // Entries are an hour apart from 400 days back: 10,000 hours is about 417 days, so the
        // latest lies some 17 days after now.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        database.transaction([&] {
            for (int i = 0; i < kHistoryEntries; ++i) {
                LocalTranscription entry;
                entry.id = UuidText::make();
                entry.text = sentence(i);
                // Durations run from 4 to 33.
                entry.duration = 4 + i % 30;
                entry.modelUsed = QStringLiteral("Parakeet TDT 0.6b");
                entry.createdAt = start.addSecs(i * 3600);
                entry.updatedAt = entry.createdAt;
                // Every 11th entry is a favourite (910 of them), a third are remote (3,334, i
                // divisible by 3) and every fifth has enhanced text (2,000).
                entry.isFavorite = i % 11 == 0;
                entry.source = i % 3 ? TranscriptionSource::local : TranscriptionSource::remote;
                if (i % 5 == 0)
                    entry.enhancedText = sentence(i + 1);
                transcriptions.saveTranscription(entry);
            }
            for (int l = 0; l < kListCount; ++l) {
                const auto list = notes.createList(QStringLiteral("List %1").arg(l));
                for (int n = 0; n < kNotesPerList; ++n) {
                    NoteItem note;
                    note.id = UuidText::make();
                    note.listId = list->id;
                    note.voiceKey = QStringLiteral("key %1 %2").arg(l).arg(n);
                    note.description = sentence(n);
                    note.noteText = sentence(n + l) + QLatin1Char(' ') + sentence(n + 1);
                    notes.createNote(note);
                }
            }
            return true;
        });
        // The empty default note list goes; the first filled list is the active one.
        const QUuid emptyNotes = notes.getActiveList()->id;
        notes.deleteList(*notes.getList(emptyNotes));
        notes.setActiveList(notes.getAllLists().last());
        // A throwaway task store makes the task tables (and an empty default list, which goes);
        // the benchmarked one reads the filled ones.
        TasksManager filler(database, worker, defaults, notifications, activity);
        // The throwaway store's default list is removed by its id, which must exist at this point.
        filler.deleteTaskListRow(*filler.activeListId());
        database.transaction([&] {
            for (int l = 0; l < kListCount; ++l) {
                const QDateTime time = start.addSecs(l);
                const TaskList list{UuidText::make(), QStringLiteral("Tasks %1").arg(l), {}, time, time, std::nullopt, std::nullopt};
                filler.insertTaskList(list);
                for (int t = 0; t < kTasksPerList; ++t) {
                    // A quarter of the tasks are done (t divisible by 4, 63 of 250 per list); the
                    // title is the first 40 characters of a sentence and t is the task's place in
                    // its list.
                    const TaskItem task{UuidText::make(), sentence(t).left(40), sentence(t + l), t % 4 ? TaskStatus::todo : TaskStatus::done,
                                        t % 9 == 0, time, time, list.id, t, false};
                    filler.insertTaskRow(task);
                }
            }
            return true;
        });
    }
};

// Built on first use and reset in main while the application object still exists, so the stores
// are torn down with Qt running.
std::unique_ptr<Fixture> g_fixture;

// Every benchmark calls this before its timing loop, so building the 20,000-row database is never
// part of a measured iteration.
Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The longest stretch the main thread works without going back to wait in its event loop, from
// start() until the returned task has finished.
class StallMeter {
public:
    // A stretch runs from awake (or begin()) to the next aboutToBlock; time the thread spends
    // blocked waiting lies between stretches and is never counted.
    StallMeter()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        m_connections[0] = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { endStretch(); });
        m_connections[1] = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { m_clock.start(); });
    }
    // Disconnecting keeps the lambdas, which hold this pointer, from firing after the meter is
    // gone.
    ~StallMeter()
    {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
    }

    // Waits in the event loop until the task finishes and returns the longest stretch seen, in
    // seconds.
    template<typename T>
    double longestSeconds(QCoro::Task<T> task)
    {
        bool done = false;
        // The wrapper sets the flag only after the awaited task has completed, which is what ends
        // the loop below.
        [](QCoro::Task<T> awaited, bool& flag) -> QCoro::Task<> {
            co_await awaited;
            flag = true;
        }(std::move(task), done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The stretch in which the task finished is still open, as no aboutToBlock comes before
        // returning, so it is closed here.
        endStretch();
        return m_longestNs / 1e9;
    }

    // Starts the first stretch at the call, so the work a call does before it first suspends is
    // counted.
    void begin()
    {
        m_longestNs = 0;
        m_clock.start();
    }

private:
    // Invalidating the clock makes a second aboutToBlock without an awake in between add nothing.
    void endStretch()
    {
        if (m_clock.isValid())
            m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed());
        m_clock.invalidate();
    }

    QElapsedTimer m_clock;
    qint64 m_longestNs = 0;
    QMetaObject::Connection m_connections[2];
};

// Times a plain call: its whole duration holds the main thread.
template<typename Call, typename Undo>
void timePlain(benchmark::State& state, Call call, Undo undo)
{
    // The clock covers only the call; undo runs after SetIterationTime, so its cost stays out of
    // the figure.
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Keeps the result alive so the call is not dropped.
        benchmark::DoNotOptimize(call());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        undo();
    }
}

template<typename Call>
void timePlain(benchmark::State& state, Call call)
{
    timePlain(state, call, [] {});
}

// Times an awaited call by its longest main-thread stretch.
template<typename Start, typename Undo>
void timeAwaited(benchmark::State& state, Start start, Undo undo)
{
    // A fresh meter per iteration keeps the dispatcher connections only while one call is
    // measured.
    for (auto _ : state) {
        StallMeter meter;
        meter.begin();
        // start() is called after begin(), so its synchronous part before the first suspension
        // falls in the first stretch.
        state.SetIterationTime(meter.longestSeconds(start()));
        undo();
    }
}

template<typename Start>
void timeAwaited(benchmark::State& state, Start start)
{
    timeAwaited(state, start, [] {});
}

NotesList firstNoteList()
{
    // A copy of the first list as the notes store returns it now.
    return fixture().notes.getAllLists().first();
}

// History -------------------------------------------------------------------------------------

void HistoryLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAwaited(state, [&]() -> QCoro::Task<> { co_await f.history->loadTranscriptions(); });
}
BENCHMARK(HistoryLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void HistoryFilteredList(benchmark::State& state)
{
    Fixture& f = fixture();
    // range(0) runs over the four sort options 0 to 3 as the enum numbers them.
    const auto sort = static_cast<LocalTranscriptionManager::SortOption>(state.range(0));
    f.history->setSortOption(sort);
    // As every sentence contains "budget", the search variant filters over the same texts as the
    // plain one.
    f.history->setSearchText(state.range(1) ? QStringLiteral("budget") : QString());
    timeAwaited(state, [&] {
        // Invalidating first makes each iteration compute the list instead of reusing the previous
        // result.
        f.history->invalidateFilterCache();
        return f.history->filteredTranscriptionsAsync();
    });
    // Restores date-descending order and no search, so later benchmarks see the manager as built.
    f.history->setSortOption(LocalTranscriptionManager::SortOption::dateDescending);
    f.history->setSearchText(QString());
}
// Four sorts times two search settings give eight runs.
BENCHMARK(HistoryFilteredList)->UseManualTime()->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"sort", "search"});

// Notes ---------------------------------------------------------------------------------------

void NotesAllLists(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAwaited(state, [&] { return f.notes.getAllListsAsync(); });
}
BENCHMARK(NotesAllLists)->UseManualTime()->Unit(benchmark::kMillisecond);

void NotesActiveList(benchmark::State& state)
{
    Fixture& f = fixture();
    timePlain(state, [&] { return f.notes.getActiveList().has_value(); });
}
BENCHMARK(NotesActiveList)->UseManualTime()->Unit(benchmark::kMillisecond);

void NotesReorder(benchmark::State& state)
{
    Fixture& f = fixture();
    // The active list is read once, before timing; each iteration passes the same notes, {0} and
    // 200, and nothing is undone.
    const auto active = f.notes.getActiveList();
    timeAwaited(state, [&] { return f.notes.reorderNotesAsync(active->notes, {0}, 200); });
}
BENCHMARK(NotesReorder)->UseManualTime()->Unit(benchmark::kMillisecond);

void NotesCreateNote(benchmark::State& state)
{
    Fixture& f = fixture();
    const NotesList list = firstNoteList();
    NoteItem note;
    note.listId = list.id;
    note.noteText = sentence(3);
    timePlain(
        state,
        [&] {
            // A new id each iteration, so no create repeats an existing note; undo deletes it
            // untimed.
            note.id = UuidText::make();
            return f.notes.createNote(note).has_value();
        },
        [&] { f.notes.deleteNote(note.id); });
}
BENCHMARK(NotesCreateNote)->UseManualTime()->Unit(benchmark::kMillisecond);

void NotesToggleBookmark(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUuid id = firstNoteList().notes.first().id;
    // No undo: the bookmark flips each iteration, alternating between its two states.
    timePlain(state, [&] { return f.notes.toggleBookmark(id); });
}
BENCHMARK(NotesToggleBookmark)->UseManualTime()->Unit(benchmark::kMillisecond);

// Tasks ---------------------------------------------------------------------------------------

void TasksLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAwaited(state, [&] { return f.tasks->fetchTaskListsAsync(); });
}
BENCHMARK(TasksLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksAddList(benchmark::State& state)
{
    Fixture& f = fixture();
    TaskList list{{}, QStringLiteral("New list"), {}, QDateTime::currentDateTime(), QDateTime::currentDateTime(), std::nullopt, std::nullopt};
    timeAwaited(
        state,
        [&] {
            // A new id per iteration; the list is deleted untimed afterwards, so the store keeps
            // its 20 lists.
            list.id = UuidText::make();
            return f.tasks->addTaskListAsync(list);
        },
        [&] { f.tasks->deleteTaskList(list.id); });
}
BENCHMARK(TasksAddList)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksActiveListTasks(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAwaited(state, [&] { return f.tasks->activeListTasksAsync(); });
}
BENCHMARK(TasksActiveListTasks)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksAddAtTop(benchmark::State& state)
{
    Fixture& f = fixture();
    // Assumes the task store has an active list after the fixture is built.
    const TaskList list = *f.tasks->activeList();
    // The place field is 0, the top of the list the benchmark is named for.
    TaskItem task{{}, QStringLiteral("New task"), QString(), TaskStatus::todo, false, {}, {}, list.id, 0, false};
    timeAwaited(
        state,
        [&] {
            task.id = UuidText::make();
            return f.tasks->addTaskAsync(task);
        },
        [&] { f.tasks->deleteTask(task.id); });
}
BENCHMARK(TasksAddAtTop)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksUpdate(benchmark::State& state)
{
    Fixture& f = fixture();
    // The task is copied once; flipping its status each iteration makes every update a real
    // change.
    TaskItem task = f.tasks->activeListTasks().first();
    timeAwaited(state, [&] {
        task.status = task.status == TaskStatus::done ? TaskStatus::todo : TaskStatus::done;
        return f.tasks->updateTaskAsync(task);
    });
}
BENCHMARK(TasksUpdate)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksMove(benchmark::State& state)
{
    Fixture& f = fixture();
    // Same arguments every iteration and no undo, so each run starts from the order the previous
    // one left.
    timeAwaited(state, [&] { return f.tasks->moveTasksAsync({0}, 200); });
}
BENCHMARK(TasksMove)->UseManualTime()->Unit(benchmark::kMillisecond);

void TasksToggleBookmark(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUuid id = f.tasks->activeListTasks().first().id;
    timeAwaited(state, [&] { return f.tasks->toggleBookmarkAsync(id); });
}
BENCHMARK(TasksToggleBookmark)->UseManualTime()->Unit(benchmark::kMillisecond);

// Tags ----------------------------------------------------------------------------------------

void TagsLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    timePlain(state, [&] {
        // Dropping the cache makes loadTags read the store each time.
        f.tags->invalidateCache();
        f.tags->loadTags();
        return f.tags->tags().size();
    });
}
BENCHMARK(TagsLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void TagsOfTask(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUuid id = f.tasks->activeListTasks().first().id;
    timePlain(state, [&] { return f.tags->getTagsForTask(id).size(); });
}
BENCHMARK(TagsOfTask)->UseManualTime()->Unit(benchmark::kMillisecond);

// Statistics ----------------------------------------------------------------------------------

void StatisticsUnified(benchmark::State& state)
{
    Fixture& f = fixture();
    timeAwaited(state, [&] { return f.activity.getUnifiedStatsAsync(); });
}
BENCHMARK(StatisticsUnified)->UseManualTime()->Unit(benchmark::kMillisecond);

void StatisticsDays(benchmark::State& state)
{
    Fixture& f = fixture();
    // Thirty days of daily activity.
    timePlain(state, [&] { return f.activity.getDailyActivity(30).size(); });
}
BENCHMARK(StatisticsDays)->UseManualTime()->Unit(benchmark::kMillisecond);

// Start-up ------------------------------------------------------------------------------------

// The storage manager's folder step at start over 10,000 saved recordings (one folder with its
// audio.wav each), left open by an older version (range 1) or private already (range 0), as on
// every later start: the main thread's part (the two folders), and the walk over the
// recordings on the worker until it is done.
void startTightening(benchmark::State& state, bool mainThreadOnly)
{
    // Static, so the 10,000 recordings are written once per process and shared by both start-up
    // benchmarks and both ranges.
    static QTemporaryDir data;
    static const QString recordings = data.filePath(QStringLiteral("recordings"));
    // Each recording is a folder with an empty audio.wav, as opening for writing creates the file;
    // the first failure stops the loop and returns false.
    static const bool filled = [] {
        for (int i = 0; i < kHistoryEntries; ++i) {
            const QString folder = QDir(recordings).filePath(UuidText::makeUpper());
            QDir().mkpath(folder);
            QFile audio(QDir(folder).filePath(QStringLiteral("audio.wav")));
            if (!audio.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }();
    if (!filled) {
        state.SkipWithError("could not write the recordings");
        return;
    }
    const bool leftOpen = state.range(0) == 1;
    // Gives each folder mode 0755 and its audio.wav 0644, readable by others, which is the state
    // range 1 measures.
    const auto loosen = [] {
        const QFileInfoList folders = QDir(recordings).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& folder : folders) {
            ::chmod(QFile::encodeName(folder.filePath()).constData(), 0755);
            ::chmod(QFile::encodeName(folder.filePath() + QStringLiteral("/audio.wav")).constData(), 0644);
        }
    };
    LocalStorageConfiguration configuration(recordings, data.filePath(QStringLiteral("models")));
    configuration.autoCleanup = false;
    LocalStorageManager storage(fixture().transcriptions, configuration);
    // Any walk the manager already has under way finishes before timing, so it does not land in
    // the first iteration.
    storage.recordingsTightening().waitForFinished();
    if (leftOpen)
        loosen();
    timePlain(
        state,
        [&] {
            // The main thread's part of the step; with mainThreadOnly the walk it starts goes on
            // untimed.
            storage.createDirectories();
            // Otherwise the figure runs until the worker's walk over all 10,000 recordings is
            // done.
            if (!mainThreadOnly)
                storage.recordingsTightening().waitForFinished();
            return 0;
        },
        [&] {
            // The walk must end before the next iteration, and range 1 loosens the modes again so
            // each run starts from the same open state.
            storage.recordingsTightening().waitForFinished();
            if (leftOpen)
                loosen();
        });
}

void StartMainThread(benchmark::State& state)
{
    startTightening(state, true);
}
// Twenty fixed iterations, in microseconds, for leftOpen 0 and 1.
BENCHMARK(StartMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20)->Arg(0)->Arg(1)->ArgName("leftOpen");

void StartRecordingsWalk(benchmark::State& state)
{
    startTightening(state, false);
}
// Ten fixed iterations per range, since each waits for a full walk.
BENCHMARK(StartRecordingsWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(1)->ArgName("leftOpen");

} // namespace

int main(int argc, char** argv)
{
    // Keep the user's real data folder, defaults and log out of reach. The plain event dispatcher
    // announces each wait, which the stall meter needs.
    QTemporaryDir home;
    // The temporary home holds nothing from the user, so the stores start empty.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    // Any argument Google Benchmark does not know ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture goes before the application object and the temporary home are destroyed.
    g_fixture.reset();
    return 0;
}
