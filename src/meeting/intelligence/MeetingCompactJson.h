#pragma once

#include <QByteArray>
#include <QStringView>

// Values written straight into compact JSON text, byte for byte as QJsonDocument writes them,
// for fingerprints built piece by piece that must equal the whole document's.
namespace MeetingCompactJson {

// A string, quotes included: ASCII control characters, the quote and the backslash escaped (short
// forms where JSON has them), other text as UTF-8, an unpaired surrogate by its code in hex.
void appendString(QByteArray& out, QStringView text);

// A number: a whole number that a double holds exactly (up to 2^53) as an integer, any other
// finite one in the shortest digits that read back as the same double, infinities and NaN as null.
void appendNumber(QByteArray& out, double number);

} // namespace MeetingCompactJson
