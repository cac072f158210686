// The recording indicator window on the real X server: where it appears, that it takes no focus,
// Escape while recording, the way it hides, its notices, and its shape without a compositing
// manager.
#include "TestSupport.h"
#include "X11PropertyNotice.h"

#include "capture/KeyboardShortcutService.h"
#include "capture/ManualRecordingLevelSource.h"
#include "capture/views/UnifiedRecordingIndicatorView.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "names/NotificationNames.h"
#include "platform/HotKeyCenter.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/linux/X11HotKeyGrabber.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/X11WindowHints.h"

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using testsupport::TempFolder;
using testsupport::waitUntil;
using Mode = UnifiedRecordingIndicatorWindow::TranscriptionMode;

namespace {

void tapEscape()
{
    Display* display = X11Session::display();
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    XFlush(display);
}

// The window's _NET_WM_DESKTOP, as the window manager reads it.
unsigned long desktopOf(WId window)
{
    Display* display = X11Session::display();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_DESKTOP", False);
    if (XGetWindowProperty(display, Window(window), property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &remaining, &data) != Success || !data)
        return 0;
    // Xlib hands 32-bit items over as longs.
    const unsigned long desktop = items == 1 ? (*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL) : 0;
    XFree(data);
    return desktop;
}

// Waits until the X server, or the window manager, has handled everything sent to it before, and
// this process everything that came of it. A window of the test's own, never mapped, has a property
// of its own changed, or asks the window manager for its frame extents, which the window manager
// sets only once it has handled what came before. The notice of that change reaches this process
// after every event the earlier work sent here, and Qt handles its events in order.
class DesktopBarrier final : public QAbstractNativeEventFilter {
public:
    DesktopBarrier()
        : m_display(X11Session::display())
        , m_probe(XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0))
        , m_marker(XInternAtom(m_display, "_QV_TEST_BARRIER", False))
        , m_extents(XInternAtom(m_display, "_NET_FRAME_EXTENTS", False))
    {
        XSelectInput(m_display, m_probe, PropertyChangeMask);
        XFlush(m_display);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DesktopBarrier() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        XDestroyWindow(m_display, m_probe);
        XFlush(m_display);
    }

    bool afterServer()
    {
        const unsigned long value = 0;
        XChangeProperty(m_display, m_probe, m_marker, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        return waitFor(m_marker);
    }

    bool afterWindowManager()
    {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = m_probe;
        request.xclient.message_type = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        return waitFor(m_extents);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_awaited != None && isPropertyNotice(type, message, xcb_window_t(m_probe), xcb_atom_t(m_awaited)))
            m_awaited = None;
        return false;
    }

private:
    bool waitFor(Atom atom)
    {
        m_awaited = atom;
        XFlush(m_display);
        const bool seen = waitUntil([&] { return m_awaited == None; });
        // What the events handled meanwhile posted.
        testsupport::processEvents();
        return seen;
    }

    Display* m_display;
    Window m_probe;
    Atom m_marker;
    Atom m_extents;
    Atom m_awaited = None;
};

struct Fixture {
    TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    X11HotKeyGrabber grabber;
    HotKeyCenter hotKeys{defaults, grabber};
    KeyboardShortcutService shortcuts{hotKeys, systemClock()};
    ManualRecordingLevelSource monitor;
    NotificationCenter notifications;
    ManualScheduler scheduler;
    UnifiedRecordingIndicatorWindow window{shortcuts, monitor, notifications, scheduler};
    DesktopBarrier barrier;
    QList<QVariantMap> requests;

