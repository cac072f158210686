#pragma once

#include <QString>

// A colour as data, for records that name the colour they are shown in: either a fixed opaque
// colour written as hex digits ("4A7BA7"), or the name of a colour of the UI kit's palette whose
// value follows the appearance in force ("AppAccentColor"). The UI kit turns it into a colour to
// draw; the records below it never draw.
class ColorValue {
public:
    // The palette's accent colour.
    static constexpr const char* accentName = "AppAccentColor";

    static ColorValue fixed(const QString& hex) { return ColorValue(hex, QString()); }
    static ColorValue named(const QString& name) { return ColorValue(QString(), name); }
    static ColorValue accent() { return named(QLatin1String(accentName)); }

    // The hex digits of a fixed colour; empty for a named one.
    QString hex() const { return m_hex; }
    // The palette name of a named colour; empty for a fixed one.
    QString name() const { return m_name; }
    bool isNamed() const { return !m_name.isEmpty(); }

    friend bool operator==(const ColorValue& a, const ColorValue& b) { return a.m_hex == b.m_hex && a.m_name == b.m_name; }
    friend bool operator!=(const ColorValue& a, const ColorValue& b) { return !(a == b); }

private:
    ColorValue(const QString& hex, const QString& name)
        : m_hex(hex)
        , m_name(name)
    {
    }

    QString m_hex;
    QString m_name;
};
