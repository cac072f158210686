/*
 * Reaches the X server through the connection of Qt's xcb platform plugin, giving null or 0 on any
 * other platform. It also builds the sentence shown to the user that explains why an X11 feature
 * is unavailable.
 */
#include "platform/linux/X11Session.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {
QNativeInterface::QX11Application* x11Application()
{
    // The X11 native interface is asked for only under the xcb platform plugin; without an
    // application the result is also null.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}
} // namespace

namespace X11Session {

_XDisplay* display()
{
    QNativeInterface::QX11Application* x11 = x11Application();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* connection()
{
    QNativeInterface::QX11Application* x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

unsigned int rootWindow()
{
    Display* dpy = display();
    // The root window of the display's default screen, or 0 without a display.
    return dpy ? static_cast<unsigned int>(DefaultRootWindow(dpy)) : 0;
}

QString unavailableReason(const QString& feature)
{
    // Both handles present means X11 works, and the empty string tells callers that nothing is
    // missing.
    if (display() && connection())
        return {};
    const QString platform = qGuiApp ? QGuiApplication::platformName() : QString();
    // Wayland is named when the platform is wayland, or when WAYLAND_DISPLAY is set while another
    // platform plugin runs.
    if (platform == QLatin1String("wayland") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QStringLiteral("%1 need an X11 session. This is a Wayland session without X, where "
                              "applications may not watch or send keys for other windows. Log in "
                              "with an X11 session, or start Quillvoice with QT_QPA_PLATFORM=xcb "
                              "under XWayland.")
            .arg(feature);
    }
    return QStringLiteral("%1 need an X11 session, and Quillvoice is not connected to an X server "
                          "(platform \"%2\").")
        .arg(feature, platform);
}

} // namespace X11Session
