/*
 * Tests the history page's parts over a real transcription database: which date ranges list an
 * entry near midnight and the week and month edges, how search and range narrow the view model's
 * list, how Delete All empties store and disk, the row texts, saving a copy of a recording, and
 * independent audio players. The HistoryPageTest fixture opens a LocalTranscriptionDatabase and a
 * LocalStorageManager on the environment's folder and fake clock. Each test saves its entries
 * first and only then builds a LocalTranscriptionManager and view model, which load on the worker,
 * so every check on the list waits with waitUntil.
 */
#include "AwaitTask.h"
#include "StoreEnvironment.h"

#include "history/AudioRecordingExporter.h"
#include "history/DateRange.h"
#include "history/SimpleAudioPlayerModel.h"
#include "history/TranscriptionHistoryViewModel.h"
#include "history/TranscriptionRowText.h"
#include "platform/InMemoryAudioPlayer.h"
#include "platform/UuidText.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testsupport::waitUntil;

namespace {

// Creates the parent folders first. A failed open returns only from this helper, and the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An empty array when the file cannot be opened, so a missing file matches no content other than
// empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DateRangeTest, IntervalsFollowTheLocalCalendar)
{
    // now is 15:30 local time, and startOfToday is midnight of the same day.
    const QDateTime now(QDate(2024, 3, 10), QTime(15, 30), Qt::LocalTime);
    const QDateTime startOfToday(QDate(2024, 3, 10), QTime(0, 0), Qt::LocalTime);
    struct Case {
        const char* name;
        QDateTime created;
        QList<DateRange> listedUnder;
    };
    const QList<DateRange> always{DateRange::all};
    // One entry is 500 ms before midnight and is listed under neither Today nor Yesterday; one a
    // full second before is Yesterday. Seven days back from now is still in Last 7 Days, but one
    // minute earlier is not. Thirty-one days back is outside Last 30 Days, and a future entry is
    // only in All Time.
    const QList<Case> cases{
        {"start of today", startOfToday, {DateRange::all, DateRange::today, DateRange::lastWeek, DateRange::lastMonth}},
        {"23:59:59.5 yesterday", startOfToday.addMSecs(-500), {DateRange::all, DateRange::lastWeek, DateRange::lastMonth}},
        {"23:59:59 yesterday", startOfToday.addSecs(-1), {DateRange::all, DateRange::yesterday, DateRange::lastWeek, DateRange::lastMonth}},
        {"seven days ago, earlier in the day", now.addDays(-7).addSecs(-60), {DateRange::all, DateRange::lastMonth}},
        {"seven days ago, this minute", now.addDays(-7), {DateRange::all, DateRange::lastWeek, DateRange::lastMonth}},
        {"thirty-one days ago", now.addDays(-31), {DateRange::all}},
        {"in the future", now.addSecs(60), {DateRange::all}},
    };
    for (const Case& c : cases) {
        LocalTranscription entry;
        entry.createdAt = c.created;
        QList<DateRange> listed;
        // Each range filters a one-entry list; a non-empty result means the entry is listed, and
        // listed keeps allCases order.
        for (DateRange range : DateRanges::allCases()) {
            if (!TranscriptionHistoryViewModel::applyDateRange({entry}, range, now).isEmpty())
                listed.append(range);
        }
        EXPECT_EQ(listed, c.listedUnder) << c.name;
    }
    QStringList labels;
    // The raw values are the labels the page shows.
    for (DateRange range : DateRanges::allCases())
        labels.append(DateRanges::rawValue(range));
    EXPECT_EQ(labels, (QStringList{"All Time", "Today", "Yesterday", "Last 7 Days", "Last 30 Days"}));
    EXPECT_EQ(DateRanges::fromRawValue(QStringLiteral("Yesterday")), DateRange::yesterday);
    // fromRawValue is case-sensitive: the lower-case label gives an empty optional.
    EXPECT_FALSE(DateRanges::fromRawValue(QStringLiteral("yesterday")));
}

class HistoryPageTest : public ::testing::Test {
protected:
    // Both stores work on the environment's database, and the storage keeps recordings and models
    // in folders under its folder.
    HistoryPageTest()
        : store(*env.database)
        , storage(store, LocalStorageConfiguration(env.folder.filePath(QStringLiteral("recordings")), env.folder.filePath(QStringLiteral("models"))),
                  env.time.clock())
    {
    }

    // A new entry with a fresh id, created minutesAgo minutes before the fake clock's now; it is
    // not saved until save is called.
    LocalTranscription entry(const QString& text, qint64 minutesAgo)
    {
        LocalTranscription e;
        e.id = UuidText::make();
        e.text = text;
        e.createdAt = env.time.now().addSecs(-60 * minutesAgo);
        e.updatedAt = e.createdAt;
        return e;
    }
    void save(const LocalTranscription& e) { store.saveTranscription(e); }
    // Texts of the entries the view model lists, in its order.
    QStringList visibleTexts(const TranscriptionHistoryViewModel& vm)
    {
        QStringList texts;
        for (const auto& e : vm.visibleTranscriptions())
            texts.append(e.text);
        return texts;
    }

