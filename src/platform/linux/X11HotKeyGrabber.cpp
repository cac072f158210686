/*
 * Grabs global key combinations on the X root window through Qt's own xcb connection, and turns
 * the grabbed key events, picked out by a native event filter, into pressed and released signals.
 * grab translates the stored shortcut into a keycode and modifier mask, grabs each modifier state
 * with every lock variant, and records a Grab in m_grabs. ungrab and the destructor release those
 * states through ungrabKey. nativeEventFilter matches presses against m_grabs and keeps the key in
 * m_held until its release, so a press and its release always report the same shortcut.
 */
#include "platform/linux/X11HotKeyGrabber.h"

#include "platform/linux/X11KeyMap.h"
#include "platform/linux/X11Session.h"

#include <QCoreApplication>
#include "platform/PlatformLog.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace {

// The lock modifiers a grab must ignore: Caps Lock and Num Lock (Mod2 on every common layout).
constexpr std::array<unsigned int, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these four are compared when a press is matched: Lock (Caps Lock) and Mod2 (Num Lock) are
// masked out, and Mod3 and Mod5 never take part. With the standard X mask values this is Shift 1 |
// Control 4 | Mod1 8 | Mod4 64 = 77.
constexpr unsigned int relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(QObject* parent)
    : HotKeyGrabber(parent)
{
    Display* display = X11Session::display();
    if (!display) {
        qCWarning(lcPlatform).noquote() << unavailableReason();
        return;
    }
    Bool supported = False;
    // Asks for XKB detectable auto-repeat, so a held key gives repeated presses without fake
    // releases; the filter depends on that to drop the repeats. `supported` reports whether the
    // server accepted the request.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    if (!supported)
        qCWarning(lcPlatform) << "The X server has no detectable auto-repeat; a held shortcut may repeat.";
    // The filter is installed only with an X display. Off X11 the object still exists, but grab
    // fails and no event is filtered.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    // The application may already be gone when this object is destroyed late, and then there is no
    // filter list to leave.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab& grab : std::as_const(m_grabs))
        ungrabKey(grab);
    // xcb_ungrab_key requests are only buffered; the flush sends them before the grabber goes
    // away.
    if (xcb_connection_t* connection = X11Session::connection())
        xcb_flush(connection);
}

QString X11HotKeyGrabber::unavailableReason() const
{
    return X11Session::unavailableReason(QStringLiteral("Global shortcuts"));
}

bool X11HotKeyGrabber::grab(const GlobalShortcut& shortcut, Modifiers modifiers)
{
    // A shortcut that is already grabbed reports success without changing its grab, whatever
    // `modifiers` this call passes.
    for (const Grab& existing : std::as_const(m_grabs)) {
        if (existing.shortcut == shortcut)
            return true;
    }
    Display* display = X11Session::display();
    xcb_connection_t* connection = X11Session::connection();
    if (!display || !connection)
        return false;
    const std::optional<unsigned long> keysym = X11KeyMap::keysymForKeyCode(shortcut.carbonKeyCode);
    if (!keysym) {
        qCWarning(lcPlatform) << "No key here for the stored key code" << shortcut.carbonKeyCode;
        return false;
    }
    // A keycode of 0 means the current keymap has no key that produces this keysym.
    const KeyCode keycode = XKeysymToKeycode(display, *keysym);
    if (keycode == 0) {
        qCWarning(lcPlatform) << "The keyboard has no key for the key symbol" << Qt::hex << *keysym;
        return false;
    }
    // The Grab starts with no states; a state is added only after all four of its lock variants
    // were granted.
    Grab grab{shortcut, keycode, X11KeyMap::modifierMask(shortcut.carbonModifiers), modifiers == Modifiers::any, {}};
    QList<unsigned int> states{grab.modifiers};
    if (grab.anyModifiers) {
        // Every subset of the four modifiers, the shortcut's own state first.
        for (unsigned int state = 0; state <= relevantModifiers; ++state) {
            // Example: relevantModifiers is 77, so the loop keeps the 16 subsets of the four masks
            // and skips the shortcut's own, already in front. With four lock variants each, that
            // makes 64 key grabs in all.
            if ((state & ~relevantModifiers) == 0 && state != grab.modifiers)
                states.append(state);
        }
    }
    for (unsigned int state : std::as_const(states)) {
        bool refused = false;
        // These are checked requests: each xcb_request_check waits for the server's answer, so a
        // combination that another client has grabbed shows up here as an error.
        for (unsigned int lock : lockVariants) {
            // Not owner_events: the events reach the root window even while one of our own
            // windows has the focus, so this filter always sees them.
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection, 0, X11Session::rootWindow(), uint16_t(state | lock),
                                     xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        if (refused) {
            // Releases whichever lock variants of this state were granted before another one was
            // refused.
            ungrabKey(Grab{shortcut, keycode, state, false, {state}});
            // The shortcut's own combination must be ours; the others may belong to someone else.
            if (state == grab.modifiers) {
                // Gives up the whole shortcut: the states taken so far are released, and nothing
                // is added to m_grabs.
                ungrabKey(grab);
                xcb_flush(connection);
                return false;
            }
            // A refused extra combination is left out of grab.states, and the shortcut stays
            // grabbed without it.
            continue;
        }
        grab.states.append(state);
    }
    m_grabs.append(grab);
    return true;
}

void X11HotKeyGrabber::ungrab(const GlobalShortcut& shortcut)
{
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs[i].shortcut == shortcut) {
            ungrabKey(m_grabs[i]);
            m_grabs.removeAt(i);
            if (xcb_connection_t* connection = X11Session::connection())
                xcb_flush(connection);
            return;
        }
    }
}

void X11HotKeyGrabber::ungrabKey(const Grab& grab)
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection)
        return;
    for (unsigned int state : grab.states) {
        for (unsigned int lock : lockVariants)
            xcb_ungrab_key(connection, xcb_keycode_t(grab.keycode), X11Session::rootWindow(), uint16_t(state | lock));
    }
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events that another client sent through SendEvent; masking it off treats
    // those like the server's own events.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Only events reported on the root window, where the grabs live, belong to this grabber; all
    // others go on to Qt.
    if (key->event != X11Session::rootWindow())
        return false;

    if (type == XCB_KEY_RELEASE) {
        // The release of a held shortcut, whatever modifiers are still down.
        const auto held = m_held.constFind(key->detail);
        if (held == m_held.constEnd())
            return false;
        // Copied before the erase, because the iterator's value goes away with the entry.
        const GlobalShortcut shortcut = *held;
        m_held.erase(held);
        emit released(shortcut);
        return true;
    }

    // A press of a key still in m_held is an auto-repeat: it is swallowed and counted, and no
    // second pressed signal is sent.
    if (m_held.contains(key->detail)) {
        ++m_repeatsDropped;
        return true;
    }
    for (const Grab& grab : std::as_const(m_grabs)) {
        // A grab with any modifiers also matches while another grab of ours holds the keyboard
        // (Escape pressed during a held Control+period arrives with Control in its state).
        if (grab.keycode == key->detail && (grab.anyModifiers || grab.modifiers == (key->state & relevantModifiers))) {
            // Stored by keycode, so the release is matched whatever modifiers are down at that
            // moment.
            m_held.insert(key->detail, grab.shortcut);
            emit pressed(grab.shortcut);
            return true;
        }
    }
    // Keys that match no grab go on to Qt.
    return false;
}
