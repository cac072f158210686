// The X11 layers against the real X server of the test session: key codes and modifiers of the
// stored form, and grabbed shortcuts pressed with XTest.
#include "TestSupport.h"

#include "platform/GlobalShortcut.h"
#include "platform/linux/X11HotKeyGrabber.h"
#include "platform/linux/X11KeyMap.h"
#include "platform/linux/X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using testsupport::waitUntil;

namespace {

const GlobalShortcut controlPeriod{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier};

void key(KeySym keysym, bool down)
{
    Display* display = X11Session::display();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    XFlush(display);
}

struct Counter {
    int presses = 0;
    int releases = 0;
};

void count(X11HotKeyGrabber& grabber, Counter& counter)
{
    QObject::connect(&grabber, &HotKeyGrabber::pressed, [&counter] { ++counter.presses; });
    QObject::connect(&grabber, &HotKeyGrabber::released, [&counter] { ++counter.releases; });
}

} // namespace

TEST(X11KeyMap, StoredKeyCodesAndModifiersBecomeKeySymbolsAndXMasks)
{
    const struct {
        int code;
        std::optional<unsigned long> keysym;
    } keys[] = {
        {47, XK_period}, {53, XK_Escape}, {0, XK_a}, {9, XK_v}, {8, XK_c}, {49, XK_space},
        {122, XK_F1}, {126, XK_Up}, {82, XK_KP_0}, {10, std::nullopt}, {255, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& k : keys)
        EXPECT_EQ(X11KeyMap::keysymForKeyCode(k.code), k.keysym) << k.code;

    const struct {
        int modifiers;
        unsigned int mask;
    } modifiers[] = {
        {0, 0u},
        {GlobalShortcut::commandModifier, unsigned(ControlMask)},
        {GlobalShortcut::controlModifier, unsigned(ControlMask)},
        {GlobalShortcut::commandModifier | GlobalShortcut::controlModifier, unsigned(ControlMask)},
        {GlobalShortcut::shiftModifier | GlobalShortcut::optionModifier, unsigned(ShiftMask | Mod1Mask)},
    };
    for (const auto& m : modifiers)
        EXPECT_EQ(X11KeyMap::modifierMask(m.modifiers), m.mask) << m.modifiers;
}

TEST(X11HotKeyGrabber, AHeldShortcutIsOnePressAndOneRelease)
{
    ASSERT_NE(X11Session::display(), nullptr);
    X11HotKeyGrabber grabber;
    EXPECT_TRUE(grabber.unavailableReason().isEmpty());
    ASSERT_TRUE(grabber.grab(controlPeriod));
    Counter counter;
    count(grabber, counter);

    key(XK_Control_L, true);
    key(XK_period, true);
    ASSERT_TRUE(waitUntil([&] { return counter.presses == 1; }));
    // Held past the server's auto-repeat delay: the repeated presses are dropped.
    EXPECT_TRUE(waitUntil([&] { return grabber.repeatedPressesDropped() >= 3; }, 5000));
    EXPECT_EQ(counter.releases, 0);
    // The modifier goes up first: the release still belongs to the shortcut.
    key(XK_Control_L, false);
    key(XK_period, false);
    ASSERT_TRUE(waitUntil([&] { return counter.releases == 1; }));
    EXPECT_EQ(counter.presses, 1);

    // Lock keys do not hide the shortcut; a chord with other modifiers is not it.
    key(XK_Caps_Lock, true);
    key(XK_Caps_Lock, false);
    key(XK_Control_L, true);
    key(XK_period, true);
    key(XK_period, false);
    key(XK_Control_L, false);
    key(XK_Caps_Lock, true);
    key(XK_Caps_Lock, false);
    EXPECT_TRUE(waitUntil([&] { return counter.presses == 2 && counter.releases == 2; }));

    // Given back: no longer reported. Escape, grabbed now and pressed after it, is; its report
    // comes after any the earlier keys could have made.
    grabber.ungrab(controlPeriod);
    const GlobalShortcut escape{GlobalShortcut::escapeKeyCode, 0};
    ASSERT_TRUE(grabber.grab(escape));
    QList<GlobalShortcut> pressed;
    QObject::connect(&grabber, &HotKeyGrabber::pressed, [&pressed](const GlobalShortcut& shortcut) { pressed << shortcut; });
    key(XK_Control_L, true);
    key(XK_period, true);
    key(XK_period, false);
    key(XK_Control_L, false);
    key(XK_Escape, true);
    key(XK_Escape, false);
    ASSERT_TRUE(waitUntil([&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<GlobalShortcut>{escape});
}

TEST(X11HotKeyGrabber, ACombinationHeldByAnotherProgramIsRefused)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode escape = XKeysymToKeycode(other, XK_Escape);
    XGrabKey(other, escape, ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    X11HotKeyGrabber grabber;
    EXPECT_FALSE(grabber.grab(GlobalShortcut{GlobalShortcut::escapeKeyCode, GlobalShortcut::shiftModifier}));
    EXPECT_TRUE(grabber.grab(GlobalShortcut{GlobalShortcut::escapeKeyCode, 0}));
    XCloseDisplay(other);
}

TEST(X11HotKeyGrabber, AKeyGrabbedWithAnyModifiersIsReportedWhateverIsHeld)
{
    X11HotKeyGrabber grabber;
    const GlobalShortcut escape{GlobalShortcut::escapeKeyCode, 0};
    ASSERT_TRUE(grabber.grab(controlPeriod));
    ASSERT_TRUE(grabber.grab(escape, HotKeyGrabber::Modifiers::any));
    QList<GlobalShortcut> pressed;
    QObject::connect(&grabber, &HotKeyGrabber::pressed, [&pressed](const GlobalShortcut& shortcut) { pressed << shortcut; });

    // Alone, with Shift, and with Control while Control+period is still held (its grab has the
    // keyboard then).
    key(XK_Escape, true);
    key(XK_Escape, false);
    key(XK_Shift_L, true);
    key(XK_Escape, true);
    key(XK_Escape, false);
    key(XK_Shift_L, false);
    key(XK_Control_L, true);
    key(XK_period, true);
    key(XK_Escape, true);
    key(XK_Escape, false);
    key(XK_period, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() == 4; })) << pressed.size();
    EXPECT_EQ(pressed, (QList<GlobalShortcut>{escape, escape, controlPeriod, escape}));

    // Given back: Escape is the other applications' again.
    grabber.ungrab(escape);
    key(XK_Control_L, true);
    key(XK_Escape, true);
    key(XK_Escape, false);
    key(XK_Control_L, false);
    key(XK_Control_L, true);
    key(XK_period, true);
    key(XK_period, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() == 5; }));
    EXPECT_EQ(pressed.last(), controlPeriod);
}
