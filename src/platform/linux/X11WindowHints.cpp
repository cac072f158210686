/*
 * Sends window-manager requests through Qt's xcb connection: a property write for the desktop, a
 * client message for the taskbar state, and a selection-owner query for the compositor. Each
 * function returns at once off X11. The two setters flush, so their request reaches the server
 * without waiting for Qt's next flush.
 */
#include "platform/linux/X11WindowHints.h"

#include "platform/linux/X11Session.h"

#include <QByteArray>
#include <QWindow>

#include <X11/Xlib.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace X11WindowHints {

void showOnAllDesktops(QWindow* window)
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection || !window)
        return;
    constexpr char name[] = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    // Interning with only_if_exists 0 creates the atom when needed, so a null reply means the
    // request itself failed.
    if (!reply)
        return;
    const xcb_atom_t desktop = reply->atom;
    std::free(reply);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

void setSkipTaskbar(QWindow* window, bool skip)
{
    xcb_connection_t* connection = X11Session::connection();
    // Under EWMH, a shown window's state is changed by asking the window manager, as below; a
    // hidden window is left as it is.
    if (!connection || !window || !window->isVisible())
        return;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // The window manager's request form: action (1 add, 0 remove), two properties, source 1
    // (a normal application).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = state;
    message.data.data32[0] = skip ? 1 : 0;
    message.data.data32[1] = skipTaskbar;
    message.data.data32[2] = skipPager;
    message.data.data32[3] = 1;
    // Sent to the root window with the substructure masks, as EWMH asks, so the window manager,
    // which selects substructure redirect there, receives it.
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

bool compositingManagerRunning()
{
    _XDisplay* display = X11Session::display();
    xcb_connection_t* connection = X11Session::connection();
    // Off X11 the answer is true, matching the header's promise.
    if (!display || !connection)
        return true;
    // For screen 0 this is _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(XDefaultScreen(display));
    const xcb_atom_t selection = internAtom(connection, name.constData());
    // Without an atom the owner cannot be asked, and the answer is that no compositor runs.
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return false;
    // Any owner at all counts; the owner window itself is not inspected.
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace X11WindowHints