    Fixture()
    {
        notifications.addObserver(QLatin1String(NotificationNames::toggleRecordingRequest), nullptr,
                                  [this](const Notification& n) { requests << n.userInfo; });
    }
    bool escapeTaken() const { return hotKeys.isEnabled(QString::fromLatin1(KeyboardShortcutService::cancelRecording)); }
    // Shown, placed by the window manager as `placed` accepts, and faded in.
    bool shownAt(const std::function<bool(const QRect& frame)>& placed)
    {
        if (!waitUntil([&] { return window.isVisible() && placed(window.frameGeometry()); }))
            return false;
        testsupport::advanceAnimations(UnifiedRecordingIndicatorWindow::fadeInMs);
        return window.windowOpacity() == 1.0;
    }
    void pointAt(const QPoint& position)
    {
        QCursor::setPos(position);
        scheduler.advance(UnifiedRecordingIndicatorWindow::hoverPollMs);
    }
};

} // namespace

TEST(UnifiedRecordingIndicatorWindow, AppearsAtTheBottomCentreWithoutTakingTheFocus)
{
    QLineEdit editor;
    editor.setWindowTitle(QStringLiteral("Typing here"));
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return editor.isActiveWindow(); }));

    Fixture f;
    f.window.showIndicator(true, false, Mode::local);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(f.shownAt([&](const QRect& frame) { return frame.bottom() == screen.bottom() - 20; }));
    // The window manager is done with the new window: whatever focus it gave is known here.
    ASSERT_TRUE(f.barrier.afterWindowManager());
    const QRect frame = f.window.frameGeometry();
    EXPECT_EQ(frame.size(), QSize(200, 116));
    EXPECT_EQ(frame.center().x(), screen.center().x());
    EXPECT_EQ(frame.bottom(), screen.bottom() - 20);
    EXPECT_TRUE(editor.isActiveWindow());
    EXPECT_FALSE(f.window.isActiveWindow());
    EXPECT_EQ(QGuiApplication::focusWindow(), editor.windowHandle());
    EXPECT_TRUE(f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(desktopOf(f.window.winId()), 0xFFFFFFFFUL) << "not on every desktop";

    // The whole screen with the indicator on it, for a person to look at.
    f.window.hostingView()->repaint();
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(QV_ARTEFACT_DIR "/recording-indicator-on-screen.png")));
}

TEST(UnifiedRecordingIndicatorWindow, EscapeCancelsOnlyWhileARecordingIsShown)
{
    Fixture f;
    EXPECT_FALSE(f.escapeTaken());
    f.window.showIndicator(true, false, Mode::local);
    EXPECT_TRUE(f.escapeTaken());
    tapEscape();
    ASSERT_TRUE(waitUntil([&] { return !f.requests.isEmpty(); }));
    ASSERT_TRUE(f.barrier.afterServer()); // every key event of the tap handled
    EXPECT_EQ(f.requests, (QList<QVariantMap>{{{QStringLiteral("userCancelled"), true}}}));

    f.window.showIndicator(false, true, Mode::cloud);
    EXPECT_FALSE(f.escapeTaken());
    f.window.handleCancelRecording();
    f.window.hideIndicator();
    EXPECT_FALSE(f.escapeTaken());
    EXPECT_EQ(f.requests.size(), 1);

    // With the recording shortcut's Control still held, Escape cancels too.
    f.window.showIndicator(true, false, Mode::local);
    Display* display = X11Session::display();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, CurrentTime);
    tapEscape();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(waitUntil([&] { return f.requests.size() == 2; }));
    EXPECT_EQ(f.requests.last(), (QVariantMap{{QStringLiteral("userCancelled"), true}}));
    f.window.hideIndicator();
    f.requests.removeLast();

    // After the coordinator took the shortcuts back, the next recording binds Escape again.
    f.shortcuts.unregisterRecordingShortcuts();
    f.window.showIndicator(true, false, Mode::local);
    EXPECT_TRUE(f.escapeTaken());
    tapEscape();
    EXPECT_TRUE(waitUntil([&] { return f.requests.size() == 2; }));
}

