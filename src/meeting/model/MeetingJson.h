#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The JSON reading and writing rules shared by the meeting records. A required key must be present
// and not null, with a value of the right JSON type; an optional key reads as absent when it is
// missing or null, and as a failure when it holds a value of another type. Every reader answers
// false on a failure and leaves `out` unspecified; the record that called it then fails whole.
namespace meetingjson {

// UUIDs: the 8-4-4-4-12 form, written upper case, read in either case.
QString uuidText(const QUuid& uuid);
std::optional<QUuid> parseUuid(const QString& text);

// Dates: ISO 8601 internet date-times with whole seconds, written in UTC with "Z"
// ("2024-03-01T14:05:09Z"); read with "Z" or a numeric offset, nothing else.
QString dateText(const QDateTime& time);
std::optional<QDateTime> parseDate(const QString& text);
// Whether dateText() of the time reads back (a valid time in the years 0000 to 9999).
bool isWritableDate(const QDateTime& time);

bool readString(const QJsonObject& object, QLatin1String key, QString& out);
bool readOptionalString(const QJsonObject& object, QLatin1String key, std::optional<QString>& out);
bool readUuid(const QJsonObject& object, QLatin1String key, QUuid& out);
bool readOptionalUuid(const QJsonObject& object, QLatin1String key, std::optional<QUuid>& out);
bool readDate(const QJsonObject& object, QLatin1String key, QDateTime& out);
bool readOptionalDate(const QJsonObject& object, QLatin1String key, std::optional<QDateTime>& out);
bool readDouble(const QJsonObject& object, QLatin1String key, double& out);
bool readBool(const QJsonObject& object, QLatin1String key, bool& out);
bool readOptionalBool(const QJsonObject& object, QLatin1String key, std::optional<bool>& out);
// A whole number: a JSON number without a fractional part inside the range of int.
bool readInt(const QJsonObject& object, QLatin1String key, int& out);
bool readOptionalInt(const QJsonObject& object, QLatin1String key, std::optional<int>& out);
// The value of a whole-number JSON value; absent for anything else.
std::optional<int> wholeNumber(const QJsonValue& value);

} // namespace meetingjson
