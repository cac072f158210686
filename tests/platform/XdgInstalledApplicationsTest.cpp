// Installed applications read from desktop files in temporary XDG data folders, their icons from
// a temporary icon theme, and the application a window belongs to.
#include "TestSupport.h"

#include "platform/linux/XdgInstalledApplications.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, because opening a file does not create them. Truncate makes a
// second write to the same path replace the first content. A failed ASSERT_TRUE here ends only
// this helper, not the calling test.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Builds a minimal application entry, and `more` is appended after the Name line. For example,
// entry("Early", "Icon=late\n") gives the group header, Type=Application, Name=Early and
// Icon=late. Keys in `more` stay in the same group unless `more` opens another one.
QByteArray entry(const QByteArray& name, const QByteArray& more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + more;
}

// XDG_DATA_HOME is the test's own (tests/support points it at the temporary home); the system
// data folders become a temporary folder for the test.
class XdgInstalledApplicationsTest : public ::testing::Test {
protected:
    // The body runs after every member is built, so `system` already has a path when XDG_DATA_DIRS
    // is pointed at it. From then on, the test's temporary folder is the only system data folder.
    XdgInstalledApplicationsTest()
        : home(qEnvironmentVariable("XDG_DATA_HOME"))
        , savedDirs(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    }
    // Only the two subfolders the tests write under the shared home are removed, so the next test
    // starts without them.
    ~XdgInstalledApplicationsTest() override
    {
        qputenv("XDG_DATA_DIRS", savedDirs);
        QDir(home + QStringLiteral("/applications")).removeRecursively();
        QDir(home + QStringLiteral("/icons")).removeRecursively();
    }

    QString homeFile(const QString& name) const { return home + QLatin1Char('/') + name; }
    QString systemFile(const QString& name) const { return system.filePath(name); }

    const QString home;
    const QByteArray savedDirs;
    // Declared last, after `home` and `savedDirs`, so it exists before the constructor body and
    // outlives the destructor body.
    testsupport::TempFolder system;
};

TEST_F(XdgInstalledApplicationsTest, DesktopFilesBecomeApplicationsWithTheUsersFilesFirst)
{
    // The expected executable is the bare program name, without its folder and without the %u
    // argument.
    write(homeFile("applications/firefox-esr.desktop"),
          entry("Firefox ESR", "Icon=firefox-esr\nExec=/usr/lib/firefox-esr/firefox-esr %u\nStartupWMClass=Firefox-esr\n"));
    // Same id as the user's file above, and the test expects the user's file to win.
    write(systemFile("applications/firefox-esr.desktop"), entry("Old Firefox"));
    // A file in a subfolder gets the subfolder as an id prefix ("kde-"). Its executable is
    // expected to be the quoted program name, read past env and the variable assignment.
    write(systemFile("applications/kde/org.kde.kate.desktop"), entry("Kate", "Exec=env QT_SCALE=1 \"kate\" -b %U\nIcon=kate\n"));
    // A user file with Hidden=true hides the system file of the same id, so neither is listed.
    write(homeFile("applications/zoom.desktop"), "[Desktop Entry]\nHidden=true\n");
    write(systemFile("applications/zoom.desktop"), entry("Zoom"));
    // Type=Link is not an application, and the next entry has no Name; neither is listed.
    write(systemFile("applications/link.desktop"), "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.org\n");
    write(systemFile("applications/nameless.desktop"), "[Desktop Entry]\nType=Application\nExec=true\n");
    // The \s escape is expected to become a space. Neither the localized Name[xx] nor the action
    // group's Name replaces the main name. NoDisplay keeps the entry in the list but flags it.
    write(systemFile("applications/helper.desktop"),
          entry("Helper\\sTool", "NoDisplay=true\nName[xx]=Other\n[Desktop Action new]\nName=New Window\n"));
    // Only files ending in .desktop are read.
    write(systemFile("applications/notes.txt"), entry("Not a desktop file"));

    XdgInstalledApplications installed;
    const QList<DesktopApplication> applications = installed.applications();
    QStringList ids;
    for (const DesktopApplication& application : applications)
        ids.append(application.id);
    // The expected order is by id, not by folder or by the order the files were written.
    EXPECT_EQ(ids, (QStringList{"firefox-esr", "helper", "kde-org.kde.kate"}));

    const DesktopApplication& firefox = applications.at(0);
    EXPECT_EQ(firefox.name, QStringLiteral("Firefox ESR"));
    EXPECT_EQ(firefox.icon, QStringLiteral("firefox-esr"));
    EXPECT_EQ(firefox.startupWmClass, QStringLiteral("Firefox-esr"));
    EXPECT_EQ(firefox.executable, QStringLiteral("firefox-esr"));
    EXPECT_EQ(applications.at(1).name, QStringLiteral("Helper Tool"));
    EXPECT_TRUE(applications.at(1).noDisplay);
    EXPECT_EQ(applications.at(2).executable, QStringLiteral("kate"));

    // A newly installed application is seen at the next call.
    write(homeFile("applications/org.gnome.TextEditor.desktop"), entry("Text Editor"));
    // The list is read afresh on each call, so the new file makes four.
    EXPECT_EQ(installed.applications().size(), 4);
}

