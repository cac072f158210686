/*
 * Checks the service that turns starting at login on and off through a desktop entry file in a
 * given autostart folder. Each test builds its own temporary folder, so entries never carry over
 * between tests. The writeEntry helper plants hand-written entries, and the logged helper searches
 * captured log lines. The tests cover the file that gets written and the signal count, failures
 * that must leave the state unchanged and be logged, entries another desktop tool has switched
 * off, and how the start command is quoted.
 */
#include "LogCapture.h"
#include "TestSupport.h"

#include "appcore/LaunchAtLoginService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

void writeEntry(const QString& path, const QByteArray& text)
{
    // Creates the parent folders first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

bool logged(const testsupport::LogCapture& log, const QString& text)
{
    const QStringList lines = log.lines();
    // Matches by substring, so a test can check a fixed message prefix without knowing the error
    // text that follows it.
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
}

} // namespace

TEST(LaunchAtLogin, EnableWritesTheAutostartEntryAndDisableRemovesIt)
{
    testsupport::TempFolder folder;
    const QString autostart = folder.filePath(QStringLiteral("config/autostart"));
    const QString program = QStringLiteral("/opt/Quill voice/bin/quillvoice");
    LaunchAtLoginService service(autostart, program);
    EXPECT_FALSE(service.isEnabled());
    // The spy is attached after construction, so only the enable and disable below are counted;
    // the second service built further down is a different object.
    QSignalSpy changes(&service, &LaunchAtLoginService::isEnabledChanged);

    service.enable();
    EXPECT_TRUE(service.isEnabled());
    QFile entry(service.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The program path holds a space, so the Exec line must carry it in double quotes.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Quill voice/bin/quillvoice\"\n"));
    entry.close();

    // A new start reads the entry back.
    EXPECT_TRUE(LaunchAtLoginService(autostart, program).isEnabled());

    service.disable();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(QFile::exists(service.entryPath()));
    EXPECT_EQ(changes.count(), 2);
}

TEST(LaunchAtLogin, FailuresLeaveTheSwitchAsItWasAndSaySo)
{
    testsupport::TempFolder folder;
    testsupport::LogCapture log;
    // Disabling what was never registered.
    LaunchAtLoginService service(folder.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/quillvoice"));
    service.disable();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_TRUE(logged(log, QStringLiteral("[LaunchAtLogin] Failed to disable: ")));

    // A folder that cannot be made (a file is in its place).
    writeEntry(folder.filePath(QStringLiteral("blocked")), "not a folder");
    LaunchAtLoginService blocked(folder.filePath(QStringLiteral("blocked/autostart")), QStringLiteral("/usr/bin/quillvoice"));
    blocked.enable();
    EXPECT_FALSE(blocked.isEnabled());
    EXPECT_TRUE(logged(log, QStringLiteral("[LaunchAtLogin] Failed to enable: ")));
}

TEST(LaunchAtLogin, AnEntrySwitchedOffByTheDesktopCountsAsOff)
{
    testsupport::TempFolder folder;
    const QString autostart = folder.filePath(QStringLiteral("autostart"));
    const QString path = QDir(autostart).filePath(QStringLiteral("quillvoice.desktop"));
    const std::pair<QByteArray, bool> entries[] = {
        {"[Desktop Entry]\nType=Application\nExec=quillvoice\n", true},
        {"[Desktop Entry]\nType=Application\nExec=quillvoice\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=quillvoice\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Other]\nExec=quillvoice\n", false},
    };
    for (const auto& [text, enabled] : entries) {
        writeEntry(path, text);
        // A fresh service is built for each entry because the state is read at construction; the
        // entry text is printed on failure.
        EXPECT_EQ(LaunchAtLoginService(autostart, QStringLiteral("quillvoice")).isEnabled(), enabled) << text.constData();
    }
}

TEST(LaunchAtLogin, TheStartCommandQuotesEveryPath)
{
    // Inside the quotes, a $, backtick, double quote or backslash gets a backslash, and every
    // backslash is then doubled again. So a $ ends up behind two backslashes, a single backslash
    // becomes four, and a % is doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/quillvoice", "\"/usr/bin/quillvoice\""},
        {"/home/a b/quillvoice", "\"/home/a b/quillvoice\""},
        {"/tmp/$HOME`x`\"q\"", "\"/tmp/\\\\$HOME\\\\`x\\\\`\\\\\"q\\\\\"\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
        {"/tmp/100%/app", "\"/tmp/100%%/app\""},
    };
    for (const auto& [program, expected] : cases)
        EXPECT_EQ(LaunchAtLoginService::execValue(QString::fromUtf8(program)), QString::fromUtf8(expected)) << program;
}
