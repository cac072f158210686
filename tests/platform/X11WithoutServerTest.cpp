// The X11 layers in a session without an X server (here the offscreen platform; a Wayland session
// without X looks the same to them): they say why they cannot work and do nothing.
#include "TestSupport.h"

#include "platform/GlobalShortcut.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/X11HotKeyGrabber.h"
#include "platform/linux/XTestKeystrokeSender.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

TEST(X11WithoutServer, ShortcutsAndSyntheticKeysExplainThatTheyNeedX11)
{
    const QByteArray previous = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    const auto restore = qScopeGuard([&] {
        if (previous.isNull())
            qunsetenv("WAYLAND_DISPLAY");
        else
            qputenv("WAYLAND_DISPLAY", previous);
    });

    X11HotKeyGrabber grabber;
    EXPECT_TRUE(grabber.unavailableReason().startsWith(QStringLiteral("Global shortcuts need an X11 session.")));
    EXPECT_TRUE(grabber.unavailableReason().contains(QStringLiteral("Wayland")));
    EXPECT_FALSE(grabber.grab(GlobalShortcut{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier}));

    XTestKeystrokeSender keystrokes;
    EXPECT_TRUE(keystrokes.unavailableReason().contains(QStringLiteral("Wayland")));
    EXPECT_FALSE(keystrokes.send(KeystrokeSender::Chord::paste));

    EXPECT_FALSE(X11FrontmostApplication().frontmost().has_value());
}
