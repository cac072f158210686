/*
 * Tests the statistics screen's view model against a shared fixture. The tests cover its static
 * text formatters, loading on appearance, and which posted notification names make it re-read
 * which figures. They also cover reset, notes and tasks backups written to files and restored from
 * them, error reporting for unreadable or unwritable files, and the navigation links. Steps that
 * make the model read again are passed to the fixture's settle before the checks.
 */
#include "StatisticsFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::waitUntil;

namespace {

TEST(ActivityTexts, TimeWordsAndCompletionRate)
{
    const struct {
        qint64 seconds;
        const char* text;
    } times[] = {{0, "00h 00m 00s"}, {59, "00h 00m 59s"}, {3725, "01h 02m 05s"}, {360000, "100h 00m 00s"}};
    // The hour field widens past two digits: 360000 s is 100 h and prints as "100h". 3725 s splits
    // into 1 h, 2 m and 5 s.
    for (const auto& c : times)
        EXPECT_EQ(ActivityViewModel::timeText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // There is no digit grouping: 1234567 prints as it is.
    EXPECT_EQ(ActivityViewModel::wordCountText(1234567), QStringLiteral("1234567 words"));

    const struct {
        qint64 created, completed;
        const char* text;
    } rates[] = {{0, 0, "Task completion rate: 0%"},   {0, 4, "Task completion rate: 0%"},   {3, 1, "Task completion rate: 33%"},
                 {3, 2, "Task completion rate: 66%"},  {5, 5, "Task completion rate: 100%"}, {100, 29, "Task completion rate: 29%"},
                 {2, 3, "Task completion rate: 150%"}};
    // The rate is completed over created, truncated toward zero: 2 of 3 gives 66%, not 67%. No
    // tasks created gives 0% instead of a division by zero, and more completed than created is not
    // capped (3 of 2 gives 150%).
    for (const auto& c : rates)
        EXPECT_EQ(ActivityViewModel::completionRateText(c.created, c.completed), QString::fromLatin1(c.text))
            << c.created << "/" << c.completed;
}

TEST_F(StatisticsFixture, LoadsOnAppearanceAndRereadsWhatEachNotificationNames)
{
    auto model = makeModel();
    // Before loadData the model holds nothing yet, and its texts show zero values.
    EXPECT_FALSE(model->isDataLoaded());
    EXPECT_EQ(model->wordCountText(), QStringLiteral("0 words"));
    EXPECT_EQ(model->timeText(), QStringLiteral("00h 00m 00s"));

    dictate(words(120), 30.0);
    // Moving the clock back three days puts the second dictation on an earlier day, so the chart
    // gets two rows. The last row is the newest day, the one with 120 words.
    env.time.advance(-3 * 24 * 3600 * 1000LL);
    dictate(words(40), 10.0);
    settle(*model, [&] { model->loadData(); });
    EXPECT_TRUE(model->isDataLoaded());
    EXPECT_EQ(profileRefreshes, 1);
    // Each dictation once: 160 words, and two days for the chart.
    EXPECT_EQ(model->wordCountText(), QStringLiteral("160 words"));
    ASSERT_EQ(model->dailyActivityData().size(), 2);
    EXPECT_EQ(model->dailyActivityData().constLast().wordCount, 120);

    // "DailyActivityUpdated" re-reads the days only: a changed word count stays unseen...
    ActivityStats raw = activity->getStats();
    raw.wordCount = 5000;
    // Changing the stored count directly makes no re-read on its own; the posts below show which
    // names make the model pick it up.
    activity->updateStats(raw);
    settle(*model, [&] { env.notifications.post(QStringLiteral("DailyActivityUpdated")); });
    EXPECT_EQ(model->stats().wordCount, 160);
    // ...until one of the figures' notifications arrives.
    for (const char* name : {"PromptUsed", "AICreditsUsedUpdated", "TasksStatsUpdated", "UserProfileUpdated", "TranscriptionHistoryUpdated"}) {
        // Each name gets a count one higher than the last, so a pass proves that this very name
        // caused the re-read, not an earlier one.
        raw.wordCount += 1;
        activity->updateStats(raw);
        settle(*model, [&] { env.notifications.post(QString::fromLatin1(name)); });
        EXPECT_EQ(model->stats().wordCount, raw.wordCount) << name;
    }
}

TEST_F(StatisticsFixture, ResetEmptiesFiguresHistoryRecordingsAndDays)
{
    // With true, the dictation also leaves a recording file and returns its path; the reset must
    // delete that file.
    const QString recording = dictate(words(90), 20.0, true);
    ASSERT_TRUE(QFile::exists(recording));
    auto model = makeModel();
    settle(*model, [&] { model->loadData(); });
    ASSERT_EQ(model->stats().wordCount, 90);
    env.postedNames();
    // Reading and then clearing the names so far leaves only the reset's notifications for the
    // check at the end.
    env.posted.clear();

    settle(*model, [&] { model->performReset(); });
    EXPECT_FALSE(model->isResetting());
    EXPECT_EQ(model->wordCountText(), QStringLiteral("0 words"));
    EXPECT_EQ(model->timeText(), QStringLiteral("00h 00m 00s"));
    // The days may still be non-empty when settle returns, so this polls until they empty instead
    // of checking at once.
    ASSERT_TRUE(waitUntil([&] { return model->dailyActivityData().isEmpty(); }));
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM local_transcriptions"), 0);
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_EQ(historyEmptied, 1);
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("UserProfileUpdated")));
}

