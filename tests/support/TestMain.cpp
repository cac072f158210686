// Entry point of every test executable. Before anything else it points HOME and the XDG folders at
// a private temporary folder, so no test can reach the user's real data folder, log, settings or
// key-chain, and it marks the process as a unit-test run. It ends the process as the application
// does, once the application object and the folder are gone.
//
// Tests run side by side. A unit test is cut off from the desktop session the desktop tests share
// (its X server, session and accessibility buses, sound server), so that it can neither change
// what they look at nor see what they change; a desktop test shows a window only while it holds
// the lock of the display (DISPLAY in its CMakeLists.txt). Animations run on the tests' own clock.
#include "TestSupport.h"

#include "platform/ProcessEnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>

namespace {

// What the test holds of the shared desktop, as ctest sets it: a comma-separated list.
bool holdsLock(const char* lock)
{
    return QByteArray(getenv("QV_TEST_LOCKS")).split(',').contains(QByteArray(lock));
}

void leaveTheDesktopSession()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XAUTHORITY");
    unsetenv("AT_SPI_BUS_ADDRESS");
    // Addresses that lead nowhere rather than none: without an address the bus and sound
    // libraries look for (or start) the user's own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillvoice-unit-tests/bus", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/quillvoice-unit-tests/pulse", 1);
}

// Fails the test that shows a window on the shared X server without holding its lock.
class WindowsNeedTheDisplayLock final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            const auto* window = static_cast<QWindow*>(watched);
            ADD_FAILURE() << "the window \"" << window->objectName().toStdString() << "\" (" << window->title().toStdString()
                          << ") is shown on the shared display by a test that does not hold its lock: add DISPLAY to the "
                             "test's qv_add_test";
        }
        return false;
    }
};

int runTests(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillvoice-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("QUILLVOICE_RUNNING_UNIT_TESTS", "1", 1);
    unsetenv("QUILLVOICE_DEMO_MODE");
    unsetenv("QUILLVOICE_TESTS_FULL_APP");
    const bool desktop = getenv("QV_TEST_DESKTOP") != nullptr;
    if (!desktop)
        leaveTheDesktopSession();

    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application object (and no display).
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    QApplication app(argc, argv);
    testsupport::installAnimationClock();
    WindowsNeedTheDisplayLock guard;
    if (desktop && !holdsLock("desktop_display"))
        app.installEventFilter(&guard);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char** argv)
{
    ProcessEnd::now(runTests(argc, argv));
}
