/*
 * Checks that a LogMessageHandler over an OldLoggingService sends the application's own categories
 * to the log file, from any thread, and leaves the rest out. The handler acts only while it
 * exists, so its block encloses the calls that should land. The logger is flushed before the file
 * is read, and the filter rules are reset so later tests see Qt's defaults.
 */
#include "TestSupport.h"

#include "app/LogMessageHandler.h"
#include "app/OldLoggingService.h"
#include "platform/AppLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>

#include <thread>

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

// The application's categories reach the file in its line format; Qt's own messages, switched-off
// categories and anything after the handler is gone do not.
TEST(LogMessageHandler, WritesTheApplicationCategoriesToTheFileOnly)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("quillvoice.log"));
    OldLoggingService logger(path);
    // Switches off info output for qv.muted alone, so the muted write below must be filtered
    // before it reaches the file.
    QLoggingCategory::setFilterRules(QStringLiteral("qv.muted.info=false"));
    {
        // Installed for this block only; once it is destroyed the late write after the block must
        // not appear.
        LogMessageHandler handler(logger);
        AppLog::write(lcArea(), "saveSelectedModeOverride(modeId:)", QStringLiteral("Mode override saved: A"));
        std::thread([] { AppLog::write(lcArea(), "worker()", QStringLiteral("from a thread")); }).join();
        qCWarning(lcArea).noquote() << "a warning";
        // Goes to Qt's default category rather than one of the application's, so the file must not
        // get it.
        qInfo("a console diagnostic");
        AppLog::write(lcMuted(), "muted()", QStringLiteral("switched off"));
    }
    AppLog::write(lcArea(), "late()", QStringLiteral("after the handler"));
    logger.flush();
    QLoggingCategory::setFilterRules(QString());

    const QStringList lines = linesOf(path);
    // The four lines are the logger's own start line plus the three routed messages; on failure
    // the whole file is printed.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("] [APP] [init()] LoggingService: Initialized")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [APP] [saveSelectedModeOverride(modeId:)] Mode override saved: A")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] [APP] [worker()] from a thread")));
    // Only the [APP] bracket and the text are checked; what the handler puts in the function
    // bracket for a qCWarning is left open.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("] [APP] [")) && lines[3].endsWith(QStringLiteral("] a warning")));
}
