#include "AppProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QByteArray readLog(const testsupport::TempFolder& home)
{
    QFile file(home.filePath(QStringLiteral("Documents/Logs/quillvoice.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Two real processes of the program with the same home: the second hands over to the first and
// ends at once, before it touches the log, the database or the settings.
TEST(SingleInstance, ASecondStartHandsOverAndEndsWithoutTouchingTheFirstOnesFiles)
{
    testsupport::TempFolder home;
    QProcess first;
    first.setProcessEnvironment(appEnvironment(home));
    first.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    first.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return readLog(home).contains("Application started"); }, 30000));
    const QByteArray logBefore = readLog(home);

    QProcess second;
    QProcessEnvironment environment = appEnvironment(home);
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    second.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The first instance was asked to come forward, and its log still holds what it wrote: the
    // second start never emptied it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return readLog(home).contains("Another start handed over to this instance"); }, 10000));
    EXPECT_TRUE(readLog(home).startsWith(logBefore));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);

    // Once the first has ended, a new start runs normally, and one that finds the lock of a
    // process that died takes it over.
    const QString log = home.filePath(QStringLiteral("Documents/Logs/quillvoice.log"));
    QFile::remove(log);
    QProcess third;
    third.setProcessEnvironment(environment);
    third.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    third.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(third.waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return readLog(home).contains("Application started"); }, 30000));
    third.kill();
    ASSERT_TRUE(third.waitForFinished(10000));

    QFile::remove(log);
    QProcess fourth;
    fourth.setProcessEnvironment(environment);
    fourth.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    fourth.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(fourth.waitForStarted(10000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return readLog(home).contains("Application started"); }, 30000));
    EXPECT_EQ(fourth.state(), QProcess::Running);
    fourth.terminate();
    ASSERT_TRUE(fourth.waitForFinished(30000));
}
