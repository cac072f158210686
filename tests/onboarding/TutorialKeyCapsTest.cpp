/*
 * Checks how TutorialKeyCaps turns a stored global shortcut into the key-cap labels the tutorial
 * shows. With nothing stored it gives the first-launch shortcut. Modifiers come out as Ctrl, Alt
 * and Shift in that order, whatever bits were set, and the key follows them; a code without a name
 * becomes "Key" followed by its number.
 */
#include "onboarding/TutorialKeyCaps.h"

#include <gtest/gtest.h>

namespace {

TEST(TutorialKeyCaps, ModifiersComeInAFixedOrderBeforeTheKey)
{
    // The command modifier is labelled Ctrl in every expected list below.
    const int command = GlobalShortcut::commandModifier;
    const int shift = GlobalShortcut::shiftModifier;
    const int option = GlobalShortcut::optionModifier;
    const int control = GlobalShortcut::controlModifier;
    const struct {
        const char* name;
        std::optional<GlobalShortcut> shortcut;
        QStringList caps;
    } cases[] = {
        {"nothing stored: the first-launch shortcut", std::nullopt, {QStringLiteral("Ctrl"), QStringLiteral(".")}},
        {"shift, command, K", GlobalShortcut{40, shift | command}, {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("K")}},
        {"every modifier", GlobalShortcut{49, shift | control | option | command},
         {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Space")}},
        {"a function key alone", GlobalShortcut{96, 0}, {QStringLiteral("F5")}},
        {"an unknown key", GlobalShortcut{200, option}, {QStringLiteral("Alt"), QStringLiteral("Key 200")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TutorialKeyCaps::caps(c.shortcut), c.caps) << c.name;
}

} // namespace
