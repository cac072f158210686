/*
 * Watches the _NET_WM_CM_S<screen> selection through XFixes on Qt's X display and turns owner
 * changes into compositingChanged. The constructor asks for selection notices and installs this
 * object as a native event filter. Each matching notice leads to a fresh check of whether a
 * compositing manager runs, and a signal goes out only when that answer changed. On every early
 * return m_eventBase stays -1, which leaves isWatching false and makes the filter and the
 * destructor do nothing.
 */
#include "platform/linux/X11CompositingWatcher.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/X11WindowHints.h"

#include <QByteArray>
#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <xcb/xcb.h>

#include <cstdint>

namespace {

// The XFixes selection notice as it comes off the wire (the extension's xcb header is not
// installed): what the notice says is read again from the server, only its arrival counts.
struct SelectionNotice {
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    // Only window and selection are compared, with the root window and the selection atom; owner
    // is not read.
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
};

} // namespace

X11CompositingWatcher::X11CompositingWatcher(QObject* parent)
    : QObject(parent)
{
    Display* display = X11Session::display();
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    // Without XFixes there are no selection notices to follow.
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(XDefaultScreen(display));
    m_selection = XInternAtom(display, name.constData(), False);
    m_root = DefaultRootWindow(display);
    // A new owner, the owner's window being destroyed and the owner's client closing can each end
    // or start a compositing manager.
    XFixesSelectSelectionInput(display, m_root, m_selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                   | XFixesSelectionClientCloseNotifyMask);
    // The request is flushed before the current state is read on the next lines, so a change that
    // comes after the read still arrives as a notice.
    XFlush(display);
    // Set only once setup has succeeded; isWatching, the filter and the destructor all key on it.
    m_eventBase = eventBase;
    m_running = X11WindowHints::compositingManagerRunning();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11CompositingWatcher::~X11CompositingWatcher()
{
    if (m_eventBase < 0)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    if (Display* display = X11Session::display()) {
        XFixesSelectSelectionInput(display, m_root, m_selection, 0);
        XFlush(display);
    }
}

bool X11CompositingWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_eventBase < 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent with SendEvent; masking it off matches both
    // kinds.
    if ((event->response_type & 0x7F) != m_eventBase + XFixesSelectionNotify)
        return false;
    const auto* notice = static_cast<const SelectionNotice*>(message);
    if (notice->window != m_root || notice->selection != m_selection)
        return false;
    const bool running = X11WindowHints::compositingManagerRunning();
    // A notice that leaves the answer unchanged, such as one manager replacing another, emits
    // nothing.
    if (running != m_running) {
        m_running = running;
        emit compositingChanged(running);
    }
    // Qt follows the same selection for its own purposes: the notice goes on to it.
    return false;
}
