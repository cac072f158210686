/*
 * Types a paste or copy chord into the focused window by faking key events through XTest on Qt's
 * Xlib display. unavailableReason explains in the user's terms when X11 or XTest is missing, and
 * send checks the same conditions again before each chord.
 */
#include "platform/linux/XTestKeystrokeSender.h"

#include "platform/linux/X11Session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace {
bool hasXTest(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}
} // namespace

QString XTestKeystrokeSender::unavailableReason() const
{
    const QString reason = X11Session::unavailableReason(QStringLiteral("Pasting at the cursor and copying the selection"));
    if (!reason.isEmpty())
        return reason;
    // Checked only once X11 itself is present, since hasXTest needs a display.
    if (!hasXTest(X11Session::display())) {
        return QStringLiteral("Pasting at the cursor needs the XTest extension of the X server, "
                              "and this X server does not offer it.");
    }
    return {};
}

bool XTestKeystrokeSender::send(Chord chord)
{
    Display* display = X11Session::display();
    if (!display || !hasXTest(display))
        return false;
    std::vector<KeySym> keys;
    if (chord == Chord::primaryPaste) {
        keys = {XK_Shift_L, XK_Insert};
    } else {
        keys.push_back(XK_Control_L);
        if (chord == Chord::terminalPaste || chord == Chord::terminalCopy)
            keys.push_back(XK_Shift_L);
        // Example: terminalCopy becomes Control_L, Shift_L, c, while copy becomes Control_L, c.
        keys.push_back((chord == Chord::copy || chord == Chord::terminalCopy) ? XK_c : XK_v);
    }

    std::vector<KeyCode> codes;
    for (KeySym keysym : keys) {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        // Every keycode is looked up before any event is sent, so a missing key fails the chord
        // without leaving a key pressed.
        if (code == 0)
            return false;
        codes.push_back(code);
    }
    // Down in order, up in reverse order; the server keeps the order, so no pause is needed
    // between them.
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // Xlib buffers the fake events, and the flush sends them now.
    XFlush(display);
    return true;
}
