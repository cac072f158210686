/*
 * Drives KeyboardShortcutService through a HotKeyCenter that sits on an in-memory grabber, stored
 * defaults in a temporary folder and a manual clock. This puts both key presses and time under
 * test control. Each test builds a Fixture, calls make() to create the service, registers
 * shortcuts with counting callbacks, and then taps keys on the grabber. The tests pin down the
 * default stored on first launch and the 100 ms press debounce that each shortcut keeps for
 * itself. They also cover the signals for each shortcut, unregistering, the Escape cancel shortcut
 * grabbed only while active, and silence once the service is destroyed.
 */
#include "TestSupport.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/GlobalShortcut.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ManualClock;
using testsupport::TempFolder;

namespace {

const GlobalShortcut controlPeriod{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier};
const GlobalShortcut escape{GlobalShortcut::escapeKeyCode, 0};
const GlobalShortcut controlE{14, GlobalShortcut::controlModifier};
// Names under which HotKeyCenter stores the hold-to-record and cancel shortcuts, used as keys for
// shortcut() and setShortcut().
const QString hold = QString::fromLatin1(KeyboardShortcutService::holdToRecord);
const QString cancel = QString::fromLatin1(KeyboardShortcutService::cancelRecording);

// Members are built in declaration order, so the defaults file lives in the folder before
// HotKeyCenter reads it. They are destroyed in reverse, so service goes before the clock, hotKeys
// and grabber it was built from.
struct Fixture {
    TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys{defaults, grabber};
    ManualClock clock;
    std::unique_ptr<KeyboardShortcutService> service;
    int presses = 0;
    int releases = 0;

    // Creating the service is what stores the default hold shortcut when none is set, so a test
    // can store or clear a shortcut before calling this. Calling it again replaces the previous
    // service.
    KeyboardShortcutService& make()
    {
        service = std::make_unique<KeyboardShortcutService>(hotKeys, clock.clock());
        return *service;
    }
    KeyboardShortcutService::Callback press() { return [this] { ++presses; }; }
    KeyboardShortcutService::Callback release() { return [this] { ++releases; }; }
    // A press and its release at the same clock time; the clock only moves through
    // clock.advance().
    void tap(const GlobalShortcut& shortcut)
    {
        grabber.press(shortcut);
        grabber.release(shortcut);
    }
};

} // namespace

TEST(KeyboardShortcutService, FirstLaunchStoresControlPeriodAndKeepsAStoredShortcut)
{
    Fixture f;
    f.make();
    EXPECT_EQ(f.hotKeys.shortcut(hold), controlPeriod);
    EXPECT_EQ(f.defaults.stringValue(QStringLiteral("globalShortcut_holdToRecord")),
              QStringLiteral("{\"carbonKeyCode\":47,\"carbonModifiers\":256}"));

    // Each fixture has its own temporary folder, so g and h start from empty defaults apart from
    // what they set themselves.
    Fixture g;
    g.hotKeys.setShortcut(hold, controlE);
    g.make();
    EXPECT_EQ(g.hotKeys.shortcut(hold), controlE);

    // A cleared shortcut gets the default again at the next start.
    Fixture h;
    h.hotKeys.setShortcut(hold, std::nullopt);
    h.make();
    EXPECT_EQ(h.hotKeys.shortcut(hold), controlPeriod);
}

TEST(KeyboardShortcutService, PressesCloserThanATenthOfASecondAreDroppedButReleasesPass)
{
    Fixture f;
    f.make().registerHoldToRecordShortcut(f.press(), f.release());

    // Milliseconds after the previous step, and whether that press is accepted: the reference is
    // the last accepted press, and exactly 0.1 s later counts as far enough.
    const struct {
        int afterMs;
        bool accepted;
    } steps[] = {{0, true}, {50, false}, {49, false}, {1, true}, {99, false}, {1, true}, {500, true}};
    int expectedPresses = 0;
    int step = 0;
    for (const auto& s : steps) {
        f.clock.advance(s.afterMs);
        f.tap(controlPeriod);
        expectedPresses += s.accepted ? 1 : 0;
        EXPECT_EQ(f.presses, expectedPresses) << "step " << step;
        // Every release reaches its callback, whether or not its press was accepted, so releases
        // equal the step count.
        EXPECT_EQ(f.releases, ++step);
    }
}

