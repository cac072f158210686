/*
 * Checks OldLoggingService's file format and behaviour, followed by a LogMessageHandler test run
 * against it. Each logger starts by writing an init line that carries the log path and replaces
 * any earlier run's file. Each log call adds one [timestamp] [category] [function] message line,
 * and a newline inside a message is written as is. Lines from several threads stay whole, and once
 * the file is deleted later lines do not bring it back. Every test flushes before reading the
 * file.
 */
#include "TestSupport.h"

#include "app/LogMessageHandler.h"
#include "app/OldLoggingService.h"
#include "platform/AppLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <thread>
#include <vector>

using testsupport::TempFolder;

namespace {

Q_LOGGING_CATEGORY(lcArea, "qv.area")
Q_LOGGING_CATEGORY(lcMuted, "qv.muted")

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(OldLoggingService, WritesOneBracketedLinePerCallAndStartsFreshEachRun)
{
    TempFolder folder;
    // The path lies in a subfolder the test never creates, so the logger has to make it to write
    // there.
    const QString path = folder.filePath(QStringLiteral("Logs/quillvoice.log"));
    {
        OldLoggingService logger(path);
        logger.log(QStringLiteral("from the first run"), QStringLiteral("APP"), QStringLiteral("first()"));
        logger.flush();
    }
    // A second logger on the same path: the first run's line must be gone, so all four lines below
    // come from this run.
    OldLoggingService logger(path);
    logger.log(QStringLiteral("Mode override cleared"), QStringLiteral("APP"), QStringLiteral("clearSelectedModeOverride()"));
    logger.log(QStringLiteral("two\nlines"), QString(), QString());
    logger.flush();

    const QStringList lines = linesOf(path);
    // The init line, the cleared line and the two-line message, which counts as two because its
    // newline is written unchanged.
    ASSERT_EQ(lines.size(), 4);
    // A millisecond timestamp, then the fixed init text; the captured path must equal the one the
    // logger was given.
    const QRegularExpression format(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[APP\] \[init\(\)\] LoggingService: Initialized - Log file location: (.+)$)"));
    const auto match = format.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(match.captured(1), path);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [APP] [clearSelectedModeOverride()] Mode override cleared")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] [] [] two"))); // empty category and function, message kept as is
    // The second half of the message starts its own line with no prefix at all.
    EXPECT_EQ(lines[3], QStringLiteral("lines"));
}

TEST(OldLoggingService, LinesFromManyThreadsStayWholeAndDeletedFileStaysGone)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("quillvoice.log"));
    OldLoggingService logger(path);
    std::vector<std::thread> threads;
    // Four threads of 50 lines give 200 lines, and the init line makes 201.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&logger, t] {
            for (int n = 0; n < 50; ++n)
                logger.log(QStringLiteral("thread %1 line %2 %3").arg(t).arg(n).arg(QString(40, QLatin1Char('x'))), QStringLiteral("APP"), QStringLiteral("worker()"));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    logger.flush();
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 201);
    // Lines interleaved mid-line would break this pattern; the loop starts after the init line,
    // which has another form.
    const QRegularExpression whole(QStringLiteral(R"(^\[[^\]]+\] \[APP\] \[worker\(\)\] thread \d line \d+ x{40}$)"));
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(whole.match(lines[i]).hasMatch()) << lines[i].toStdString();

    // The file is deleted while the logger is still open: the next line goes nowhere and the file
    // must not reappear.
    QFile::remove(path);
    logger.log(QStringLiteral("dropped"));
    logger.flush();
    EXPECT_FALSE(QFile::exists(path));
}

// The application's categories reach the file in its line format; Qt's own messages, switched-off
// categories and anything after the handler is gone do not.
TEST(LogMessageHandler, WritesTheApplicationCategoriesToTheFileOnly)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("quillvoice.log"));
    OldLoggingService logger(path);
    // Only info output of qv.muted is switched off, so the muted write below must not reach the
    // file.
    QLoggingCategory::setFilterRules(QStringLiteral("qv.muted.info=false"));
    {
        // The handler routes messages only within this block; the late write after it must be
        // absent.
        LogMessageHandler handler(logger);
        AppLog::write(lcArea(), "saveSelectedModeOverride(modeId:)", QStringLiteral("Mode override saved: A"));
        std::thread([] { AppLog::write(lcArea(), "worker()", QStringLiteral("from a thread")); }).join();
        qCWarning(lcArea).noquote() << "a warning";
        // Goes to Qt's default category, not one of the application's, so it stays out of the
        // file.
        qInfo("a console diagnostic");
        AppLog::write(lcMuted(), "muted()", QStringLiteral("switched off"));
    }
    AppLog::write(lcArea(), "late()", QStringLiteral("after the handler"));
    logger.flush();
    QLoggingCategory::setFilterRules(QString());

    const QStringList lines = linesOf(path);
    // The logger's start line plus the three routed messages; on failure the file's contents are
    // printed.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("] [APP] [init()] LoggingService: Initialized")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [APP] [saveSelectedModeOverride(modeId:)] Mode override saved: A")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] [APP] [worker()] from a thread")));
    // Only the [APP] bracket and the text of the warning are checked, not its function bracket.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("] [APP] [")) && lines[3].endsWith(QStringLiteral("] a warning")));
}
