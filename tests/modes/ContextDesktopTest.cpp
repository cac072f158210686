// The context of the modes read from the real X server of the test session: a window whose class,
// title and process the test sets is brought to the front, and a desktop file in the test's
// XDG_DATA_HOME names its application.
#include "TestSupport.h"

#include "modes/ContextManager.h"
#include "platform/linux/AtspiBrowserAddressReader.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XdgInstalledApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window of its own X connection, as another program's would be.
class TestWindow {
public:
    TestWindow(const char* instance, const char* windowClass, const QByteArray& title)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        XSetClassHint(m_display, m_window, &hint);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.constData()), int(title.size()));
        const unsigned long pid = QCoreApplication::applicationPid();
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~TestWindow()
    {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    // Asks the window manager to bring the window to the front, as a pager would.
    void activate()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(m_display, False);
    }

    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display;
    Window m_window = 0;
};

void writeDesktopFile(const QString& id, const QByteArray& content)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

ModeContext read(ContextManager& manager)
{
    QFuture<ModeContext> context = manager.getCurrentContext();
    EXPECT_TRUE(testsupport::waitUntil([&] { return context.isFinished(); }));
    return context.isFinished() && context.resultCount() > 0 ? context.result() : ModeContext{QStringLiteral("<none>"), {}};
}

TEST(ContextDesktop, TheWindowInFrontGivesItsDesktopNameAndABrowsersTitleItsHost)
{
    writeDesktopFile(QStringLiteral("firefox-esr"),
                     "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr %u\nStartupWMClass=QvContextBrowser\n");
    writeDesktopFile(QStringLiteral("qv-notes"), "[Desktop Entry]\nType=Application\nName=Quill Notes\nExec=qv-notes\n");
    XdgInstalledApplications installed;
    X11FrontmostApplication front(&installed);
    AtspiBrowserAddressReader browser;
    ContextManager manager(front, browser);

    TestWindow browserWindow("navigator", "QvContextBrowser", "Release notes · example.org — Firefox ESR");
    ASSERT_TRUE(browserWindow.isOpen());
    browserWindow.activate();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto identity = front.frontmost();
        return identity && identity->windowClass == QLatin1String("QvContextBrowser");
    }));
    const std::optional<FrontmostApplication::Identity> identity = front.frontmost();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->localizedName, QStringLiteral("Firefox ESR"));
    EXPECT_EQ(identity->bundleIdentifier, QStringLiteral("navigator"));
    EXPECT_EQ(identity->desktopFileId, QStringLiteral("firefox-esr"));
    EXPECT_EQ(identity->windowTitle, QStringLiteral("Release notes · example.org — Firefox ESR"));
    EXPECT_EQ(identity->processId, QCoreApplication::applicationPid());
    // The accessibility bus knows no document of this window: the title gives the host.
    EXPECT_EQ(read(manager), (ModeContext{"Firefox ESR", "example.org"}));

    TestWindow notesWindow("qv-notes", "Qv-notes", "shopping.txt — Quill Notes");
    notesWindow.activate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return read(manager).app == QLatin1String("Quill Notes"); }));
    EXPECT_EQ(read(manager), (ModeContext{"Quill Notes", ""}));
    EXPECT_EQ(manager.currentApp(), QStringLiteral("Quill Notes"));

    // Without a desktop file the window's class names the application.
    TestWindow plainWindow("plain", "QvPlainWindow", "untitled");
    plainWindow.activate();
    EXPECT_TRUE(testsupport::waitUntil([&] { return read(manager).app == QLatin1String("QvPlainWindow"); }));
}

} // namespace