TEST_F(StatisticsFixture, BackupsRoundTripAndRefreshTheCards)
{
    fillNotesAndTasks();
    auto model = makeModel();
    settle(*model, [&] { model->loadData(); });
    EXPECT_EQ(model->notesValueText(), QStringLiteral("projects 2, notes 3"));
    EXPECT_EQ(model->tasksValueText(), QStringLiteral("lists 1, tasks 3"));
    EXPECT_EQ(model->tasksSummaryText(), QStringLiteral("Task completion rate: 33%"));
    // The shapes are taken before any backup, so each restore can be compared with them.
    const QString notesBefore = notesShape(), tasksBefore = tasksShape();

    for (const auto kind : {ActivityViewModel::Backup::notes, ActivityViewModel::Backup::tasks}) {
        // Each kind goes to the file name the model proposes, inside the test folder, so the
        // restore below finds it there.
        const QString path = env.folder.filePath(ActivityViewModel::fileName(kind));
        const auto data = model->backupData(kind);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(model->writeBackup(kind, path, *data));
        // An existing file is replaced whole.
        ASSERT_TRUE(model->writeBackup(kind, path, *data));
    }
    // Changing the data after the backup makes the restore visible: the note count goes from 3 to
    // 4, and the restore must bring it back to 3.
    changeNotesAndTasks();
    settle(*model, [&] { model->reloadStats(); });
    EXPECT_EQ(model->notesValueText(), QStringLiteral("projects 2, notes 4"));

    env.postedNames();
    // Clearing first leaves only the restores' notifications for the checks below; the model
    // re-reads its figures on both names checked there.
    env.posted.clear();
    for (const auto kind : {ActivityViewModel::Backup::notes, ActivityViewModel::Backup::tasks})
        settle(*model, [&] { ASSERT_TRUE(model->restoreBackup(kind, env.folder.filePath(ActivityViewModel::fileName(kind)))); });
    EXPECT_EQ(notesShape(), notesBefore);
    EXPECT_EQ(tasksShape(), tasksBefore);
    EXPECT_EQ(model->notesValueText(), QStringLiteral("projects 2, notes 3"));
    EXPECT_EQ(model->tasksValueText(), QStringLiteral("lists 1, tasks 3"));
    // The tasks backup keeps titles and descriptions only: restored tasks start undone.
    EXPECT_EQ(model->tasksSummaryText(), QStringLiteral("Task completion rate: 0%"));
    const QStringList posted = env.postedNames();
    EXPECT_TRUE(posted.contains(QStringLiteral("PromptUsed")));
    EXPECT_TRUE(posted.contains(QStringLiteral("TasksStatsUpdated")));
    // After successful restores, no import or export error remains set.
    EXPECT_FALSE(model->importExportError().has_value());
}

