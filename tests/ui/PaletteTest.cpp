/*
 * Checks the theme's colour tables against fixed dark and light values. The tables cover named
 * colours looked up by string, the Loft palette's components, row surfaces with a few single
 * colours, and the Qt palette built for each appearance. Every resolved colour goes through
 * expectNear, which compares red, green and blue exactly and alpha within 0.005.
 */
#include "ui/AppTheme.h"
#include "ui/DynamicColor.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/ThemePalette.h"
#include "storage/ColorValue.h"

#include <gtest/gtest.h>

namespace {

QColor rgba(int r, int g, int b, qreal a = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(a);
    return c;
}

// Alpha is allowed 0.005 of slack; an expected 0.62 passes anywhere from 0.615 to 0.625.
void expectNear(const QColor& actual, const QColor& expected, const char* what)
{
    EXPECT_EQ(actual.red(), expected.red()) << what;
    EXPECT_EQ(actual.green(), expected.green()) << what;
    EXPECT_EQ(actual.blue(), expected.blue()) << what;
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.005) << what;
}

TEST(PaletteTest, NamedColoursResolveByAppearance)
{
    // Each named colour lists its dark and its light value; the light accent is near black and the
    // dark one near white.
    const struct {
        const char* name;
        QColor dark;
        QColor light;
    } cases[] = {
        {"AppAccentColor", rgba(0xF5, 0xF5, 0xF5), rgba(0x0E, 0x0E, 0x0E)},
        {"AppTextPrimary", rgba(255, 255, 255, 0.8), rgba(0, 0, 0, 0.6)},
        {"AppTextSecondary", rgba(255, 255, 255, 0.6), rgba(0, 0, 0, 0.58)},
        {"AppCardBackground", rgba(0x13, 0x13, 0x14, 0.34), rgba(255, 255, 255, 0.24)},
        {"AppCardBorder", rgba(255, 255, 255, 0.6), rgba(0xDB, 0xDB, 0xDB, 0.8)},
        {"AppFormBackground", rgba(0x12, 0x12, 0x13, 0.25), rgba(255, 255, 255, 0.24)},
        {"AppTabBackground", rgba(0x2D, 0x2E, 0x33, 0.1), rgba(0, 0, 0, 0.03)},
        {"AppThemeBorder", rgba(255, 255, 255, 0.1), rgba(0, 0, 0, 0.15)},
    };
    for (const auto& c : cases) {
        // byName answers std::nullopt for an unknown name, as the last check shows.
        const auto color = NamedColor::byName(QString::fromLatin1(c.name));
        ASSERT_TRUE(color.has_value()) << c.name;
        // The resolved colour keeps the name it was looked up by.
        EXPECT_EQ(color->name(), QString::fromLatin1(c.name));
        expectNear(color->resolve(Appearance::dark), c.dark, c.name);
        expectNear(color->resolve(Appearance::light), c.light, c.name);
        // A record that names the colour draws it, not the accent.
        expectNear(DynamicColor::of(ColorValue::named(QString::fromLatin1(c.name))).resolve(Appearance::dark), c.dark, c.name);
    }
    EXPECT_FALSE(NamedColor::byName(QStringLiteral("AppNoSuchColour")).has_value());
}

// The same table layout serves the palette's components, each resolved in both appearances.
TEST(PaletteTest, LoftPaletteComponents)
{
    const struct {
        const char* what;
        const DynamicColor& color;
        QColor dark;
        QColor light;
    } cases[] = {
        {"primaryText", LoftPalette::primaryText(), rgba(245, 245, 245), rgba(14, 14, 14)},
        {"secondaryText", LoftPalette::secondaryText(), rgba(245, 245, 245, 0.62), rgba(14, 14, 14, 0.62)},
        {"tertiaryText", LoftPalette::tertiaryText(), rgba(245, 245, 245, 0.50), rgba(14, 14, 14, 0.58)},
        {"hairline", LoftPalette::hairline(), rgba(245, 245, 245, 0.14), rgba(14, 14, 14, 0.10)},
        {"faintHairline", LoftPalette::faintHairline(), rgba(245, 245, 245, 0.07), rgba(14, 14, 14, 0.05)},
        {"inverseText", LoftPalette::inverseText(), rgba(14, 14, 14), rgba(245, 245, 245)},
        {"windowBase", LoftPalette::windowBase(), rgba(18, 18, 18), rgba(250, 250, 250)},
        {"cardFill", LoftPalette::cardFill(), rgba(52, 52, 52, 0.5), rgba(241, 241, 240, 0.5)},
        {"sidebarBase", LoftPalette::sidebarBase(), rgba(28, 28, 28), rgba(240, 240, 239)},
    };
    for (const auto& c : cases) {
        expectNear(c.color.resolve(Appearance::dark), c.dark, c.what);
        expectNear(c.color.resolve(Appearance::light), c.light, c.what);
    }
}

TEST(PaletteTest, RowSurfacesAndThemePairs)
{
    // rowSurface takes a highlighted flag and an appearance, and all four combinations are pinned.
    expectNear(AppTheme::rowSurface(true, Appearance::light), rgba(0xF5, 0xF5, 0xF5, 0.62), "highlighted light");
    expectNear(AppTheme::rowSurface(false, Appearance::dark), rgba(0x1E, 0x1E, 0x20, 0.3), "plain dark");
    expectNear(AppTheme::rowSurface(true, Appearance::dark), rgba(0x2D, 0x2E, 0x33, 0.56), "highlighted dark");
    expectNear(AppTheme::rowSurface(false, Appearance::light), rgba(0xEF, 0xEF, 0xEF, 0.28), "plain light");
    expectNear(AppTheme::accentDark(), rgba(0xF5, 0xF5, 0xF5), "accent dark is opaque");
    expectNear(AppTheme::mediumAquamarine(), rgba(0x66, 0xCD, 0xAA), "aquamarine");
    expectNear(AppTheme::subtleStroke(), rgba(255, 255, 255, 0.08), "subtle stroke");
}

// The Qt palette of each appearance reads back as that appearance, which is how kit widgets
// learn what to draw.
TEST(PaletteTest, ThemePaletteReadsBackAsItsAppearance)
{
    // appearanceOf maps a Qt palette back to an appearance, so each built palette must round-trip.
    EXPECT_EQ(appearanceOf(ThemePalette::make(Appearance::dark)), Appearance::dark);
    EXPECT_EQ(appearanceOf(ThemePalette::make(Appearance::light)), Appearance::light);
}

} // namespace
