#pragma once

#include <QColor>
#include <QString>

// Colours written as hexadecimal text ("4A7BA7", "#F80", "80FF0000").
class HexColor {
public:
    // Drops every character that is not a letter or a digit from both ends, then reads the rest as
    // a hexadecimal number (an optional 0x prefix allowed; reading stops at the first character
    // that is not a hex digit). The length of the trimmed text decides the form: 6 is RGB, 8 is
    // ARGB (alpha first), 3 is RGB with one digit per channel; any other length is opaque black.
    // Never fails.
    static QColor fromHex(const QString& text);
};
