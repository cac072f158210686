/*
 * Parses hexadecimal colour text into a QColor. The text is trimmed of non-alphanumeric ends and
 * read as a number from its leading hex digits. The trimmed length then decides how that number
 * splits into channels, and lengths other than 3, 6 or 8 leave opaque black.
 */
#include "ui/HexColor.h"

namespace {

// Returns the value of one hex digit in either case, or -1 for anything else, which ends a read.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString trimmedToLettersAndDigits(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Strips '#', spaces and other punctuation from the ends only; inner characters stay and count
    // toward the length.
    while (begin < end && !text.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber())
        --end;
    return text.mid(begin, end - begin);
}

// Reads hex digits from the start, as far as they go; nothing read is 0.
quint64 leadingHexValue(const QString& text)
{
    qsizetype position = 0;
    const bool prefixed = text.size() > 2 && text.at(0) == QLatin1Char('0')
        && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')) && hexDigit(text.at(2)) >= 0;
    if (prefixed)
        position = 2;
    quint64 value = 0;
    for (; position < text.size(); ++position) {
        const int digit = hexDigit(text.at(position));
        if (digit < 0)
            break;
        // The trimmed text reaching here is at most eight characters, so the value fits in 32 bits
        // and the shift cannot overflow.
        value = (value << 4) | static_cast<quint64>(digit);
    }
    return value;
}

} // namespace

QColor HexColor::fromHex(const QString& text)
{
    const QString hex = trimmedToLettersAndDigits(text);
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
    switch (hex.size()) {
    case 3: {
        const quint64 v = leadingHexValue(hex);
        // Multiplying a single digit by 17 repeats it in both nibbles: "#F80" reads as 0xF80,
        // giving red 15×17=255, green 8×17=136 and blue 0.
        red = static_cast<int>((v >> 8) & 0xF) * 17;
        green = static_cast<int>((v >> 4) & 0xF) * 17;
        blue = static_cast<int>(v & 0xF) * 17;
        break;
    }
    case 6: {
        const quint64 v = leadingHexValue(hex);
        red = static_cast<int>((v >> 16) & 0xFF);
        green = static_cast<int>((v >> 8) & 0xFF);
        blue = static_cast<int>(v & 0xFF);
        break;
    }
    case 8: {
        const quint64 v = leadingHexValue(hex);
        alpha = static_cast<int>((v >> 24) & 0xFF);
        red = static_cast<int>((v >> 16) & 0xFF);
        green = static_cast<int>((v >> 8) & 0xFF);
        blue = static_cast<int>(v & 0xFF);
        break;
    }
    default:
        break;
    }
    return QColor(red, green, blue, alpha);
}
