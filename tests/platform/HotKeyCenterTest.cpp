/*
 * Tests GlobalShortcut's stored JSON form and HotKeyCenter. HotKeyCenter keeps one shortcut per
 * name in UserDefaults and grabs the enabled ones through an InMemoryHotKeyGrabber. The tests
 * press and release keys on that grabber directly and inspect what it holds. Each test has its own
 * temporary defaults file, so no stored shortcut carries over between tests.
 */
#include "TestSupport.h"

#include "platform/GlobalShortcut.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QStringList>

using testsupport::TempFolder;

namespace {
// The stored-form test below shows this one as key code 47 with modifiers 256.
const GlobalShortcut controlPeriod{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier};
const GlobalShortcut escape{GlobalShortcut::escapeKeyCode, 0};
} // namespace

TEST(GlobalShortcut, StoredFormIsTheCompactJsonOfBothCodes)
{
    // Keys come in a fixed order with no spaces, and parsing the text gives back an equal
    // shortcut.
    EXPECT_EQ(controlPeriod.toJson(), QStringLiteral("{\"carbonKeyCode\":47,\"carbonModifiers\":256}"));
    EXPECT_EQ(GlobalShortcut::fromJson(controlPeriod.toJson()), controlPeriod);

    // Key order does not matter and extra fields are ignored. Empty text, non-objects, arrays, a
    // missing field, and a code given as a string or a fraction all parse to nullopt.
    const struct {
        const char* text;
        std::optional<GlobalShortcut> expected;
    } cases[] = {
        {R"({"carbonModifiers":0,"carbonKeyCode":53})", escape},
        {R"({"carbonKeyCode":9,"carbonModifiers":4352,"extra":true})", GlobalShortcut{9, 4352}},
        {"false", std::nullopt},
        {"", std::nullopt},
        {R"({"carbonKeyCode":47})", std::nullopt},
        {R"({"carbonKeyCode":"47","carbonModifiers":256})", std::nullopt},
        {R"({"carbonKeyCode":47.5,"carbonModifiers":256})", std::nullopt},
        {R"([47,256])", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalShortcut::fromJson(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(HotKeyCenter, EnabledNamesRunTheirHandlersInOrderAndSkipNamesWithoutAShortcut)
{
    TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter center(defaults, grabber);
    // Setting a shortcut writes its JSON under "globalShortcut_" followed by the name.
    center.setShortcut(QStringLiteral("hold"), controlPeriod);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("globalShortcut_hold")), controlPeriod.toJson());

    QStringList calls;
    center.addKeyDownHandler(QStringLiteral("hold"), [&] { calls << QStringLiteral("down 1"); });
    // Two key-down handlers on one name both run, in the order they were added.
    center.addKeyDownHandler(QStringLiteral("hold"), [&] { calls << QStringLiteral("down 2"); });
    center.addKeyUpHandler(QStringLiteral("hold"), [&] { calls << QStringLiteral("up"); });
    center.addKeyDownHandler(QStringLiteral("unset"), [&] { calls << QStringLiteral("unset"); });

    // A name with no shortcut stays disabled, and only the set combination is grabbed.
    center.enable({QStringLiteral("hold"), QStringLiteral("unset")});
    EXPECT_TRUE(center.isEnabled(QStringLiteral("hold")));
    EXPECT_FALSE(center.isEnabled(QStringLiteral("unset")));
    EXPECT_EQ(grabber.grabbed(), QList<GlobalShortcut>{controlPeriod});

    grabber.press(controlPeriod);
    grabber.release(controlPeriod);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("down 1"), QStringLiteral("down 2"), QStringLiteral("up")}));

    // Removing the handlers leaves the grab in place, but a press then runs nothing.
    center.removeAllHandlers(QStringLiteral("hold"));
    grabber.press(controlPeriod);
    EXPECT_EQ(calls.size(), 3);

    // Disabling the only user of the combination releases it.
    center.disable({QStringLiteral("hold")});
    EXPECT_TRUE(grabber.grabbed().isEmpty());
}

TEST(HotKeyCenter, ChangingOrClearingAnEnabledShortcutMovesTheGrab)
{
    TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter center(defaults, grabber);
    center.setShortcut(QStringLiteral("a"), controlPeriod);
    center.setShortcut(QStringLiteral("b"), controlPeriod);
    // Both names are enabled on one combination, which is grabbed once.
    center.enable({QStringLiteral("a"), QStringLiteral("b")});

    // Two names on one combination: it stays taken until neither uses it.
    center.disable({QStringLiteral("a")});
    EXPECT_TRUE(grabber.isGrabbed(controlPeriod));

    // Moving b to escape releases the old combination, since a is no longer enabled there, and
    // grabs escape.
    center.setShortcut(QStringLiteral("b"), escape);
    EXPECT_EQ(grabber.grabbed(), QList<GlobalShortcut>{escape});

    // Clearing an enabled shortcut releases its grab. The stored value reads as false but stays
    // present, so a cleared shortcut differs from one never set.
    center.setShortcut(QStringLiteral("b"), std::nullopt);
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_EQ(center.shortcut(QStringLiteral("b")), std::nullopt);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("globalShortcut_b")));
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("globalShortcut_b")));
}
