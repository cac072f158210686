/*
 * Checks how hex text becomes a colour, how the accent colour and a palette's appearance are told
 * apart, and which colour each tag colour name draws as; every check compares exact colours.
 */
#include "storage/Tag.h"
#include "ui/AppAccentColor.h"
#include "ui/HexColor.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace {

// One input and the exact red, green, blue and alpha expected from it.
struct HexCase {
    const char* text;
    int red, green, blue, alpha;
};

TEST(HexColorTest, ReadsTheFormsByTheLengthOfTheTrimmedText)
{
    // Three-digit forms double each digit, so F80 reads as FF8800, i.e. 255, 136, 0; eight-digit
    // forms put alpha first, so 80FF0000 is pure red with alpha 0x80 = 128; spaces around the text
    // and a leading # are dropped before the length counts.
    const HexCase cases[] = {
        {"#FF8800", 255, 136, 0, 255},
        {"FF8800", 255, 136, 0, 255},
        {"  #ff8800  ", 255, 136, 0, 255},
        {"F80", 255, 136, 0, 255},
        {"#F80", 255, 136, 0, 255},
        {"80FF0000", 255, 0, 0, 128},
        {"FFFF0000", 255, 0, 0, 255},
        {"4A7BA7", 0x4A, 0x7B, 0xA7, 255},
        // Lengths other than 3, 6 and 8 are opaque black.
        {"", 0, 0, 0, 255},
        {"F", 0, 0, 0, 255},
        {"FF", 0, 0, 0, 255},
        {"FFFF", 0, 0, 0, 255},
        {"FFFFF", 0, 0, 0, 255},
        {"FFFFFFF", 0, 0, 0, 255},
        {"FFFFFFFFF", 0, 0, 0, 255},
        // Nothing readable: the value stays 0.
        {"GGGGGG", 0, 0, 0, 255},
        {"GGGGGGGG", 0, 0, 0, 0},
        // Eight characters with the 0x prefix: alpha first, so fully transparent red.
        {"0xFF0000", 255, 0, 0, 0},
        // A mark inside the text stays and stops the reading: the value is FF.
        {"FF#000", 0, 0, 255, 255},
    };
    for (const HexCase& c : cases) {
        const QColor color = HexColor::fromHex(QString::fromLatin1(c.text));
        EXPECT_EQ(color, QColor(c.red, c.green, c.blue, c.alpha)) << c.text;
        // Every case, the black fallbacks included, must also yield an RGB-spec colour.
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.text;
    }
}

TEST(HexColorTest, AccentColorFollowsTheAppearance)
{
    const DynamicColor accent = AppAccentColor::color();
    EXPECT_EQ(accent.name(), QStringLiteral("AppAccentColor"));
    // The accent resolves to a light grey in dark and a near-black in light.
    EXPECT_EQ(accent.resolve(Appearance::dark), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(accent.resolve(Appearance::light), QColor(0x0E, 0x0E, 0x0E));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    // Only the Window colour differs between the two palettes: a dark grey ground must read as
    // dark and a light grey one as light.
    EXPECT_EQ(appearanceOf(dark), Appearance::dark);
    EXPECT_EQ(appearanceOf(light), Appearance::light);
}

// The colours that tags name, as the UI kit draws them.
TEST(HexColorTest, TagColoursDrawAsTheirHexOrTheAccent)
{
    const struct {
        const char* color;
        QColor expected;
    } cases[] = {
        {"blue", QColor(0x4A, 0x7B, 0xA7)},   {"green", QColor(0x5A, 0x8B, 0x5A)},
        {"yellow", QColor(0xC5, 0xA5, 0x72)}, {"orange", QColor(0xB8, 0x95, 0x6A)},
        {"purple", QColor(0x8B, 0x6B, 0xB1)}, {"red", QColor(0xB8, 0x5A, 0x5A)},
        {"pink", QColor(0xB5, 0x77, 0x9B)},   {"gray", QColor(0x8A, 0x8A, 0x8A)},
    };
    // Each listed tag colour name draws as one fixed colour, the same in both appearances.
    for (const auto& c : cases) {
        Tag tag;
        tag.color = QString::fromLatin1(c.color);
        const DynamicColor drawn = DynamicColor::of(tag.displayColor());
        EXPECT_EQ(drawn.resolve(Appearance::dark), c.expected) << c.color;
        EXPECT_EQ(drawn.resolve(Appearance::light), c.expected) << c.color;
    }
    // Names outside the list fall back to the accent, and the match is case sensitive: "Blue" does
    // not match "blue".
    for (const char* name : {"accent", "indigo", "Blue"}) {
        Tag tag;
        tag.color = QString::fromLatin1(name);
        const DynamicColor drawn = DynamicColor::of(tag.displayColor());
        EXPECT_EQ(drawn.name(), QStringLiteral("AppAccentColor")) << name;
        EXPECT_EQ(drawn.resolve(Appearance::light), QColor(0x0E, 0x0E, 0x0E)) << name;
        EXPECT_EQ(drawn.resolve(Appearance::dark), QColor(0xF5, 0xF5, 0xF5)) << name;
    }
}

} // namespace
