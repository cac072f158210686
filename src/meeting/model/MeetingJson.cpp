/*
 * Converts meeting records' JSON members into typed values: UUIDs, ISO dates, texts, numbers and
 * flags, each reader returning false rather than throwing. Required readers fail on an absent or
 * null member; optional readers take either as no value and fail only on a member of the wrong
 * form. The UUID and date readers share two templates that read a text member and parse it, so the
 * text rules and the parse rules are kept in one place each.
 */
#include "meeting/model/MeetingJson.h"

#include "platform/IsoDate.h"
#include "platform/UuidText.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace meetingjson {

QString uuidText(const QUuid& uuid)
{
    return UuidText::upper(uuid);
}

std::optional<QUuid> parseUuid(const QString& text)
{
    return UuidText::parse(text);
}

QString dateText(const QDateTime& time)
{
    return IsoDate::format(time);
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // Fractional seconds, a missing offset or a date alone are refused here before IsoDate parses
    // the text.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return IsoDate::parse(text);
}

bool isWritableDate(const QDateTime& time)
{
    if (!time.isValid())
        return false;
    // The year is taken in UTC; years 0 to 9999 are the ones that fit the four-digit form
    // parseDate demands.
    const int year = time.toUTC().date().year();
    return year >= 0 && year <= 9999;
}

namespace {

// The value of a key that must be there; false when it is missing or null.
bool present(const QJsonObject& object, QLatin1String key, QJsonValue& value)
{
    // QJsonObject::value gives an undefined value for a missing key, so a missing member and an
    // explicit null are treated alike.
    value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

} // namespace

bool readString(const QJsonObject& object, QLatin1String key, QString& out)
{
    QJsonValue value;
    if (!present(object, key, value) || !value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readOptionalString(const QJsonObject& object, QLatin1String key, std::optional<QString>& out)
{
    QJsonValue value;
    // Absent or null clears out and succeeds; a present non-text fails and leaves out unchanged.
    if (!present(object, key, value)) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

namespace {

// A text member turned into a value by `parse`; false when it is missing, not a text or unparsable.
template <typename T, typename Parse>
bool readParsed(const QJsonObject& object, QLatin1String key, T& out, Parse parse)
{
    QString text;
    if (!readString(object, key, text))
        return false;
    const std::optional<T> value = parse(text);
    if (!value)
        return false;
    // out is written only on success, so a failed read keeps its earlier value.
    out = *value;
    return true;
}

// As readParsed, but an absent or null member is fine and reads as no value.
template <typename T, typename Parse>
bool readOptionalParsed(const QJsonObject& object, QLatin1String key, std::optional<T>& out, Parse parse)
{
    std::optional<QString> text;
    if (!readOptionalString(object, key, text))
        return false;
    // out is cleared before parsing, so an unparsable text fails with out empty.
    out.reset();
    if (!text)
        return true;
    out = parse(*text);
    return out.has_value();
}

} // namespace

bool readUuid(const QJsonObject& object, QLatin1String key, QUuid& out)
{
    return readParsed(object, key, out, parseUuid);
}

bool readOptionalUuid(const QJsonObject& object, QLatin1String key, std::optional<QUuid>& out)
{
    return readOptionalParsed(object, key, out, parseUuid);
}

bool readDate(const QJsonObject& object, QLatin1String key, QDateTime& out)
{
    return readParsed(object, key, out, parseDate);
}

bool readOptionalDate(const QJsonObject& object, QLatin1String key, std::optional<QDateTime>& out)
{
    return readOptionalParsed(object, key, out, parseDate);
}

bool readDouble(const QJsonObject& object, QLatin1String key, double& out)
{
    QJsonValue value;
    if (!present(object, key, value) || !value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool readBool(const QJsonObject& object, QLatin1String key, bool& out)
{
    QJsonValue value;
    if (!present(object, key, value) || !value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readOptionalBool(const QJsonObject& object, QLatin1String key, std::optional<bool>& out)
{
    QJsonValue value;
    out.reset();
    if (!present(object, key, value))
        return true;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The double must be finite, whole and within int: 3.0 gives 3, while 3.5 and 2147483648 give
    // no value. JSON numbers arrive as doubles, so an integer above 2^53 reaches here already
    // rounded.
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

bool readInt(const QJsonObject& object, QLatin1String key, int& out)
{
    QJsonValue value;
    if (!present(object, key, value))
        return false;
    const std::optional<int> number = wholeNumber(value);
    if (!number)
        return false;
    out = *number;
    return true;
}

bool readOptionalInt(const QJsonObject& object, QLatin1String key, std::optional<int>& out)
{
    QJsonValue value;
    // A present value that is not a whole number fails with out empty, while an absent or null one
    // succeeds.
    out.reset();
    if (!present(object, key, value))
        return true;
    out = wholeNumber(value);
    return out.has_value();
}

} // namespace meetingjson
