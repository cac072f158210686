#include "platform/linux/X11SelectionOwner.h"

#include "platform/PlatformLog.h"
#include "platform/linux/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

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

// A connection of this module's own to the X server (Qt's hands its events to Qt): it hears of
// every change of owner of the clipboard and the primary selection, through XFixes, and reads the
// server's current time.
class SelectionWatch {
public:
    struct Change {
        Atom selection;
        Window owner;
        // The time the server stamped the change with: the claim's own, or its current time for
        // a claim made with CurrentTime.
        Time time;
    };
    struct Sync {
        Time now = CurrentTime;
        // The changes of owner the server made since the last sync, in its order.
        std::vector<Change> changes;

        std::vector<Change> changesOf(unsigned long selection) const
        {
            std::vector<Change> of;
            std::copy_if(changes.begin(), changes.end(), std::back_inserter(of),
                         [selection](const Change& change) { return change.selection == selection; });
            return of;
        }
    };

    static SelectionWatch& instance()
    {
        static SelectionWatch watch;
        return watch;
    }

    // A round trip through the server; nothing when the watch could not be set up.
    std::optional<Sync> sync()
    {
        if (!m_display)
            return std::nullopt;
        XChangeProperty(m_display, m_window, m_property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        Sync sync;
        // The server sends the notice of that change after every event it generated before it.
        for (;;) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == m_window && event.xproperty.atom == m_property) {
                sync.now = event.xproperty.time;
                return sync;
            }
            if (event.type == m_eventBase + XFixesSelectionNotify) {
                const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
                sync.changes.push_back({notice.selection, notice.owner, notice.selection_timestamp});
            }
        }
    }

private:
    SelectionWatch()
    {
        Display* qtDisplay = X11Session::display();
        if (!qtDisplay)
            return;
        Display* display = XOpenDisplay(XDisplayString(qtDisplay));
        if (!display)
            return;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (!XFixesQueryExtension(display, &m_eventBase, &errorBase) || !XFixesQueryVersion(display, &major, &minor)) {
            XCloseDisplay(display);
            return;
        }
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        m_window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                                 &attributes);
        m_property = XInternAtom(display, "_QV_SERVER_TIME", False);
        for (const Atom selection : {Atom(XA_PRIMARY), XInternAtom(display, "CLIPBOARD", False)})
            XFixesSelectSelectionInput(display, m_window, selection, XFixesSetSelectionOwnerNotifyMask);
        XSync(display, False);
        m_display = display;
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_property = 0;
    int m_eventBase = 0;
};

// Whether server time `time` is `since` or later; the server's clock wraps around.
bool notBefore(Time time, Time since)
{
    return qint32(quint32(time) - quint32(since)) >= 0;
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

Write write(QClipboard::Mode mode, const std::function<void()>& give)
{
    xcb_connection_t* connection = X11Session::connection();
    if (!connection) {
        give();
        return Write::owned;
    }
    SelectionWatch& watch = SelectionWatch::instance();
    const std::optional<SelectionWatch::Sync> before = watch.sync();
    give();
    const QtSelection selection(connection, mode);
    if (!selection.known())
        return Write::failed;
    const std::optional<SelectionWatch::Sync> after = before ? watch.sync() : std::nullopt;
    if (!after) {
        // Without the server's account of the changes a refused claim cannot be told from one
        // overtaken: whoever holds the selection keeps it.
        return selection.ownedByQt() ? Write::owned : Write::takenAfter;
    }

    const std::vector<SelectionWatch::Change> changes = after->changesOf(selection.atom);
    const auto qtsClaim = std::find_if(changes.rbegin(), changes.rend(),
                                       [&](const SelectionWatch::Change& change) { return change.owner == selection.qtWindow; });
    if (qtsClaim != changes.rend()) {
        if (qtsClaim == changes.rbegin())
            return Write::owned;
        qCInfo(lcPlatform) << "Another program took the selection right after Qt's claim; its copy stays.";
        return Write::takenAfter;
    }

    // Refused: Qt's time is older than the selection's last change. A change the server stamped
    // with the time the write began, or later, may have come after Qt's claim: it stays.
    const Time began = before->now;
    if (std::any_of(changes.begin(), changes.end(), [&](const auto& change) { return notBefore(change.time, began); })) {
        qCInfo(lcPlatform) << "Qt's claim of the selection was refused, and another program took it as the write began; its copy stays.";
        return Write::takenAfter;
    }
    // Claimed again one millisecond before the write began, so that the server refuses the claim
    // when anybody took the selection since; or at the time of the last change before the write
    // began when that was later (in the same millisecond), which is to be replaced.
    const std::vector<SelectionWatch::Change> earlier = before->changesOf(selection.atom);
    Time claimTime = began > 1 ? began - 1 : began;
    if (!earlier.empty() && notBefore(earlier.back().time, claimTime))
        claimTime = earlier.back().time;
    StaleClearFilter::claimed(selection.qtWindow, selection.atom, xcb_timestamp_t(claimTime));
    xcb_set_selection_owner(connection, selection.qtWindow, selection.atom, xcb_timestamp_t(claimTime));
    const bool owned = selection.ownedByQt();
    qCInfo(lcPlatform) << "Qt's claim of the selection was out of date; claimed again:"
                       << (owned ? "owned" : "refused, another program's newer copy stays");
    return owned ? Write::owned : Write::takenAfter;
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
