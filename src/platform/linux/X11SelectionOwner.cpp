#include "platform/linux/X11SelectionOwner.h"

#include "platform/PlatformLog.h"
#include "platform/linux/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
}

// The hidden window through which Qt owns selections: a child of the root window made by this
// connection, named "Qt Selection Owner for …".
xcb_window_t qtSelectionWindow(xcb_connection_t* connection)
{
    static xcb_window_t found = XCB_NONE;
    if (found != XCB_NONE)
        return found;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, X11Session::rootWindow()), nullptr);
    if (!tree)
        return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count && found == XCB_NONE; ++i) {
        if ((children[i] & ~setup->resource_id_mask) != setup->resource_id_base)
            continue;
        for (const xcb_atom_t property : {netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
            if (!name)
                continue;
            const QByteArray text(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
            std::free(name);
            if (text.startsWith("Qt Selection Owner")) {
                found = children[i];
                break;
            }
        }
    }
    std::free(tree);
    return found;
}

// A selection (the clipboard, the primary selection) and the window through which Qt owns it.
struct QtSelection {
    xcb_connection_t* connection;
    xcb_atom_t atom;
    xcb_window_t qtWindow;

    QtSelection(xcb_connection_t* on, QClipboard::Mode mode)
        : connection(on)
        , atom(mode == QClipboard::Selection ? xcb_atom_t(XCB_ATOM_PRIMARY) : internAtom(on, "CLIPBOARD"))
        , qtWindow(qtSelectionWindow(on))
    {
    }
    bool known() const { return atom != XCB_ATOM_NONE && qtWindow != XCB_NONE; }
    bool ownedByQt() const { return selectionOwner(connection, atom) == qtWindow; }
};

// The X server's current time, read from the event of a property change on a window of a
// connection of our own (Qt's connection hands its events to Qt).
xcb_timestamp_t serverTime()
{
    static xcb_connection_t* connection = nullptr;
    static xcb_window_t window = XCB_NONE;
    static xcb_atom_t property = XCB_ATOM_NONE;
    if (!connection) {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return XCB_CURRENT_TIME;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        property = internAtom(connection, "_QV_SERVER_TIME");
    }
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window;
        const xcb_timestamp_t time = ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : XCB_CURRENT_TIME;
        std::free(event);
        if (ours)
            return time;
    }
    return XCB_CURRENT_TIME;
}

// Qt also learns of the other program's claim through the selection-clear event it was sent then;
// handled after our own claim, that old event would make Qt drop the content it now serves. Such
// events, older than our claim, are kept from Qt.
class StaleClearFilter : public QAbstractNativeEventFilter {
public:
    static void claimed(xcb_window_t window, xcb_atom_t selection, xcb_timestamp_t time)
    {
        static StaleClearFilter filter;
        if (filter.m_application != QCoreApplication::instance()) {
            filter.m_application = QCoreApplication::instance();
            filter.m_claims.clear();
            if (filter.m_application)
                filter.m_application->installNativeEventFilter(&filter);
        }
        filter.m_window = window;
        filter.m_claims.insert(selection, time);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_CLEAR)
            return false;
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        const auto claim = m_claims.constFind(clear->selection);
        // Server times wrap around: compared as a signed difference.
        return clear->owner == m_window && claim != m_claims.constEnd() && qint32(clear->time - *claim) <= 0;
    }

private:
    QPointer<QCoreApplication> m_application;
    xcb_window_t m_window = XCB_NONE;
    QHash<xcb_atom_t, xcb_timestamp_t> m_claims;
};

} // namespace

namespace X11SelectionOwner {

bool confirm(QClipboard::Mode mode)
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection)
        return true;
    const QtSelection selection(connection, mode);
    if (!selection.known())
        return false;
    if (selection.ownedByQt())
        return true;
    const xcb_timestamp_t now = serverTime();
    if (now == XCB_CURRENT_TIME)
        return false;
    StaleClearFilter::claimed(selection.qtWindow, selection.atom, now);
    xcb_set_selection_owner(connection, selection.qtWindow, selection.atom, now);
    const bool owned = selection.ownedByQt();
    qCInfo(lcPlatform) << "Qt's claim of the selection was out of date; claimed again:" << (owned ? "owned" : "still refused");
    return owned;
}

bool ownedElsewhere(QClipboard::Mode mode)
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection)
        return false;
    const QtSelection selection(connection, mode);
    return selection.known() && !selection.ownedByQt();
}

} // namespace X11SelectionOwner