TEST(KeyboardShortcutService, EachRecordingShortcutHasItsOwnDebounceAndARegistrationKeepsItsFirstCallbacks)
{
    Fixture f;
    KeyboardShortcutService& service = f.make();
    f.hotKeys.setShortcut(QString::fromLatin1(KeyboardShortcutService::triggerTalvoEdit), controlE);
    int edits = 0;
    service.registerHoldToRecordShortcut(f.press(), f.release());
    service.registerTalvoEditShortcut([&] { ++edits; }, {});
    // Ignored: only the first registration's callbacks are kept, so this lambda must never run.
    service.registerTalvoEditShortcut([] { FAIL() << "a second registration replaced the callbacks"; }, {});
    EXPECT_TRUE(service.talvoEditRegistered());

    // No time passes between these taps. The first edit press is accepted right after the hold
    // press because each shortcut has its own debounce, and the second edit press is dropped by
    // the edit shortcut's own.
    f.tap(controlPeriod);
    f.tap(controlE);
    f.tap(controlE);
    EXPECT_EQ(f.presses, 1);
    EXPECT_EQ(edits, 1);
}

TEST(KeyboardShortcutService, EachRecordingShortcutSignalsItsOwnPressesAndReleases)
{
    Fixture f;
    KeyboardShortcutService& service = f.make();
    const GlobalShortcut controlL{37, GlobalShortcut::controlModifier};
    f.hotKeys.setShortcut(QString::fromLatin1(KeyboardShortcutService::holdToRecordSecondaryLanguage), controlE);
    f.hotKeys.setShortcut(QString::fromLatin1(KeyboardShortcutService::triggerTalvoEdit), controlL);
    QStringList heard;
    // Connects one service signal to a lambda that appends its label, so the order of signals
    // across all shortcuts can be checked in one list.
    const auto hear = [&](void (KeyboardShortcutService::*signal)(), const char* what) {
        QObject::connect(&service, signal, [&heard, what] { heard.append(QLatin1String(what)); });
    };
    hear(&KeyboardShortcutService::holdToRecordPressed, "hold down");
    hear(&KeyboardShortcutService::holdToRecordReleased, "hold up");
    hear(&KeyboardShortcutService::secondaryLanguagePressed, "secondary down");
    hear(&KeyboardShortcutService::secondaryLanguageReleased, "secondary up");
    hear(&KeyboardShortcutService::talvoEditPressed, "edit down");
    hear(&KeyboardShortcutService::talvoEditReleased, "edit up");

    // Nothing before the registration; after it, with or without callbacks, every key its own
    // pair, and a press the debounce drops is not sent while its release is.
    f.tap(controlPeriod);
    EXPECT_TRUE(heard.isEmpty());
    service.registerHoldToRecordShortcut(f.press(), f.release());
    service.registerSecondaryLanguageShortcut();
    service.registerTalvoEditShortcut();
    f.tap(controlPeriod);
    f.tap(controlE);
    f.tap(controlL);
    // Same clock time as the earlier hold tap, so its press is dropped and only hold up is heard,
    // giving presses 1 and releases 2.
    f.tap(controlPeriod);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("hold down"), QStringLiteral("hold up"), QStringLiteral("secondary down"),
                                  QStringLiteral("secondary up"), QStringLiteral("edit down"), QStringLiteral("edit up"),
                                  QStringLiteral("hold up")}));
    EXPECT_EQ(f.presses, 1);
    EXPECT_EQ(f.releases, 2);
}

