/*
 * Tests LocalTranscriptionManager. It keeps an in-memory transcription list loaded from the store
 * through a DatabaseWorker, derives a filtered and sorted view that it caches, debounces the
 * search text, and saves or deletes entries along with their audio files. ManagerFixture injects a
 * test-controlled clock and a manual one-shot timer for the search debounce, so date filters and
 * settling are driven by the test; start() builds the manager and waits for its first load.
 * HistoryFixture seeds five entries at the day and seven-day edges of kNow. Writes return a
 * QFuture<void>, and settle() waits for it and then for the reload the manager starts after it.
 */
#include "AwaitTask.h"
#include "LogCapture.h"
#include "StorageFixture.h"

#include "platform/UuidText.h"
#include "storage/DatabaseError.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalTranscriptionManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace storagetest;
using Manager = LocalTranscriptionManager;

namespace {

// A local-time clock value, so "today" in the filters starts at local midnight of this date.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0), Qt::LocalTime);

// Sets only id, text, model and the two dates; other fields keep their defaults unless a test sets
// them.
LocalTranscription makeEntry(const QString& text, const QDateTime& createdAt)
{
    LocalTranscription entry;
    entry.id = UuidText::make();
    entry.text = text;
    entry.modelUsed = QStringLiteral("Parakeet");
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    return entry;
}

struct ManagerFixture : StorageFixture {
    // The manager reads "now" through the lambda passed in start(), so assigning clock moves time
    // for the date filters.
    QDateTime clock = kNow;
    DatabaseWorker worker;
    // The search's settling passes when the test moves it on.
    ManualOneShotTimer* searchDebounce = nullptr;
    std::unique_ptr<Manager> manager;

    using StorageFixture::StorageFixture;

    void start()
    {
        // The manager owns the timer; the raw pointer lets tests advance it and stays valid only
        // while the manager lives.
        auto debounce = std::make_unique<ManualOneShotTimer>();
        searchDebounce = debounce.get();
        manager = std::make_unique<Manager>(store, *storage, worker, [this] { return clock; }, std::move(debounce));
        // Loading is already under way when the constructor returns, and start() waits until it
        // ends.
        EXPECT_TRUE(manager->isLoading());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !manager->isLoading(); }));
    }

    QStringList texts(const QList<LocalTranscription>& entries) const
    {
        QStringList result;
        for (const LocalTranscription& entry : entries)
            result.append(entry.text);
        return result;
    }

    QStringList filtered() { return texts(manager->filteredTranscriptions()); }

    // Waits for the operation and the reload it started.
    void settle(const QFuture<void>& operation)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return operation.isFinished(); }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !manager->isLoading(); }));
    }

    // Each call writes a new uniquely named .wav under outside, which the save tests show is
    // treated as temporary audio and copied into storage.
    QString temporaryRecording(const QByteArray& content = "audio")
    {
        const QString path = outside.filePath(UuidText::makeUpper() + QStringLiteral(".wav"));
        writeFile(path, content);
        return path;
    }
};

// Five entries around the day and seven-day boundaries of kNow.
struct HistoryFixture : ManagerFixture {
    // Times relative to kNow: a is one hour earlier, b is at today's local midnight and c one
    // minute before it. d is exactly lastWeekSeconds back, and e is one second older still.
    // Durations of 30, 10, 10, 5 and 60 give a tie between b and c for the sort test.
    HistoryFixture()
    {
        LocalTranscription a = makeEntry(QStringLiteral("alpha meeting at the cafe"), kNow.addSecs(-3600));
        a.isFavorite = true;
        a.duration = 30;
        LocalTranscription b = makeEntry(QStringLiteral("Beta"), QDateTime(kNow.date(), QTime(0, 0), Qt::LocalTime));
        b.source = TranscriptionSource::remote;
        b.enhancedText = QString(); // present but empty
        b.duration = 10;
        LocalTranscription c = makeEntry(QStringLiteral("gamma"), QDateTime(kNow.date().addDays(-1), QTime(23, 59), Qt::LocalTime));
        c.audioFileURL = QStringLiteral("/srv/quillvoice-absent/recording.wav"); // not on disk
        c.duration = 10;
        // d on the seven-day boundary still counts as last week, while e just past it does not
        // (the lastWeek case lists a, b, c, d).
        LocalTranscription d = makeEntry(QStringLiteral("delta"), kNow.addSecs(-Manager::lastWeekSeconds));
        d.tags = {QStringLiteral("Project")};
        d.duration = 5;
        LocalTranscription e = makeEntry(QStringLiteral("epsilon"), kNow.addSecs(-Manager::lastWeekSeconds - 1));
        e.source = TranscriptionSource::remote;
        e.enhancedText = QStringLiteral("Polished DELTA");
        e.duration = 60;
        for (const LocalTranscription& entry : {a, b, c, d, e})
            store.saveTranscription(entry);
        start();
    }
};

} // namespace