TEST(UnifiedRecordingIndicatorWindow, ClicksPassThroughUntilARecordingIsShown)
{
    Fixture f;
    f.window.showIndicator(false, true, Mode::cloud);
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));
    EXPECT_FALSE(f.window.acceptsMouseEvents());
    EXPECT_TRUE(f.window.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));

    f.window.showIndicator(true, false, Mode::local);
    EXPECT_TRUE(f.window.acceptsMouseEvents());
    EXPECT_FALSE(f.window.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    // A show for processing keeps it; hiding gives it up.
    f.window.showIndicator(false, true, Mode::cloud);
    EXPECT_TRUE(f.window.acceptsMouseEvents());
    f.window.hideIndicator();
    EXPECT_FALSE(f.window.acceptsMouseEvents());
}

TEST(UnifiedRecordingIndicatorWindow, ThePointerOverThePillOrBubbleCountsAsHovering)
{
    Fixture f;
    f.window.showIndicator(true, false, Mode::local);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint origin(screen.center().x() + 1 - 100, screen.bottom() + 1 - 20 - 116);
    // Placed by the window manager after it appears.
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible() && f.window.frameGeometry().topLeft() == origin; }));

    f.pointAt(origin + QPoint(100, 88)); // the pill
    EXPECT_TRUE(f.window.recordingState().isHovering());
    EXPECT_TRUE(f.window.hostingView()->showBubble());
    f.pointAt(origin + QPoint(100, 10)); // inside the window, above the bubble
    EXPECT_FALSE(f.window.recordingState().isHovering());
    f.pointAt(origin + QPoint(60, 40)); // the bubble
    EXPECT_TRUE(f.window.recordingState().isHovering());

    f.window.hideIndicator();
    EXPECT_FALSE(f.window.recordingState().isHovering());
    EXPECT_FALSE(f.window.hasHoverMonitors());
}

TEST(UnifiedRecordingIndicatorWindow, HidingTwiceHidesOnceAndATimedOutProcessingStillHidesNormallyLater)
{
    Fixture f;
    f.window.showIndicator(true, false, Mode::local);
    f.window.showIndicator(false, true, Mode::cloud);
    EXPECT_TRUE(f.window.isProcessingTimerActive());
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));

    int hides = 0;
    struct HideCounter : QObject {
        int* count;
        explicit HideCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                ++*count;
            return false;
        }
    } counter(&hides);
    f.window.installEventFilter(&counter);

    f.window.hideIndicator();
    f.window.hideIndicator();
    EXPECT_TRUE(f.window.isHiding());
    EXPECT_FALSE(f.window.recordingState().isProcessing());
    EXPECT_FALSE(f.window.isProcessingTimerActive());
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible() && !f.window.isHiding(); }));
    testsupport::processEvents(); // a second hide would have been queued behind the first
    EXPECT_EQ(hides, 1);

    // "LocalProcessingCompleted" followed at once by a direct hide: one hide as well.
    f.window.showIndicator(false, true, Mode::local);
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));
    f.notifications.post(QLatin1String(NotificationNames::localProcessingCompleted));
    f.window.hideIndicator();
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible() && !f.window.isHiding(); }));
    testsupport::processEvents();
    EXPECT_EQ(hides, 2);

    // The guard starts on the way into processing only; "LocalProcessingStarted" starts it anew.
    constexpr int guardMs = UnifiedRecordingIndicatorWindow::processingTimeoutMs;
    f.window.showIndicator(false, true, Mode::local);
    f.scheduler.advance(300);
    f.window.showIndicator(false, true, Mode::local);
    EXPECT_EQ(f.window.processingTimeRemainingMs(), guardMs - 300);
    f.notifications.post(QLatin1String(NotificationNames::localProcessingStarted));
    EXPECT_EQ(f.window.processingTimeRemainingMs(), guardMs);

    // A processing that outlasts the guard: the window goes, the state is reset, and a later hide
    // still ends normally.
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));
    f.scheduler.advance(guardMs - 1);
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_TRUE(f.window.recordingState().isProcessing());
    f.scheduler.advance(1);
    EXPECT_FALSE(f.window.isProcessingTimerActive());
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
    EXPECT_FALSE(f.window.recordingState().isProcessing());
    EXPECT_DOUBLE_EQ(f.window.windowOpacity(), 1.0);
    f.window.hideIndicator();
    EXPECT_TRUE(waitUntil([&] { return !f.window.isHiding(); }));
}