    testsupport::StoreEnvironment env;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
};

TEST_F(HistoryPageTest, SearchAndDateRangeNarrowTheListAndDeleteAllTakesEverything)
{
    // Only the enhanced text contains "Budget", five minutes ago; the raw text does not.
    LocalTranscription enhanced = entry(QStringLiteral("raw words"), 5);
    enhanced.enhancedText = QStringLiteral("Polished Budget words");
    // Three days back (60 * 24 * 3 = 4320 minutes), matched only by its tag.
    LocalTranscription tagged = entry(QStringLiteral("plain"), 60 * 24 * 3);
    tagged.tags = {QStringLiteral("budget")};
    save(enhanced);
    save(tagged);
    save(entry(QStringLiteral("nothing to see"), 60 * 24 * 40));
    const QString audio = storage.storageConfiguration().recordingsDirectory + QStringLiteral("/import-a.ogg");
    writeFile(audio, "ogg");

    LocalTranscriptionManager manager(store, storage, env.worker, env.time.clock());
    TranscriptionHistoryViewModel vm(manager, env.time.clock());
    ASSERT_TRUE(waitUntil([&] { return vm.visibleCount() == 3 && !vm.isRefreshing(); }));
    // Newest first: 5 minutes, 3 days, then 40 days ago.
    EXPECT_EQ(visibleTexts(vm), (QStringList{"raw words", "plain", "nothing to see"}));

    // Matches in the enhanced text and in a tag list the entry, case-insensitively.
    vm.setSearchText(QStringLiteral("BUDGET"));
    ASSERT_TRUE(waitUntil([&] { return vm.visibleCount() == 2; }));
    EXPECT_EQ(visibleTexts(vm), (QStringList{"raw words", "plain"}));
    // Today keeps only the five-minute-old entry of the two found by the search.
    vm.setSelectedDateRange(DateRange::today);
    ASSERT_TRUE(waitUntil([&] { return vm.visibleCount() == 1 && !vm.isRefreshing(); }));
    EXPECT_EQ(visibleTexts(vm), QStringList{"raw words"});

    // Delete All under an active search and range deletes every entry, listed or not.
    ASSERT_FALSE(testsupport::awaitTask(vm.deleteAllTranscriptions(), 20000).error);
    ASSERT_TRUE(waitUntil([&] { return manager.transcriptions().isEmpty() && vm.visibleCount() == 0; }));
    EXPECT_TRUE(store.loadTranscriptions().isEmpty());
    // An empty history: confirming ends at once.
    EXPECT_TRUE(testsupport::awaitTask(vm.deleteAllTranscriptions()).finished);
}

TEST_F(HistoryPageTest, DeleteAllReloadsTheStoreOnceAndTakesTheRecordings)
{
    const QString recording = storage.storageConfiguration().recordingsDirectory + QStringLiteral("/import-last.ogg");
    writeFile(recording, "ogg");
    // 250 entries, i minutes old each, so entry 249 is the oldest and the only one with a
    // recording.
    for (int i = 0; i < 250; ++i) {
        LocalTranscription e = entry(QStringLiteral("entry %1").arg(i), i);
        if (i == 249)
            e.audioFileURL = recording;
        save(e);
    }
    LocalTranscriptionManager manager(store, storage, env.worker, env.time.clock());
    TranscriptionHistoryViewModel vm(manager, env.time.clock());
    ASSERT_TRUE(waitUntil([&] { return vm.visibleCount() == 250 && !manager.isLoading(); }));
    int reloads = 0;
    // Counts only the switches into loading, so each reload is counted once.
    QObject::connect(&manager, &LocalTranscriptionManager::isLoadingChanged, [&] { reloads += manager.isLoading() ? 1 : 0; });
    int listChanges = 0;
    QObject::connect(&manager, &LocalTranscriptionManager::transcriptionsChanged, [&] { ++listChanges; });

    ASSERT_FALSE(testsupport::awaitTask(vm.deleteAllTranscriptions(), 20000).error);
    EXPECT_TRUE(manager.transcriptions().isEmpty());
    EXPECT_EQ(reloads, 1);
    // The entries leave the list a batch at a time, then the one reload.
    EXPECT_EQ(listChanges, 4);
    EXPECT_TRUE(store.loadTranscriptions().isEmpty());
    // Delete All also removes the recording file from disk.
    EXPECT_FALSE(QFile::exists(recording));
    ASSERT_TRUE(waitUntil([&] { return vm.visibleCount() == 0; }));
}

TEST_F(HistoryPageTest, RowTexts)
{
    LocalTranscription e = entry(QStringLiteral("one"), 0);
    // A nullopt size leaves the size out.
    EXPECT_EQ(TranscriptionRowText::detailLine(e, std::nullopt), QStringLiteral("1 words"));
    e.text = QString();
    // 2500 bytes show as "2.5 kB"; the C locale fixes the decimal point.
    EXPECT_EQ(TranscriptionRowText::detailLine(e, 2500, QLocale::c()), QStringLiteral("0 words · 2.5 kB"));
    e.audioFileURL = env.folder.filePath(QStringLiteral("gone.wav"));
    // A missing audio file gives no size; after it is written, the size is its byte count, here
    // 1200.
    EXPECT_FALSE(TranscriptionRowText::audioFileSize(e));
    writeFile(*e.audioFileURL, QByteArray(1200, 'x'));
    EXPECT_EQ(TranscriptionRowText::audioFileSize(e), 1200);

    const QDateTime afternoon(QDate(2024, 3, 9), QTime(14, 5, 33), Qt::LocalTime);
    // The locale decides month order and 12- or 24-hour time; seconds are dropped in both.
    EXPECT_EQ(TranscriptionRowText::dateText(afternoon, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("Mar 9, 2:05 PM"));
    EXPECT_EQ(TranscriptionRowText::dateText(afternoon, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("9 März, 14:05"));
}

TEST_F(HistoryPageTest, ASavedCopyReplacesTheDestinationAndNeverTheRecording)
{
    const QString recording = env.folder.filePath(QStringLiteral("recordings/import-a.ogg"));
    writeFile(recording, "the recording");
    const QString elsewhere = env.folder.filePath(QStringLiteral("exports/copy.ogg"));
    writeFile(elsewhere, "an older file");

    auto saved = [](const QString& from, const QString& to) { return testsupport::awaitTask(AudioRecordingExporter::saveCopy(from, to)).value.value(); };
    // nullopt means success, and the older file at the destination is replaced.
    EXPECT_EQ(saved(recording, elsewhere), std::nullopt);
    EXPECT_EQ(readFile(elsewhere), QByteArray("the recording"));

    // The recording itself, also through a link, is refused and stays whole.
    const QString link = env.folder.filePath(QStringLiteral("exports/link.ogg"));
    // A symbolic link to the recording, so this destination leads back to the recording itself.
    ASSERT_TRUE(QFile::link(recording, link));
    const QString refusal = QStringLiteral("Choose a different location so the saved recording stays in History.");
    // Saving onto the recording, directly or through the link, returns the refusal and leaves its
    // content whole.
    EXPECT_EQ(saved(recording, recording), refusal);
    EXPECT_EQ(saved(recording, link), refusal);
    EXPECT_EQ(readFile(recording), QByteArray("the recording"));

    // A recording that is gone: the reason, and no hidden file left behind.
    const auto failure = saved(env.folder.filePath(QStringLiteral("recordings/gone.ogg")), env.folder.filePath(QStringLiteral("exports/new.ogg")));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("The audio recording could not be saved: ")));
    // Hidden and system files are listed too, so a leftover partial file would show up here.
    EXPECT_EQ(QDir(env.folder.filePath(QStringLiteral("exports"))).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"copy.ogg", "link.ogg"}));
}