TEST(LocalTranscriptionManager, FiltersBySearchSourceAndQuickFilter)
{
    HistoryFixture fixture;
    struct Case {
        const char* search;
        Manager::SourceFilter source;
        Manager::FilterOption filter;
        QStringList expected;
    };
    const QString a = QStringLiteral("alpha meeting at the cafe"), b = QStringLiteral("Beta"), c = QStringLiteral("gamma"),
                  d = QStringLiteral("delta"), e = QStringLiteral("epsilon");
    using S = Manager::SourceFilter;
    using F = Manager::FilterOption;
    // The enhanced filter includes b, whose enhanced text is present but empty, and withAudio
    // includes c although its file does not exist. Search matches tags and enhanced text, ignores
    // case but not accents ("café" finds nothing), and " " matches texts with a space. In the last
    // case "ta" matches Beta, and e's "Polished DELTA" also contains it, but e falls outside last
    // week, leaving only b.
    const Case cases[] = {
        {"", S::all, F::all, {a, b, c, d, e}},
        {"", S::all, F::favorites, {a}},
        {"", S::all, F::enhanced, {b, e}},
        {"", S::all, F::withAudio, {c}},
        {"", S::all, F::today, {a, b}},
        {"", S::all, F::lastWeek, {a, b, c, d}},
        {"", S::local, F::all, {a, c, d}},
        {"", S::remote, F::all, {b, e}},
        {"delta", S::all, F::all, {d, e}},
        {"PROJECT", S::all, F::all, {d}},
        {"CAFE", S::all, F::all, {a}},
        {"café", S::all, F::all, {}},
        {" ", S::all, F::all, {a, e}},
        {"ta", S::remote, F::lastWeek, {b}},
    };
    // Each case sets all three options because the manager keeps them between cases. The search is
    // read at once even though its debounce has not run out.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.search) + " / " + Manager::rawValue(testCase.source).toStdString() + " / "
                     + Manager::rawValue(testCase.filter).toStdString());
        fixture.manager->setSearchText(QString::fromUtf8(testCase.search));
        fixture.manager->setSourceFilter(testCase.source);
        fixture.manager->setFilterOption(testCase.filter);
        EXPECT_EQ(fixture.filtered(), testCase.expected);
    }
}

TEST(LocalTranscriptionManager, SortsStably)
{
    HistoryFixture fixture;
    const QString a = QStringLiteral("alpha meeting at the cafe"), b = QStringLiteral("Beta"), c = QStringLiteral("gamma"),
                  d = QStringLiteral("delta"), e = QStringLiteral("epsilon");
    // Date descending puts a first because it is the newest. By duration, e (60) comes before a
    // (30), then b and c (10 each), then d (5).
    const std::pair<Manager::SortOption, QStringList> cases[] = {
        {Manager::SortOption::dateDescending, {a, b, c, d, e}},
        {Manager::SortOption::dateAscending, {e, d, c, b, a}},
        {Manager::SortOption::duration, {e, a, b, c, d}}, // b and c last as long: they keep their order
        {Manager::SortOption::alphabetical, {a, b, d, e, c}}, // "alpha" before "Beta": case is ignored
    };
    for (const auto& [option, expected] : cases) {
        SCOPED_TRACE(Manager::rawValue(option).toStdString());
        fixture.manager->setSortOption(option);
        // The screens' form, off the main thread, gives the same list and leaves it in the cache.
        const auto derived = testsupport::awaitTask(fixture.manager->filteredTranscriptionsAsync());
        // Reads the list the async form produced. value() throws if the task produced no list.
        EXPECT_EQ(fixture.texts(derived.value.value()), expected);
        EXPECT_EQ(fixture.filtered(), expected);
    }
}

