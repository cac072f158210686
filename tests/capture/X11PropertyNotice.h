#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

// Whether an event that Qt hands to a native event filter is the X server's notice that property
// `atom` of `window` changed. The server sends it after handling every request made before the
// change, so waiting for it is a round trip through the server.
inline bool isPropertyNotice(const QByteArray& eventType, const void* message, xcb_window_t window, xcb_atom_t atom)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
    return notice->window == window && notice->atom == atom;
}