TEST_F(XdgInstalledApplicationsTest, ThemeIconsAreFoundNearestToFortyEightPixels)
{
    write(homeFile("icons/hicolor/16x16/apps/qvtest.png"), "small");
    write(homeFile("icons/hicolor/48x48/apps/qvtest.png"), "right");
    write(homeFile("icons/hicolor/scalable/apps/qvtest.svg"), "<svg/>");
    write(systemFile("icons/hicolor/scalable/apps/onlysvg.svg"), "<svg/>");
    write(systemFile("icons/Own/apps/64/themed.svg"), "<svg/>");
    write(systemFile("icons/hicolor/48x48/apps/themed.png"), "fallback");
    write(system.filePath("absolute.png"), "png");

    // The theme passed in is searched before hicolor, so "themed" resolves to its svg rather than
    // hicolor's 48x48 png. That theme's layout puts the context before the size (apps/64).
    XdgInstalledApplications installed({QStringLiteral("Own")});
    // Of 16x16, 48x48 and scalable, the 48-pixel file is expected, and naming the extension finds
    // the same file.
    EXPECT_EQ(installed.iconFile(QStringLiteral("qvtest")), homeFile("icons/hicolor/48x48/apps/qvtest.png"));
    EXPECT_EQ(installed.iconFile(QStringLiteral("qvtest.png")), homeFile("icons/hicolor/48x48/apps/qvtest.png"));
    EXPECT_EQ(installed.iconFile(QStringLiteral("onlysvg")), systemFile("icons/hicolor/scalable/apps/onlysvg.svg"));
    EXPECT_EQ(installed.iconFile(QStringLiteral("themed")), systemFile("icons/Own/apps/64/themed.svg"));
    // An absolute path comes back unchanged when it exists and empty when it does not. A name
    // climbing out with ../ is refused.
    EXPECT_EQ(installed.iconFile(system.filePath("absolute.png")), system.filePath("absolute.png"));
    EXPECT_EQ(installed.iconFile(system.filePath("missing.png")), QString());
    EXPECT_EQ(installed.iconFile(QStringLiteral("no-such-icon-anywhere")), QString());
    EXPECT_EQ(installed.iconFile(QStringLiteral("../qvtest")), QString());
}

TEST_F(XdgInstalledApplicationsTest, AnIconNotFoundIsFoundOnceAnApplicationInstallsItInASubfolder)
{
    write(systemFile("applications/kde/early.desktop"), entry("Early", "Icon=late\n"));
    XdgInstalledApplications installed;
    EXPECT_EQ(installed.applications().size(), 1);
    // The icon does not exist yet, so the lookup is empty.
    EXPECT_EQ(installed.iconFile(QStringLiteral("late")), QString());

    write(systemFile("icons/hicolor/48x48/apps/late.png"), "png");
    write(systemFile("applications/kde/late.desktop"), entry("Late", "Icon=late\n"));
    EXPECT_EQ(installed.applications().size(), 2);
    // After the next listing, the icon installed in the meantime is found, so the earlier miss
    // does not stick.
    EXPECT_EQ(installed.iconFile(QStringLiteral("late")), systemFile("icons/hicolor/48x48/apps/late.png"));
}

TEST(InstalledApplications, AWindowBelongsToTheFileNamingItsClassElseItsIdElseItsProgram)
{
    auto app = [](const char* id, const char* wmClass = "", const char* executable = "") {
        DesktopApplication application;
        application.id = QString::fromUtf8(id);
        application.name = QString::fromUtf8(id).toUpper();
        application.startupWmClass = QString::fromUtf8(wmClass);
        application.executable = QString::fromUtf8(executable);
        return application;
    };
    const QList<DesktopApplication> applications{
        app("org.gnome.Terminal", "", "gnome-terminal"), app("firefox-esr", "Firefox-esr", "firefox-esr"),
        app("browser", "Firefox-esr"), app("kitty", "", "kitty"), app("org.kde.kate", "", "kate"), app("qvtools", "", "qvtool"),
    };
    const struct {
        const char* windowClass;
        const char* instance;
        const char* executable;
        // An empty id means no entry is expected to match.
        const char* id;
    } cases[] = {
        {"Firefox-esr", "Navigator", "firefox-esr", "firefox-esr"},
        {"Kitty", "kitty", "", "kitty"},
        {"Gnome-terminal", "gnome-terminal-server", "gnome-terminal-server", ""},
        {"Terminal", "gnome-terminal", "", "org.gnome.Terminal"},
        {"Kate", "kate", "", "org.kde.kate"},
        {"QvToolWindow", "qvtoolwindow", "qvtool", "qvtools"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<DesktopApplication> found = InstalledApplications::forWindow(
            applications, QString::fromUtf8(c.windowClass), QString::fromUtf8(c.instance), QString::fromUtf8(c.executable));
        EXPECT_EQ(found ? found->id : QString(), QString::fromUtf8(c.id)) << c.windowClass;
    }
}

} // namespace
