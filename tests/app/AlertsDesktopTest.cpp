// The real program's alerts on the desktop session, one of each kind: the microphone guidance that
// a start without a sound server shows, and the dictation alert of a recording that cannot start.
// Each is answered with a button, closed with its window's close button or still open when the
// program is told to quit, and every way ends the program with status 0 and nothing left behind:
// the sanitizers of the test build end it otherwise, with their report on standard error.
#include "AppProcess.h"
#include "FinishedHome.h"
#include "TestSupport.h"

#include "platform/linux/X11Session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Atom atom(const char* name)
{
    return XInternAtom(X11Session::display(), name, False);
}

// A property of 32-bit items (windows, atoms, cardinals); empty when the window has none or is gone.
std::vector<unsigned long> longs(Window window, const char* property, Atom type)
{
    Display* display = X11Session::display();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, atom(property), 0, 4096, False, type, &actualType, &format, &count, &remaining, &data) == Success
        && data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

bool hasItem(const std::vector<unsigned long>& items, unsigned long item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The program's windows of one kind (their first window type, such as
// _NET_WM_WINDOW_TYPE_DIALOG for the alerts) that the window manager shows, in the order they
// were mapped.
std::vector<Window> programWindows(qint64 processId, const char* type)
{
    std::vector<Window> found;
    const Atom wanted = atom(type);
    for (const unsigned long window : longs(X11Session::rootWindow(), "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (!hasItem(longs(window, "_NET_WM_PID", XA_CARDINAL), static_cast<unsigned long>(processId)))
            continue;
        const std::vector<unsigned long> types = longs(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (!types.empty() && types.front() == wanted)
            found.push_back(window);
    }
    return found;
}

std::vector<Window> alerts(qint64 processId)
{
    return programWindows(processId, "_NET_WM_WINDOW_TYPE_DIALOG");
}

// The window's title (WM_NAME).
QString title(Window window)
{
    char* name = nullptr;
    XFetchName(X11Session::display(), window, &name);
    const QString text = QString::fromLocal8Bit(name);
    if (name)
        XFree(name);
    return text;
}

void tap(std::initializer_list<KeySym> keys)
{
    Display* display = X11Session::display();
    for (const KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XFlush(display);
}

// Asks the window manager for `message` about `window` as the user's tools do (source 2): its
// frame's close button, a task bar.
void tellWindowManager(Window window, const char* message, long first, long second)
{
    Display* display = X11Session::display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, X11Session::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// Brings `window` to the front; true once it has the keyboard.
bool focus(Window window)
{
    tellWindowManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    return testsupport::waitUntil([&] {
        Window focused = None;
        int revert = 0;
        XGetInputFocus(X11Session::display(), &focused, &revert);
        return focused == window;
    });
}

QByteArray logText(const testsupport::TempFolder& home)
{
    QFile file(home.filePath(QStringLiteral("Documents/Logs/quillvoice.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Ending {
    answered,    // a button: Escape chooses the permission alert's "Cancel", Return the dictation's "OK"
    closeButton, // the window's close button, through the window manager
    openAtQuit,
};

enum class Quit {
    quitShortcut, // the main window's Quit (Ctrl+Q)
    terminate,    // SIGTERM, as a log-out sends it
};

struct AlertCase {
    const char* name;
    Ending permission;
    Ending dictation;
    Quit quit;
};

void PrintTo(const AlertCase& alertCase, std::ostream* out)
{
    *out << alertCase.name;
}

class Alerts : public ::testing::TestWithParam<AlertCase> {};

} // namespace

TEST_P(Alerts, EveryWayAnAlertEndsLeavesNothingBehindAtQuit)
{
    ASSERT_NE(X11Session::display(), nullptr) << "needs the desktop session";
    const AlertCase& alertCase = GetParam();
    testsupport::TempFolder home;
    testsupport::TempFolder runtime;
    prepareFinishedHome(home);
    if (HasFatalFailure())
        return;
    QProcessEnvironment environment = appEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUILLVOICE_TESTS_FULL_APP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // No sound server: no microphone, so the start shows the microphone guidance and a dictation
    // cannot start.
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + home.filePath(QStringLiteral("no-sound-server")));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const qint64 pid = app.processId();
    const auto end = [&](Window alert, Ending ending, KeySym answer) {
        if (ending == Ending::openAtQuit)
            return;
        if (ending == Ending::answered) {
            ASSERT_TRUE(focus(alert));
            tap({answer});
        } else {
            tellWindowManager(alert, "_NET_CLOSE_WINDOW", CurrentTime, 2);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return !hasItem(alerts(pid), alert); })) << "the alert is still shown";
    };

    // The microphone guidance, shown shortly after the start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts(pid).size() == 1; })) << logText(home).toStdString();
    const Window permissionAlert = alerts(pid).front();
    EXPECT_EQ(title(permissionAlert), QString()) << "the guidance has no title of its own";
    end(permissionAlert, alertCase.permission, XK_Escape);
    if (HasFatalFailure())
        return;

    // A dictation that cannot start once the shortcut is there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return logText(home).contains("Hold-to-record shortcut registered successfully"); }))
        << logText(home).toStdString();
    const std::vector<Window> before = alerts(pid);
    tap({XK_Control_L, XK_period});
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts(pid).size() == before.size() + 1; })) << logText(home).toStdString();
    const Window dictationAlert = alerts(pid).back();
    EXPECT_EQ(title(dictationAlert), QStringLiteral("Quillvoice"));
    end(dictationAlert, alertCase.dictation, XK_Return);
    if (HasFatalFailure())
        return;

    if (alertCase.quit == Quit::quitShortcut) {
        const std::vector<Window> windows = programWindows(pid, "_NET_WM_WINDOW_TYPE_NORMAL");
        ASSERT_EQ(windows.size(), 1u) << "the main window alone";
        ASSERT_TRUE(focus(windows.front()));
        tap({XK_Control_L, XK_q});
    } else {
        app.terminate();
    }
    ASSERT_TRUE(app.waitForFinished(120000));
    const QByteArray errors = app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
    EXPECT_TRUE(logText(home).trimmed().endsWith("] [APP] [~AppServices()] Application stopped"));
}

// Each kind answered once and closed once; both open at either way of quitting (the alerts leave
// the main window and its Quit usable).
INSTANTIATE_TEST_SUITE_P(
    EachEnding, Alerts,
    ::testing::Values(AlertCase{"GuidanceAnsweredDictationClosed", Ending::answered, Ending::closeButton, Quit::quitShortcut},
                      AlertCase{"GuidanceClosedDictationAnswered", Ending::closeButton, Ending::answered, Quit::terminate},
                      AlertCase{"OpenAtQuit", Ending::openAtQuit, Ending::openAtQuit, Quit::quitShortcut},
                      AlertCase{"OpenAtTermination", Ending::openAtQuit, Ending::openAtQuit, Quit::terminate}),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });
