#pragma once

#include "storage/ColorValue.h"
#include "ui/Appearance.h"

#include <QColor>
#include <QString>

#include <functional>

// A colour that is chosen anew each time it is drawn, from the appearance in force: a named
// palette colour with its provider, or a fixed colour that is the same in every appearance.
class DynamicColor {
public:
    using Provider = std::function<QColor(Appearance)>;

    DynamicColor(const QString& name, Provider provider);
    // A plain colour (no name): the same in both appearances.
    static DynamicColor fixed(const QColor& color);
    // The colour a record names: its hex colour, or the palette colour of that name (the accent
    // colour for a name the palette does not know).
    static DynamicColor of(const ColorValue& value);

    // Empty for a fixed colour.
    QString name() const { return m_name; }
    QColor resolve(Appearance appearance) const;
    // Resolved against the application's current appearance.
    QColor resolve() const;

private:
    QString m_name;
    Provider m_provider;
};
