// The settings pages' on/off row: it shows what its binding reads, writes a flip through the
// binding, and shows the binding's answer when the setter refuses or changes the value.
#include "ScreenRender.h"
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "settings/views/SettingsToggle.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The key that the getter and the setter share. The test writes the starting value under it and
// reads it back after the click to see what the setter really stored.
const QString kKey = QStringLiteral("cleanUpDictation");

} // namespace

// Each case starts from a stored value and clicks the switch once. It then checks three things:
// the setter ran exactly once, the switch ends at afterClick, and the stored value ends at
// afterClick. For example, refuses with stored true: the click asks for false, the setter leaves
// the key at true, and the switch must come back on because it shows what the getter reads, not
// what was clicked.
TEST(SettingsToggleTest, AFlipGoesThroughTheBindingAndTheSwitchShowsWhatItReads)
{
    // stores writes the value it is asked for, refuses writes nothing, and storesOn writes true
    // whatever it is asked for. So in the last case, stored true and a click asking for false
    // still end at true.
    enum class Setter { stores, refuses, storesOn };
    struct Case {
        const char* name;
        Setter setter;
        bool stored;
        bool afterClick;
    };
    const Case cases[] = {
        {"a plain setting turns on", Setter::stores, false, true},
        {"a plain setting turns off", Setter::stores, true, false},
        {"a setter that refuses keeps the switch off", Setter::refuses, false, false},
        {"a setter that refuses keeps the switch on", Setter::refuses, true, true},
        {"a setter that stores on whatever it gets", Setter::storesOn, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and defaults file for each case, so no value carries over from the case
        // before.
        testsupport::TempFolder folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        defaults.setBool(kKey, c.stored);
        int writes = 0;
        // The binding is a getter and setter pair over the defaults. The setter counts its calls
        // in writes before it decides, by the case, whether to store anything.
        SettingsToggle row(QStringLiteral("Clean up dictation"), QStringLiteral("Remove filler words"),
                           {[&] { return defaults.boolValue(kKey); },
                            [&](bool value) {
                                ++writes;
                                if (c.setter == Setter::stores)
                                    defaults.setBool(kKey, value);
                                else if (c.setter == Setter::storesOn)
                                    defaults.setBool(kKey, true);
                            }});
        row.resize(420, row.sizeHint().height());
        row.show();
        // The switch is found by its object name. If that name changes, the lookup returns null
        // and the ASSERT ends the case.
        AccentSwitchToggleStyle* toggle = row.findChild<AccentSwitchToggleStyle*>(QStringLiteral("settingsToggle.switch"));
        ASSERT_NE(toggle, nullptr);
        // Before any click the switch already matches the stored value, so the row has read the
        // getter by the time it is shown.
        EXPECT_EQ(toggle->isChecked(), c.stored);

        QTest::mouseClick(toggle, Qt::LeftButton);
        // One write per click, even when the setter refuses or stores something else. The row does
        // not call the setter a second time to bring the value in line.
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(toggle->isChecked(), c.afterClick);
        EXPECT_EQ(defaults.boolValue(kKey), c.afterClick);
    }
}

// The title and description are shown as given, and the title doubles as the switch's accessible
// name. Space flips through the setter. Showing the row again rereads the getter. Each appearance
// renders without clipped texts or unnamed controls.
TEST(SettingsToggleTest, ShowsItsTextsAsGivenAndFlipsFromTheKeyboard)
{
    bool value = false;
    const QString description = QStringLiteral("Keep the transcribed text on the clipboard after auto-insert, so you can paste it "
                                               "elsewhere");
    SettingsToggle row(QStringLiteral("Also copy transcription to clipboard"), description,
                       {[&] { return value; }, [&](bool on) { value = on; }});
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("Also copy transcription to clipboard"));
    EXPECT_EQ(row.descriptionLabel()->text(), description);
    EXPECT_EQ(row.toggle()->accessibleName(), QStringLiteral("Also copy transcription to clipboard"));

    row.resize(380, 80);
    row.show();
    row.toggle()->setFocus();
    // Space on the focused switch reaches the same setter as a mouse click.
    QTest::keyClick(row.toggle(), Qt::Key_Space);
    EXPECT_TRUE(value);

    // A value changed elsewhere shows the next time the row is shown.
    value = false;
    // Hiding and showing again makes the row read the getter anew. Without it the switch would
    // still be on after value was set to false behind its back.
    row.hide();
    row.show();
    EXPECT_FALSE(row.toggle()->isChecked());

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&row, appearance);
        // Light pairs with off and dark with on, so the two pictures show the knob on opposite
        // sides.
        value = appearance == Appearance::dark;
        row.refresh();
        // The knob ends its spring before the picture.
        testsupport::advanceAnimations(AccentSwitchToggleStyle::springMs);
        // The knob sits at +8 when on and at -8 when off. It is read only after the animations
        // have advanced by springMs, so the spring has come to rest.
        EXPECT_EQ(row.toggle()->knobOffset(), value ? 8.0 : -8.0);
        // Takes the height for 380 pixels of width when the row reports one (greater than 0), and
        // the size hint otherwise, so a wrapping description gets the room it needs.
        row.resize(380, row.heightForWidth(380) > 0 ? row.heightForWidth(380) : row.sizeHint().height());
        // listed gives an empty string when the list is empty, so a failure prints each clipped
        // text or unnamed control by name.
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&row)), "");
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(&row)), "");
        EXPECT_TRUE(screenrender::savePng(&row, appearance == Appearance::dark ? QStringLiteral("settings-toggle-dark.png")
                                                                                : QStringLiteral("settings-toggle-light.png"),
                                          2.0));
    }
}
