// The palette's text and control colours against the surfaces they are drawn on, in both
// appearances: at least 4.5:1 for text, 3:1 for the parts of a control that tell its state.
#include "ScreenRender.h"

#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/ThemePalette.h"
#include "ui/kit/AccentSwitchToggleStyle.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using screenrender::contrast;
using screenrender::over;

using Colour = std::function<QColor(Appearance)>;

// Wraps a dynamic colour as a function of the appearance, so plain colours, composited surfaces
// and palette lookups all share one Colour type and are resolved per appearance only when
// measured.
Colour of(const DynamicColor& color)
{
    return [color](Appearance appearance) { return color.resolve(appearance); };
}

// The surfaces, each laid over the window as the screens draw them.
Colour window()
{
    return of(LoftPalette::windowBase());
}

// For surfaces drawn on top of the window: the surface colour is resolved and laid over the window
// base for the same appearance.
Colour onWindow(const DynamicColor& surface)
{
    return [surface](Appearance appearance) { return over(surface.resolve(appearance), LoftPalette::windowBase().resolve(appearance)); };
}

// The Base colour of the theme palette built for the appearance, the ground that text fields are
// drawn on.
Colour fieldBase()
{
    return [](Appearance appearance) { return ThemePalette::make(appearance).color(QPalette::Base); };
}

// One check: a foreground, the background it is drawn on, and the least ratio both appearances
// must reach; a null what means the name comes from the generated names list.
struct Pair {
    const char* what;
    Colour foreground;
    Colour background;
    qreal least;
};

constexpr qreal text = 4.5;
constexpr qreal control = 3.0;

TEST(Contrast, PaletteTextAndControlsAgainstTheirSurfaces)
{
    const QList<std::pair<const char*, Colour>> surfaces = {
        {"window", window()},
        {"card", onWindow(LoftPalette::cardFill())},
        {"sidebar", of(LoftPalette::sidebarBase())},
        {"named card", onWindow(NamedColor::cardBackground())},
        {"field", fieldBase()},
    };
    const QList<std::pair<const char*, Colour>> texts = {
        {"primary text", of(LoftPalette::primaryText())},
        {"secondary text", of(LoftPalette::secondaryText())},
        {"tertiary text", of(LoftPalette::tertiaryText())},
        {"AppTextPrimary", of(NamedColor::textPrimary())},
        {"AppTextSecondary", of(NamedColor::textSecondary())},
        {"field placeholder", [](Appearance appearance) { return ThemePalette::make(appearance).color(QPalette::PlaceholderText); }},
    };
    QList<Pair> pairs;
    // Every text colour on every surface: 6 texts times 5 surfaces gives the first 30 pairs, left
    // unnamed here and each held to the text ratio.
    for (const auto& [textName, textColour] : texts) {
        for (const auto& [surfaceName, surfaceColour] : surfaces)
            pairs.append({nullptr, textColour, surfaceColour, text});
    }
    // The named pairs follow those 30; each switch knob is measured against its own track, the
    // colour it is drawn on.
    pairs += QList<Pair>{
        {"inverse text on a selected card", of(LoftPalette::inverseText()), of(LoftPalette::primaryText()), text},
        {"accent control on the window", of(NamedColor::accent()), window(), control},
        {"switch track on", [](Appearance a) { return AccentSwitchToggleStyle::trackColor(a, true); }, window(), control},
        {"switch track off", [](Appearance a) { return AccentSwitchToggleStyle::trackColor(a, false); }, window(), control},
        {"switch knob on", [](Appearance a) { return AccentSwitchToggleStyle::knobColor(a, true); },
         [](Appearance a) { return AccentSwitchToggleStyle::trackColor(a, true); }, control},
        {"switch knob off", [](Appearance a) { return AccentSwitchToggleStyle::knobColor(a, false); },
         [](Appearance a) { return AccentSwitchToggleStyle::trackColor(a, false); }, control},
    };
    // The names of the text pairs, in the order they were made.
    QStringList names;
    // The same nested order as the loop that built the pairs, so names.at(i) matches pairs.at(i)
    // for the first 30; later pairs carry their own name, and the ternary below never reads names
    // for them.
    for (const auto& [textName, textColour] : texts) {
        for (const auto& [surfaceName, surfaceColour] : surfaces)
            names << QStringLiteral("%1 on %2").arg(QLatin1String(textName), QLatin1String(surfaceName));
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const Pair& pair = pairs.at(i);
        const QString name = pair.what ? QString::fromLatin1(pair.what) : names.at(i);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Every background is laid over the window base once more, so any alpha left in it is
            // flattened onto the window before the ratio is taken.
            const QColor background = over(pair.background(appearance), LoftPalette::windowBase().resolve(appearance));
            const qreal ratio = contrast(pair.foreground(appearance), background);
            // A failure names the pair, the appearance and the measured ratio, e.g. "secondary
            // text on card (dark): " followed by the number.
            EXPECT_GE(ratio, pair.least) << name.toStdString() << (appearance == Appearance::dark ? " (dark): " : " (light): ") << ratio;
        }
    }
}

} // namespace