TEST(LocalTranscriptionManager, CachesOnlyNonEmptyResults)
{
    HistoryFixture fixture;
    // The first read with this key computes the two entries from today and stores them.
    fixture.manager->setFilterOption(Manager::FilterOption::today);
    const QStringList today{QStringLiteral("alpha meeting at the cafe"), QStringLiteral("Beta")};
    EXPECT_EQ(fixture.filtered(), today);

    // Under the same key the earlier list is served, even though "today" has moved on.
    fixture.clock = kNow.addDays(10);
    EXPECT_EQ(fixture.filtered(), today);

    // An empty result is computed again on every read.
    fixture.manager->invalidateFilterCache();
    // Ten days on, "today" holds nothing. The empty list is not cached, so going back to kNow
    // below gives the two entries again without another invalidation.
    EXPECT_TRUE(fixture.filtered().isEmpty());
    fixture.clock = kNow;
    EXPECT_EQ(fixture.filtered(), today);
}

// A screen may ask for the list and be closed, with the manager, before the worker answers: the
// answer still reaches the one who asked and touches nothing of the manager.
TEST(LocalTranscriptionManager, AnAnswerAfterTheManagerIsGoneTouchesNothingOfIt)
{
    HistoryFixture fixture;
    // startTask keeps the outcome apart from the manager, so it can still be checked after the
    // manager is destroyed.
    const auto outcome = testsupport::startTask(fixture.manager->filteredTranscriptionsAsync());
    fixture.manager.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished; }));
    ASSERT_TRUE(outcome->value.has_value());
    // With the default options the answer is the full list of five.
    EXPECT_EQ(outcome->value->size(), 5);
}

TEST(LocalTranscriptionManager, AnnouncesOptionsAtOnceAndTheSearchOnceSettled)
{
    HistoryFixture fixture;
    QSignalSpy changes(fixture.manager.get(), &Manager::filteredTranscriptionsChanged);
    // Each keystroke within the settling time starts it again.
    using std::chrono::milliseconds;
    // Each keystroke comes one millisecond before the period would end and restarts it. No signal
    // fires, although more than one whole period passes in total.
    for (const char* text : {"a", "al", "alp"}) {
        fixture.manager->setSearchText(QString::fromUtf8(text));
        fixture.searchDebounce->advance(milliseconds(Manager::searchDebounceMilliseconds - 1));
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fixture.filtered(), QStringList{QStringLiteral("alpha meeting at the cafe")}) << "the search applies on the next read";
    // The last millisecond completes a full period since the final keystroke, and exactly one
    // change is announced.
    fixture.searchDebounce->advance(milliseconds(1));
    EXPECT_EQ(changes.count(), 1);

    // Changing an option is announced at once, with no debounce.
    fixture.manager->setSortOption(Manager::SortOption::duration);
    EXPECT_EQ(changes.count(), 2);
}

TEST(LocalTranscriptionManager, SavesCopyingTemporaryAudioIntoStorage)
{
    ManagerFixture fixture;
    fixture.start();
    LocalTranscription entry = makeEntry(QStringLiteral("hello"), kNow);
    entry.audioFileURL = fixture.temporaryRecording("wave");

    // Counts loading changes from this point, so only the reload after this save is counted.
    QSignalSpy loading(fixture.manager.get(), &Manager::isLoadingChanged);
    const QFuture<void> saved = fixture.manager->saveTranscription(entry);
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.isFinished(); }));
    // Copied audio goes into a folder named after the entry's id in upper case, under the
    // recordings folder, as audio.wav.
    const QString stored = QDir(fixture.recordings()).filePath(UuidText::upper(entry.id) + QStringLiteral("/audio.wav"));
    ASSERT_EQ(fixture.manager->transcriptions().size(), 1);
    // Once the save's future is done, the list already holds the entry with its new storage path,
    // before the reload settles.
    EXPECT_EQ(fixture.manager->transcriptions().first().audioFileURL, stored);
    EXPECT_EQ(readFile(stored), "wave");
    fixture.settle(saved);
    // The two changes are the reload going to loading and back.
    EXPECT_EQ(loading.count(), 2) << "a reload follows every save";
    EXPECT_EQ(fixture.store.loadTranscriptions().first().audioFileURL, stored);

    // Saving the entry again, now that its audio lies in storage (which itself sits in the
    // temporary folder here), keeps the recording.
    LocalTranscription again = fixture.manager->transcriptions().first();
    again.text = QStringLiteral("hello again");
    fixture.settle(fixture.manager->saveTranscription(again));
    EXPECT_EQ(readFile(stored), "wave");
    EXPECT_EQ(fixture.store.loadTranscriptions().first().audioFileURL, stored);
}

