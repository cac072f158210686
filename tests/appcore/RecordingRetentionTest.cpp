#include "TestSupport.h"

#include "appcore/RecordingRetention.h"
#include "platform/UserDefaults.h"
#include "settings/UserDefaultsKeys.h"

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
    for (const qint64 stored : {qint64(0), qint64(-4)}) {
        defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), stored);
        EXPECT_EQ(RecordingRetention::cutoff(defaults, now), now.addDays(-30));
    }
    for (const qint64 stored : {qint64(7), qint64(45)}) {
        defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), stored);
        EXPECT_EQ(RecordingRetention::cutoff(defaults, now), now.addDays(-stored));
    }
    defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), false);
    EXPECT_FALSE(RecordingRetention::cutoff(defaults, now));
}

TEST(RecordingRetention, DeletesEntriesCreatedBeforeTheCutoffAndKeepsHiddenOnes)
{
    testsupport::TempFolder folder;
    const QString recordings = folder.filePath(QStringLiteral("recordings"));
    touch(QDir(recordings).filePath(QStringLiteral("old.wav")));
    touch(QDir(recordings).filePath(QStringLiteral("entry/audio.wav")));
    touch(QDir(recordings).filePath(QStringLiteral(".hidden.wav")));
    const QDateTime created = QFileInfo(QDir(recordings).filePath(QStringLiteral("old.wav"))).birthTime();
    if (!created.isValid())
        GTEST_SKIP() << "this file system keeps no creation times";

    // Created exactly at the cut-off: stays.
    const QDateTime newest = std::max({QFileInfo(QDir(recordings).filePath(QStringLiteral("old.wav"))).birthTime(),
                                       QFileInfo(QDir(recordings).filePath(QStringLiteral("entry"))).birthTime()});
    EXPECT_EQ(RecordingRetention::deleteRecordings(recordings, created), 0);
    EXPECT_TRUE(QFile::exists(QDir(recordings).filePath(QStringLiteral("old.wav"))));

    // A moment after every entry was created: files and whole sub-folders go, hidden ones stay.
    EXPECT_EQ(RecordingRetention::deleteRecordings(recordings, newest.addMSecs(1)), 2);
    EXPECT_FALSE(QFile::exists(QDir(recordings).filePath(QStringLiteral("old.wav"))));
    EXPECT_FALSE(QFile::exists(QDir(recordings).filePath(QStringLiteral("entry"))));
    EXPECT_TRUE(QFile::exists(QDir(recordings).filePath(QStringLiteral(".hidden.wav"))));

    EXPECT_EQ(RecordingRetention::deleteRecordings(folder.filePath(QStringLiteral("missing")), newest), 0);
}
