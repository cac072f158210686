#include "meeting/intelligence/MeetingCompactJson.h"

#include <QChar>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace MeetingCompactJson {

// The text is written through a pointer into room for its longest form (six bytes a unit), then
// cut to what was written: appending byte by byte costs several times more.
void appendString(QByteArray& out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char* write = out.data() + start;
    const auto put = [&write](char byte) { *write++ = byte; };
    const auto escape = [&put](char16_t unit) {
        put('\\');
        put('u');
        put(hex[(unit >> 12) & 0xf]);
        put(hex[(unit >> 8) & 0xf]);
        put(hex[(unit >> 4) & 0xf]);
        put(hex[unit & 0xf]);
    };
    put('"');
    const char16_t* cursor = text.utf16();
    const char16_t* const end = cursor + text.size();
    while (cursor != end) {
        // Most text is printable ASCII other than the quote and the backslash: one byte a unit.
        while (cursor != end && *cursor >= 0x20 && *cursor < 0x80 && *cursor != u'"' && *cursor != u'\\')
            put(char(*cursor++));
        if (cursor == end)
            break;
        const char16_t unit = *cursor++;
        if (unit < 0x80) {
            char shortForm = 0;
            switch (unit) {
            case u'"': shortForm = '"'; break;
            case u'\\': shortForm = '\\'; break;
            case u'\b': shortForm = 'b'; break;
            case u'\f': shortForm = 'f'; break;
            case u'\n': shortForm = 'n'; break;
            case u'\r': shortForm = 'r'; break;
            case u'\t': shortForm = 't'; break;
            default: break;
            }
            if (shortForm) {
                put('\\');
                put(shortForm);
            } else {
                escape(unit);
            }
        } else if (unit < 0x800) {
            put(char(0xc0 | (unit >> 6)));
            put(char(0x80 | (unit & 0x3f)));
        } else if (!QChar::isSurrogate(unit)) {
            put(char(0xe0 | (unit >> 12)));
            put(char(0x80 | ((unit >> 6) & 0x3f)));
            put(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && cursor != end && QChar::isLowSurrogate(*cursor)) {
            const char32_t point = QChar::surrogateToUcs4(unit, *cursor++);
            put(char(0xf0 | (point >> 18)));
            put(char(0x80 | ((point >> 12) & 0x3f)));
            put(char(0x80 | ((point >> 6) & 0x3f)));
            put(char(0x80 | (point & 0x3f)));
        } else {
            escape(unit);
        }
    }
    put('"');
    out.truncate(write - out.constData());
}

namespace {

// The number in the form QByteArray::number(number, 'g', QLocale::FloatingPointShortest) writes:
// the shortest digits that read back as the same double, laid out as a plain decimal or with an
// exponent ("e", its sign and at least two digits), whichever is shorter; the plain decimal when
// both are as long. Returns the end of what was written; 32 bytes are room for any double.
char* writeShortest(char* out, double number)
{
    char scientific[32];
    const char* const scientificEnd = std::to_chars(scientific, scientific + sizeof scientific, number, std::chars_format::scientific).ptr;
    const char* read = scientific;
    if (*read == '-')
        *out++ = *read++;
    // "d.ddde±xx": the digits without the point, then the exponent.
    char digits[20];
    int count = 0;
    for (; *read != 'e'; ++read) {
        if (*read != '.')
            digits[count++] = *read;
    }
    ++read;
    if (*read == '+')
        ++read;
    int exponent = 0;
    std::from_chars(read, scientificEnd, exponent);
    const int magnitude = std::abs(exponent);
    const int pointAfter = exponent + 1; // digits before the decimal point, negative for leading zeros

    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    const int decimalLength = pointAfter <= 0 ? 2 - pointAfter + count : pointAfter < count ? count + 1 : pointAfter;
    if (decimalLength <= exponentLength) {
        if (pointAfter <= 0) {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, -pointAfter, '0');
            out = std::copy_n(digits, count, out);
        } else if (pointAfter < count) {
            out = std::copy_n(digits, pointAfter, out);
            *out++ = '.';
            out = std::copy_n(digits + pointAfter, count - pointAfter, out);
        } else {
            out = std::copy_n(digits, count, out);
            out = std::fill_n(out, pointAfter - count, '0');
        }
        return out;
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        out = std::copy_n(digits + 1, count - 1, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    if (magnitude >= 100)
        *out++ = char('0' + magnitude / 100);
    *out++ = char('0' + magnitude / 10 % 10);
    *out++ = char('0' + magnitude % 10);
    return out;
}

} // namespace

void appendNumber(QByteArray& out, double number)
{
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    char text[32];
    char* end = nullptr;
    if (std::trunc(number) == number && std::fabs(number) <= exactLimit)
        end = std::to_chars(text, text + sizeof text, static_cast<qint64>(number)).ptr;
    else
        end = writeShortest(text, number);
    out.append(text, end - text);
}

} // namespace MeetingCompactJson
