#include "platform/linux/X11WindowHints.h"

#include "platform/linux/X11Session.h"

#include <QWindow>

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
    if (!reply)
        return;
    const xcb_atom_t desktop = reply->atom;
    std::free(reply);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

} // namespace X11WindowHints
