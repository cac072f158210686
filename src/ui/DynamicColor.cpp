/*
 * Wraps a function from appearance to colour with an optional name; resolve() calls that function
 * on every call, for a given appearance or the current one.
 */
#include "ui/DynamicColor.h"

#include "ui/AppAccentColor.h"
#include "ui/HexColor.h"
#include "ui/NamedColor.h"

#include <utility>

DynamicColor::DynamicColor(const QString& name, Provider provider)
    : m_name(name)
    , m_provider(std::move(provider))
{
}

DynamicColor DynamicColor::fixed(const QColor& color)
{
    return DynamicColor(QString(), [color](Appearance) { return color; });
}

DynamicColor DynamicColor::of(const ColorValue& value)
{
    // A named record whose name the palette lacks falls back to the accent colour; a hex record
    // becomes a fixed colour.
    if (value.isNamed())
        return NamedColor::byName(value.name()).value_or(AppAccentColor::color());
    return fixed(HexColor::fromHex(value.hex()));
}

QColor DynamicColor::resolve(Appearance appearance) const
{
    return m_provider ? m_provider(appearance) : QColor();
}

QColor DynamicColor::resolve() const
{
    return resolve(currentAppearance());
}