TEST_F(HistoryPageTest, PlayersPlayPauseRestartAndFailEachOnTheirOwn)
{
    InMemoryAudioPlayerFactory players;
    const QString first = env.folder.filePath(QStringLiteral("recordings/a.ogg"));
    const QString second = env.folder.filePath(QStringLiteral("recordings/b.ogg"));
    writeFile(first, "a");
    writeFile(second, "b");
    // Each model gets its own player from the factory on its first toggle, hence two players after
    // both toggles.
    SimpleAudioPlayerModel a(first, players);
    SimpleAudioPlayerModel b(second, players);

    a.togglePlayback();
    b.togglePlayback();
    ASSERT_EQ(players.players().size(), 2);
    InMemoryAudioPlayer* playerA = players.players().at(0);
    InMemoryAudioPlayer* playerB = players.players().at(1);
    EXPECT_TRUE(a.isPlaying() && b.isPlaying());

    // The end of one recording stops only its own row, which starts again from the beginning.
    playerA->finish();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    a.togglePlayback();
    EXPECT_TRUE(a.isPlaying());
    EXPECT_EQ(playerA->calls(), (QStringList{"play", "seekToStart", "play"}));

    a.togglePlayback();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(playerA->calls().last(), QStringLiteral("pause"));

    // An empty failure message gives the generic text; a non-empty one is shown as it is.
    playerB->fail(QString());
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(b.audioError().value_or(QString()), QStringLiteral("The audio recording could not be played."));
    // The error is cleared first, so the second failure's text is the one read next.
    b.clearAudioError();
    playerB->fail(QStringLiteral("Unsupported codec"));
    EXPECT_EQ(b.audioError().value_or(QString()), QStringLiteral("Unsupported codec"));

    // A recording deleted after the row was drawn.
    QFile::remove(first);
    a.togglePlayback();
    EXPECT_EQ(a.audioError().value_or(QString()), QStringLiteral("The saved audio file is no longer available."));
    // A missing file reports its own error and creates no third player.
    EXPECT_EQ(players.players().size(), 2);
    b.togglePlayback();
    b.pauseForDisappearance();
    EXPECT_FALSE(b.isPlaying());
}

} // namespace