TEST(UnifiedRecordingIndicatorWindow, ANoticeShowsForItsTimeWhateverHidesMeanwhile)
{
    Fixture f;
    f.window.showIndicator(false, true, Mode::local);
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));
    // The dictation ends as an empty result: the coordinator hides, the notice shows.
    f.notifications.post(QLatin1String(NotificationNames::localProcessingCompleted));
    f.window.hideIndicator();
    f.window.showNotice(QStringLiteral("No speech recognised"));
    f.window.hideIndicator();
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible() && !f.window.isHiding(); }));
    EXPECT_EQ(f.window.recordingState().notice(), QStringLiteral("No speech recognised"));
    EXPECT_FALSE(f.window.recordingState().isProcessing());
    EXPECT_FALSE(f.window.acceptsMouseEvents());
    EXPECT_EQ(f.window.hostingView()->currentPillRect(), QRectF(22, 72, 156, 32));
    EXPECT_TRUE(f.window.isNoticeShowing());

    // Its time passes: it goes, and the window with it.
    f.scheduler.advance(UnifiedRecordingIndicatorWindow::noticeMs - 1);
    EXPECT_TRUE(f.window.isNoticeShowing());
    EXPECT_TRUE(f.window.isVisible());
    f.scheduler.advance(1);
    EXPECT_FALSE(f.window.isNoticeShowing());
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
    EXPECT_TRUE(f.window.recordingState().notice().isEmpty());

    // A notice too long for the pill gets two lines; a new recording replaces it at once.
    f.window.showNotice(QStringLiteral("Text is on the clipboard: paste it with Ctrl+V"));
    ASSERT_TRUE(waitUntil([&] { return f.window.isVisible(); }));
    EXPECT_GT(f.window.hostingView()->currentPillRect().height(), 32);
    f.window.showIndicator(true, false, Mode::local);
    EXPECT_FALSE(f.window.isNoticeShowing());
    EXPECT_TRUE(f.window.recordingState().notice().isEmpty());
    EXPECT_TRUE(f.window.recordingState().isRecording());
    f.window.hideIndicator();
    EXPECT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
}

namespace {

// A light window behind the indicator, so that what the indicator shows around its pill can be
// seen in the pictures and read back as `colour`.
struct Backdrop : QWidget {
    static inline const QColor colour{235, 228, 200};
    Backdrop()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAutoFillBackground(true);
        QPalette light = palette();
        light.setColor(QPalette::Window, colour);
        setPalette(light);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        setGeometry(screen.center().x() - 200, screen.bottom() - 260, 400, 260);
        show();
    }
};

} // namespace