TEST(KeyboardShortcutService, UnregisteringTakesHoldAndCancelBackAndANewRegistrationCallsOnce)
{
    Fixture f;
    KeyboardShortcutService& service = f.make();
    f.hotKeys.setShortcut(QString::fromLatin1(KeyboardShortcutService::holdToRecordSecondaryLanguage), controlE);
    int secondary = 0;
    service.registerHoldToRecordShortcut([] { FAIL() << "old callback"; }, {});
    service.registerSecondaryLanguageShortcut([&] { ++secondary; }, {});
    service.registerCancelRecordingShortcut([] {});

    // Expected to drop hold and cancel and to release the hold key from the grabber, while the
    // secondary language shortcut stays registered and keeps firing.
    service.unregisterRecordingShortcuts();
    EXPECT_FALSE(service.holdToRecordRegistered());
    EXPECT_FALSE(service.cancelRecordingRegistered());
    EXPECT_FALSE(f.grabber.isGrabbed(controlPeriod));
    EXPECT_TRUE(service.secondaryLanguageRegistered());

    // After unregistering, a new registration takes the new callbacks; the failing one from before
    // is never called.
    service.registerHoldToRecordShortcut(f.press(), f.release());
    f.tap(controlPeriod);
    f.tap(controlE);
    EXPECT_EQ(f.presses, 1);
    EXPECT_EQ(secondary, 1);
}

TEST(KeyboardShortcutService, EscapeReplacesTheCancelShortcutAndIsTakenOnlyWhileActive)
{
    Fixture f;
    // Stored before make() so there is a non-Escape cancel shortcut for registration to replace.
    f.hotKeys.setShortcut(cancel, controlE);
    KeyboardShortcutService& service = f.make();
    int cancels = 0;
    service.registerCancelRecordingShortcut([&] { ++cancels; });
    EXPECT_EQ(f.hotKeys.shortcut(cancel), escape);
    // Registering alone must not grab Escape, since a grab takes the key away from every other
    // application.
    EXPECT_FALSE(f.grabber.isGrabbed(escape)) << "Escape taken from every application";

    service.setCancelRecordingActive(true);
    EXPECT_TRUE(f.grabber.isGrabbed(escape));
    f.grabber.press(escape);
    // Only presses are sent here and both count, so cancel fires on press and has no debounce.
    f.grabber.press(escape); // no debounce on cancel
    EXPECT_EQ(cancels, 2);
    // With the recording shortcut's modifiers (or any others) still held.
    for (const int modifiers : {GlobalShortcut::commandModifier, GlobalShortcut::shiftModifier | GlobalShortcut::optionModifier})
        f.grabber.press(GlobalShortcut{GlobalShortcut::escapeKeyCode, modifiers});
    EXPECT_EQ(cancels, 4);

    // Switching off must ungrab Escape and stop cancel callbacks, for Escape with modifiers too.
    service.setCancelRecordingActive(false);
    EXPECT_FALSE(f.grabber.isGrabbed(escape));
    f.grabber.press(escape);
    f.grabber.press(GlobalShortcut{GlobalShortcut::escapeKeyCode, GlobalShortcut::commandModifier});
    EXPECT_EQ(cancels, 4);

    // Registered while active: taken at once.
    Fixture g;
    KeyboardShortcutService& other = g.make();
    // Reverse order, active first and then registration, which must grab Escape right away.
    other.setCancelRecordingActive(true);
    other.registerCancelRecordingShortcut([] {});
    EXPECT_TRUE(g.grabber.isGrabbed(escape));
}

TEST(KeyboardShortcutService, HandlersDoNothingOnceTheServiceIsGone)
{
    Fixture f;
    f.make().registerHoldToRecordShortcut(f.press(), f.release());
    // The grabber still exists and still delivers the keys after the service is gone; no callback
    // may run.
    f.service.reset();
    f.tap(controlPeriod);
    EXPECT_EQ(f.presses, 0);
    EXPECT_EQ(f.releases, 0);
}
