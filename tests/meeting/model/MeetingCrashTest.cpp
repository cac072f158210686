#include "MeetingFixtures.h"
#include "TestSupport.h"

#include "meeting/model/MeetingLibrary.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

// A process killed with SIGKILL in the middle of saving leaves every meeting loadable: the old
// record or the new one, never a broken file.
TEST(MeetingCrashTest, KillsDuringSavesLeaveEveryMeetingLoadable)
{
    testsupport::TempFolder folder;
    const QString root = folder.filePath(QStringLiteral("meetings"));
    const QUuid id = QUuid::createUuid();
    MeetingSession expected = meetingfixtures::crashSession(id);
    MeetingLibrary(root).save(expected);

    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/meeting_save_child");
    for (int kill = 1; kill <= 20; ++kill) {
        QProcess process;
        process.start(child, {root, id.toString(QUuid::WithoutBraces)});
        ASSERT_TRUE(process.waitForStarted(10000));
        // Wait for one to four completed saves, so the kill falls at different points of a save.
        int saves = 0;
        while (saves < 1 + kill % 4) {
            ASSERT_TRUE(process.waitForReadyRead(30000)) << "the saving process stopped: " << process.readAllStandardError().toStdString();
            while (process.canReadLine()) {
                process.readLine();
                ++saves;
            }
        }
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));

        MeetingLibrary library(root);
        EXPECT_FALSE(library.errorMessage()) << "after kill " << kill << ": " << library.errorMessage()->toStdString();
        ASSERT_EQ(library.meetings().size(), 1) << "after kill " << kill;
        const MeetingSession& loaded = library.meetings()[0];
        EXPECT_TRUE(loaded.title == meetingfixtures::crashTitleA() || loaded.title == meetingfixtures::crashTitleB());
        expected.title = loaded.title;
        EXPECT_EQ(loaded, expected) << "after kill " << kill;
    }
}