TEST(UnifiedRecordingIndicatorWindow, WithoutACompositingManagerOnlyThePillShows)
{
    Backdrop backdrop;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    Fixture f;
    ASSERT_FALSE(X11WindowHints::compositingManagerRunning()) << "the test session runs no compositing manager";
    QCursor::setPos(0, 0); // away from the indicator: no bubble
    f.window.showIndicator(false, true, Mode::cloud);
    const QPoint origin(screen.center().x() + 1 - 100, screen.bottom() + 1 - 20 - 116);
    ASSERT_TRUE(f.shownAt([&](const QRect& frame) { return frame.topLeft() == origin; }));
    EXPECT_TRUE(f.window.isShaped());
    // The mask is the pill: nothing of the window's corners, all of the pill's middle.
    const QRegion mask = f.window.mask();
    EXPECT_EQ(mask.boundingRect(), QRect(22, 72, 156, 32));
    EXPECT_FALSE(mask.contains(QPoint(23, 73)));
    EXPECT_TRUE(mask.contains(QPoint(100, 88)));
    EXPECT_FALSE(mask.contains(QPoint(100, 20)));
    // The bubble, while it shows, is part of the shape.
    f.window.showIndicator(true, false, Mode::local);
    f.pointAt(origin + QPoint(100, 88));
    testsupport::advanceAnimations(300); // the bubble opens
    EXPECT_TRUE(f.window.mask().contains(QPoint(100, 44)));
    f.pointAt(QPoint(0, 0));
    f.scheduler.advance(UnifiedRecordingIndicatorView::bubbleCloseDelayMs);
    testsupport::advanceAnimations(UnifiedRecordingIndicatorView::bubbleCloseDelayMs);
    EXPECT_FALSE(f.window.mask().contains(QPoint(100, 44)));
    f.window.showIndicator(false, true, Mode::cloud);

    // Drawn and on the screen before it is taken.
    const auto picture = [&](const QString& name) {
        ASSERT_TRUE(f.barrier.afterWindowManager());
        backdrop.repaint();
        f.window.hostingView()->repaint();
        QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
        const QRect area = f.window.frameGeometry().adjusted(-40, -40, 40, 40);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(QStringLiteral(QV_ARTEFACT_DIR "/") + name));
    };
    picture(QStringLiteral("recording-indicator-without-compositor.png"));
    // Outside the pill the backdrop shows, not black.
    const QImage around = QGuiApplication::primaryScreen()
                              ->grabWindow(0, f.window.frameGeometry().x() + 4, f.window.frameGeometry().y() + 4, 1, 1)
                              .toImage();
    EXPECT_EQ(around.pixelColor(0, 0), Backdrop::colour);

    // With a compositing manager the window keeps its translucency and loses the cut.
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([] { return X11WindowHints::compositingManagerRunning(); }, 10000));
    f.window.hideIndicator();
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
    f.window.showIndicator(false, true, Mode::cloud);
    ASSERT_TRUE(f.shownAt([&](const QRect& frame) { return frame.topLeft() == origin; }));
    EXPECT_FALSE(f.window.isShaped());
    EXPECT_TRUE(f.window.mask().isEmpty());
    picture(QStringLiteral("recording-indicator-with-compositor.png"));
    compositor.terminate();
    compositor.waitForFinished(5000);
    EXPECT_TRUE(waitUntil([] { return !X11WindowHints::compositingManagerRunning(); }));
}

// A compositing manager that comes or goes while the indicator shows: the cut follows at once,
// and without one the backdrop shows around the pill, never a black box.
TEST(UnifiedRecordingIndicatorWindow, TheShapeFollowsACompositingManagerThatComesAndGoesWhileItShows)
{
    Backdrop backdrop;

    Fixture f;
    ASSERT_FALSE(X11WindowHints::compositingManagerRunning()) << "the test session runs no compositing manager";
    QCursor::setPos(0, 0);
    f.window.showIndicator(true, false, Mode::local);
    ASSERT_TRUE(f.shownAt([](const QRect&) { return true; }));
    ASSERT_TRUE(f.window.isShaped());

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted(5000));
    EXPECT_TRUE(waitUntil([&] { return !f.window.isShaped() && f.window.mask().isEmpty(); }, 10000));

    compositor.terminate();
    compositor.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return f.window.isShaped(); }, 10000));
    EXPECT_EQ(f.window.mask().boundingRect(), QRect(22, 72, 156, 32));
    EXPECT_TRUE(f.window.isVisible());
    const auto pixel = [&] {
        const QRect frame = f.window.frameGeometry();
        return QGuiApplication::primaryScreen()->grabWindow(0, frame.x() + 4, frame.y() + 4, 1, 1).toImage().pixelColor(0, 0);
    };
    EXPECT_TRUE(waitUntil([&] { return pixel() == Backdrop::colour; }, 5000)) << pixel().name().toStdString();
    f.window.hideIndicator();
    EXPECT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
}