TEST(LocalTranscriptionManager, KeepsAudioOutsideTheTemporaryFolderAndWhenSavingIsOff)
{
    ManagerFixture fixture;
    fixture.start();
    LocalTranscription elsewhere = makeEntry(QStringLiteral("elsewhere"), kNow);
    elsewhere.audioFileURL = QStringLiteral("/srv/quillvoice-absent/recording.wav");
    // Audio outside the temporary folder keeps its path, and no recordings folder is created for
    // the entry.
    fixture.settle(fixture.manager->saveTranscription(elsewhere));
    EXPECT_EQ(fixture.store.loadTranscriptions().first().audioFileURL, elsewhere.audioFileURL);
    EXPECT_FALSE(QFileInfo::exists(QDir(fixture.recordings()).filePath(UuidText::upper(elsewhere.id))));

    // With audio saving off, a temporary recording keeps its original path and the save completes
    // without throwing.
    ManagerFixture disabled(/*saveAudioFiles*/ false);
    disabled.start();
    LocalTranscription dictation = makeEntry(QStringLiteral("dictation"), kNow);
    dictation.audioFileURL = disabled.temporaryRecording();
    const QFuture<void> saved = disabled.manager->saveTranscription(dictation);
    disabled.settle(saved);
    EXPECT_NO_THROW(QFuture<void>(saved).waitForFinished());
    EXPECT_EQ(disabled.store.loadTranscriptions().first().audioFileURL, dictation.audioFileURL);
}

TEST(LocalTranscriptionManager, ReplacesASavedEntryInPlace)
{
    HistoryFixture fixture;
    QList<QList<LocalTranscription>> states;
    // Records the list at each change, so the in-place update and the reloaded order can be
    // checked separately.
    QObject::connect(fixture.manager.get(), &Manager::transcriptionsChanged, [&] { states.append(fixture.manager->transcriptions()); });
    // Index 1 is Beta in the default newest-first order.
    LocalTranscription changed = fixture.manager->transcriptions().at(1);
    changed.text = QStringLiteral("Beta, corrected");
    changed.createdAt = kNow.addDays(-30); // the reload will move it down
    fixture.settle(fixture.manager->saveTranscription(changed));

    ASSERT_EQ(states.size(), 2) << "the saved entry, then the reload";
    ASSERT_EQ(states.first().size(), 5);
    // The first change keeps the edited entry at its old index although its date is now older.
    EXPECT_EQ(states.first().at(1), changed);
    ASSERT_EQ(states.last().size(), 5);
    // After the reload, the date 30 days back makes it the oldest, so it moves to the end.
    EXPECT_EQ(states.last().last(), changed);
}

TEST(LocalTranscriptionManager, AFailedWriteChangesNothing)
{
    HistoryFixture fixture;
    // The trigger aborts every insert, so the manager's save fails inside the database.
    ASSERT_TRUE(fixture.database.execute(QStringLiteral(
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON local_transcriptions BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    const QList<LocalTranscription> before = fixture.manager->transcriptions();
    QSignalSpy loading(fixture.manager.get(), &Manager::isLoadingChanged);

    QFuture<void> saved = fixture.manager->saveTranscription(makeEntry(QStringLiteral("new"), kNow));
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.isFinished(); }));
    // waitForFinished rethrows the DatabaseError raised by the save.
    try {
        saved.waitForFinished();
        FAIL() << "the save should fail";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::insertFailed);
    }
    // Runs queued events so any late change to the list or loading state would show before the
    // checks.
    testsupport::processEvents();
    EXPECT_EQ(fixture.manager->transcriptions(), before);
    // A failed save starts no reload.
    EXPECT_EQ(loading.count(), 0);
}