TEST_F(StatisticsFixture, DamagedOrUnreadableFilesSayWhyAndLoseNothing)
{
    fillNotesAndTasks();
    auto model = makeModel();
    const QString notesBefore = notesShape(), tasksBefore = tasksShape();

    const QString notBackup = env.folder.filePath(QStringLiteral("settings.json"));
    writeFile(notBackup, R"({"theme": "dark"})");
    const QString truncated = env.folder.filePath(QStringLiteral("cut.json"));
    writeFile(truncated, R"([{"listName": "Home", "title": "pa)");
    const QString fifo = env.folder.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // There are five unusable sources. One is valid JSON of another shape and one is JSON cut off
    // mid-string. /dev/zero is an endless stream of zero bytes. The FIFO has no writer, which
    // would block a plain open for reading. The last is a path that does not exist.
    const QString files[] = {notBackup, truncated, QStringLiteral("/dev/zero"), fifo, env.folder.filePath(QStringLiteral("missing.json"))};
    for (const auto kind : {ActivityViewModel::Backup::notes, ActivityViewModel::Backup::tasks}) {
        const QString message = kind == ActivityViewModel::Backup::notes ? QStringLiteral("Failed to import notes.")
                                                                         : QStringLiteral("Failed to import tasks.");
        for (const QString& file : files) {
            int alerts = 0;
            // Connecting before each file and disconnecting after counts that file's alerts alone:
            // every failed restore must raise exactly one.
            const auto connection = QObject::connect(model.get(), &ActivityViewModel::errorRaised, [&] { ++alerts; });
            EXPECT_FALSE(model->restoreBackup(kind, file)) << file.toStdString();
            QObject::disconnect(connection);
            EXPECT_EQ(alerts, 1) << file.toStdString();
            // The message names only the kind; the detail, which must not be empty, carries the
            // reason.
            EXPECT_EQ(model->importExportError().value_or(QString()), message) << file.toStdString();
            EXPECT_FALSE(model->importExportErrorDetail().isEmpty()) << file.toStdString();
        }
    }
    // No failed restore may change the stored notes or tasks.
    EXPECT_EQ(notesShape(), notesBefore);
    EXPECT_EQ(tasksShape(), tasksBefore);

    // A place that cannot take the file (a read-only folder; a file where the folder should be,
    // which holds even for a user whom permissions do not stop): the export says so, no file
    // appears and an older backup stays whole.
    const QString locked = env.folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    writeFile(locked + QStringLiteral("/quillvoice_tasks.json"), "[]");
    // Mode 0500 lets the owner read and enter the folder but not create or replace files in it, so
    // the older "[]" backup inside must survive.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    const auto data = model->backupData(ActivityViewModel::Backup::tasks);
    ASSERT_TRUE(data.has_value());
    // The first target puts the file under settings.json, a regular file, so no folder can be made
    // to hold it.
    const QString targets[] = {notBackup + QStringLiteral("/quillvoice_tasks.json"), locked + QStringLiteral("/quillvoice_tasks.json")};
    for (const QString& target : targets) {
        // Root ignores the folder's permission bits, so the locked target is skipped for root; the
        // other target still fails for root too.
        if (target.startsWith(locked) && ::geteuid() == 0)
            continue;
        EXPECT_FALSE(model->writeBackup(ActivityViewModel::Backup::tasks, target, *data)) << target.toStdString();
        EXPECT_EQ(model->importExportError().value_or(QString()), QStringLiteral("Failed to export tasks.")) << target.toStdString();
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    QFile older(locked + QStringLiteral("/quillvoice_tasks.json"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("[]"));
    // The failed export must not have turned the settings file into a folder.
    EXPECT_FALSE(QFileInfo(notBackup).isDir());
}

TEST_F(StatisticsFixture, ManageLinksPostTheirPageAndWriteNoKey)
{
    auto model = makeModel();
    QList<QVariant> objects;
    // Each NavigateToTab post carries the target tab as its object, which is collected here in
    // posting order.
    env.notifications.addObserver(QStringLiteral("NavigateToTab"), nullptr, [&](const Notification& n) { objects.append(n.object); });
    model->navigateToTab(SidebarTab::notesV4);
    model->navigateToTab(SidebarTab::tasks);
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].value<SidebarTab>(), SidebarTab::notesV4);
    EXPECT_EQ(objects[1].value<SidebarTab>(), SidebarTab::tasks);
    // Navigating to a tab writes no pending settings tab into the defaults.
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("pendingSettingsTab")));
}

} // namespace
