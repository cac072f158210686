/*
 * Tests how recording retention turns user settings into a deletion cut-off, and how the storage
 * manager removes old recordings at launch. cutoff yields nothing while automatic deletion is off;
 * otherwise it yields now minus the stored day count. rule wraps the same reading for the storage
 * manager. removeRecordingsBefore works on the top-level entries of a recordings folder, judged by
 * their modification times.
 */
#include "TestSupport.h"

#include "appcore/RecordingRetention.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A few bytes are enough, since only the entry's existence and modification time matter.
    file.write("RIFF");
}

} // namespace

TEST(RecordingRetention, RunsOnlyWhenSwitchedOnWithThePeriodTheSettingsPageShows)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
    EXPECT_FALSE(RecordingRetention::cutoff(defaults, now));
    defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), true);
    // A period never picked, or stored below one day, is the 30 days the page shows.
    EXPECT_EQ(RecordingRetention::cutoff(defaults, now), now.addDays(-30));
    // Zero and negative counts fall back to 30 days, the same as the unset case.
    for (const qint64 stored : {qint64(0), qint64(-4)}) {
        defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), stored);
        EXPECT_EQ(RecordingRetention::cutoff(defaults, now), now.addDays(-30));
    }
    for (const qint64 stored : {qint64(7), qint64(45)}) {
        defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), stored);
        // Valid counts are used as they are: 45 gives now minus 45 days.
        EXPECT_EQ(RecordingRetention::cutoff(defaults, now), now.addDays(-stored));
    }
    // The storage manager's rule reads the settings anew at each run.
    const LocalStorageManager::RetentionRule rule = RecordingRetention::rule(defaults);
    // The rule was made while 45 was stored. Once the switch goes off below, it returns nothing,
    // so it reads the defaults at each call rather than capturing them.
    EXPECT_EQ(rule(now), now.addDays(-45));
    defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), false);
    EXPECT_FALSE(RecordingRetention::cutoff(defaults, now));
    EXPECT_FALSE(rule(now));
}

TEST(RecordingRetention, TheLaunchCleanUpRemovesEntriesLastChangedBeforeTheCutoffAndKeepsHiddenOnes)
{
    testsupport::TempFolder folder;
    const QString recordings = folder.filePath(QStringLiteral("recordings"));
    touch(QDir(recordings).filePath(QStringLiteral("old.wav")));
    touch(QDir(recordings).filePath(QStringLiteral("entry/audio.wav")));
    touch(QDir(recordings).filePath(QStringLiteral(".hidden.wav")));
    const QDateTime changed = QFileInfo(QDir(recordings).filePath(QStringLiteral("old.wav"))).lastModified().toUTC();

    // Changed exactly at the cut-off: stays.
    const QDateTime newest = std::max({QFileInfo(QDir(recordings).filePath(QStringLiteral("old.wav"))).lastModified().toUTC(),
                                       QFileInfo(QDir(recordings).filePath(QStringLiteral("entry"))).lastModified().toUTC()});
    // Zero removals at a cut-off equal to old.wav's time shows that the comparison is strictly
    // before.
    EXPECT_EQ(LocalStorageManager::removeRecordingsBefore(recordings, changed), 0);
    EXPECT_TRUE(QFile::exists(QDir(recordings).filePath(QStringLiteral("old.wav"))));

    // A moment after every entry was changed: files and whole sub-folders go, hidden ones stay.
    EXPECT_EQ(LocalStorageManager::removeRecordingsBefore(recordings, newest.addMSecs(1)), 2);
    EXPECT_FALSE(QFile::exists(QDir(recordings).filePath(QStringLiteral("old.wav"))));
    EXPECT_FALSE(QFile::exists(QDir(recordings).filePath(QStringLiteral("entry"))));
    EXPECT_TRUE(QFile::exists(QDir(recordings).filePath(QStringLiteral(".hidden.wav"))));

    // A recordings folder that does not exist removes nothing and reports zero.
    EXPECT_EQ(LocalStorageManager::removeRecordingsBefore(folder.filePath(QStringLiteral("missing")), newest), 0);
}