TEST(LocalTranscriptionManager, AFailedLoadReachesTheLogWithItsCaseAndSQLitesWords)
{
    HistoryFixture fixture;
    // With the table gone, the load's statement cannot be prepared.
    ASSERT_TRUE(fixture.database.execute(QStringLiteral("DROP TABLE local_transcriptions;")));
    testsupport::LogCapture log;
    const QFuture<void> load = fixture.manager->loadTranscriptions();
    ASSERT_TRUE(testsupport::waitUntil([&] { return load.isFinished(); }));
    const QString lines = log.lines().join(QLatin1Char('\n'));
    // The log line names the error kind and then SQLite's own message.
    EXPECT_TRUE(lines.contains(
        QStringLiteral("LocalTranscriptionManager: Error loading transcriptions: prepareFailed: no such table: local_transcriptions")))
        << lines.toStdString();
}

TEST(LocalTranscriptionManager, DeletesTheRowTheAudioAndTheEntry)
{
    ManagerFixture fixture;
    fixture.start();
    LocalTranscription entry = makeEntry(QStringLiteral("to delete"), kNow);
    entry.audioFileURL = fixture.temporaryRecording();
    fixture.settle(fixture.manager->saveTranscription(entry));
    const LocalTranscription saved = fixture.manager->transcriptions().first();
    // The folder holding the copied audio, which a successful delete should remove.
    const QString folder = QFileInfo(*saved.audioFileURL).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(folder));

    // A refused delete leaves everything in place.
    ASSERT_TRUE(fixture.database.execute(QStringLiteral(
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON local_transcriptions BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    // The trigger makes the row delete fail. The future throws, and the audio folder and the list
    // entry both stay.
    QFuture<void> refused = fixture.manager->deleteTranscription(saved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused.isFinished(); }));
    EXPECT_THROW(refused.waitForFinished(), DatabaseError);
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(fixture.manager->transcriptions().size(), 1);
    ASSERT_TRUE(fixture.database.execute(QStringLiteral("DROP TRIGGER refuse_delete;")));

    // With the trigger dropped, the row, the list entry and the audio folder are all removed.
    fixture.settle(fixture.manager->deleteTranscription(saved));
    EXPECT_TRUE(fixture.manager->transcriptions().isEmpty());
    EXPECT_TRUE(fixture.store.loadTranscriptions().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    // An entry the list does not hold still loses its row, and the list is reloaded.
    LocalTranscription unseen = makeEntry(QStringLiteral("unseen"), kNow);
    fixture.store.saveTranscription(unseen);
    QSignalSpy loading(fixture.manager.get(), &Manager::isLoadingChanged);
    fixture.settle(fixture.manager->deleteTranscription(unseen));
    EXPECT_TRUE(fixture.store.loadTranscriptions().isEmpty());
    // The two loading changes come from the reload that follows the delete.
    EXPECT_EQ(loading.count(), 2);

    // Audio stored outside the recordings folder stays on disk; the row still goes.
    LocalTranscription foreign = makeEntry(QStringLiteral("foreign"), kNow);
    // A file under outside, not inside the recordings folder; the delete removes the row but
    // leaves the file as it was.
    foreign.audioFileURL = fixture.outside.filePath(QStringLiteral("thesis.docx"));
    writeFile(*foreign.audioFileURL, "thesis");
    fixture.store.saveTranscription(foreign);
    fixture.settle(fixture.manager->deleteTranscription(foreign));
    EXPECT_TRUE(fixture.store.loadTranscriptions().isEmpty());
    EXPECT_EQ(readFile(*foreign.audioFileURL), "thesis");
}

TEST(LocalTranscriptionManager, AFailedLoadKeepsTheList)
{
    HistoryFixture fixture;
    const QList<LocalTranscription> before = fixture.manager->transcriptions();
    ASSERT_TRUE(fixture.database.execute(QStringLiteral("DROP TABLE local_transcriptions;")));
    // The load fails because the table is gone. The list keeps its earlier contents, and loading
    // is back to false afterwards.
    const QFuture<void> load = fixture.manager->loadTranscriptions();
    ASSERT_TRUE(testsupport::waitUntil([&] { return load.isFinished(); }));
    EXPECT_EQ(fixture.manager->transcriptions(), before);
    EXPECT_FALSE(fixture.manager->isLoading());
}
