/*
 * Identifies the application in front on X11 by reading window properties over Qt's xcb
 * connection. The root window's _NET_ACTIVE_WINDOW gives the window, and its WM_CLASS, _NET_WM_PID
 * and title fill an Identity. The process id leads to the executable's file name through /proc.
 * Together with the class and instance, that name picks a desktop entry from the installed
 * applications, which supplies the desktop file id and a name. Each read is a blocking request and
 * reply, and a failed read gives an empty value, so the identity may be partly filled.
 */
#include "platform/linux/X11FrontmostApplication.h"

#include "platform/InstalledApplications.h"
#include "platform/linux/X11Session.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    // xcb replies are allocated with malloc and must be released with free, which Reply does
    // through this deleter.
    void operator()(void* pointer) const { std::free(pointer); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 1, so an atom no client has created comes back as XCB_ATOM_NONE instead of
    // being made.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
    // A missing property has type NONE and a failed request gives no reply; a property of another
    // type comes back with no bytes, so the result is empty in all three cases.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The file name of the program a process runs; empty when it cannot be read (another user's
// process, or one that has ended).
QString executableOf(qint64 processId)
{
    if (processId <= 0)
        return {};
    // symLinkTarget is empty when the link cannot be read; only the file name is kept, so
    // /usr/bin/editor gives editor.
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

} // namespace

X11FrontmostApplication::X11FrontmostApplication(const InstalledApplications* installed)
    : m_installed(installed)
{
}

std::optional<FrontmostApplication::Identity> X11FrontmostApplication::frontmost() const
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow == XCB_ATOM_NONE)
        return std::nullopt;
    const QByteArray windowBytes = property(connection, X11Session::rootWindow(), activeWindow, XCB_ATOM_WINDOW);
    // Fewer bytes than one window id means no active window is advertised.
    if (windowBytes.size() < qsizetype(sizeof(xcb_window_t)))
        return std::nullopt;
    xcb_window_t window = 0;
    // xcb delivers 32-bit property data in the client's byte order, so a plain copy gives the id.
    std::memcpy(&window, windowBytes.constData(), sizeof(window));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    Identity identity;
    // WM_CLASS holds two texts, each ended by a NUL: the instance and the class.
    const QList<QByteArray> parts = property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // value() gives an empty array for a missing part, so an absent WM_CLASS leaves both fields
    // empty.
    identity.bundleIdentifier = QString::fromLocal8Bit(parts.value(0));
    identity.windowClass = QString::fromLocal8Bit(parts.value(1));
    // The class stands as the name until a desktop entry gives one.
    identity.localizedName = identity.windowClass;

    const QByteArray pidBytes = property(connection, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // Without _NET_WM_PID, processId keeps the value Identity gives it.
    if (pidBytes.size() >= qsizetype(sizeof(quint32))) {
        quint32 pid = 0;
        std::memcpy(&pid, pidBytes.constData(), sizeof(pid));
        identity.processId = pid;
    }

    const QByteArray title = property(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"));
    // The UTF-8 _NET_WM_NAME wins; when it is empty, the older WM_NAME is read in the local
    // encoding.
    identity.windowTitle = title.isEmpty()
        ? QString::fromLocal8Bit(property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
        : QString::fromUtf8(title);

    if (m_installed) {
        // The class, the instance and the executable name go to forWindow; a match sets the
        // desktop file id, and its name replaces the class unless that name is empty.
        const std::optional<DesktopApplication> application = InstalledApplications::forWindow(
            m_installed->applications(), identity.windowClass, identity.bundleIdentifier, executableOf(identity.processId));
        if (application) {
            identity.desktopFileId = application->id;
            if (!application->name.isEmpty())
                identity.localizedName = application->name;
        }
    }
    return identity;
}
