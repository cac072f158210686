/*
 * Reads typed values out of one JSON object for record decoding, remembering only the first
 * problem. Each reader looks the key up through value(), checks its type, and on a mismatch calls
 * fail() and answers an empty default, so a caller reads every field in turn and asks result() or
 * ok() once at the end. Required readers treat a missing key or null as a failure; optional ones
 * treat both as absent.
 */
#include "storage/JsonFields.h"

#include "platform/UuidText.h"

#include <cmath>
#include <limits>

namespace {

// True for a finite whole number within qint64's magnitude: 3.0 passes, while 3.5, NaN and
// infinity fail.
bool integral(double number)
{
    return std::isfinite(number) && std::floor(number) == number
        && std::fabs(number) <= static_cast<double>(std::numeric_limits<qint64>::max());
}

} // namespace

JsonFields::JsonFields(const QJsonObject& object)
    : m_object(object)
{
}

void JsonFields::fail(const QString& message)
{
    // Keeps the first message; later failures are dropped so the error names the earliest bad key.
    if (m_error.isEmpty())
        m_error = message;
}

QJsonValue JsonFields::value(const char* key, bool required)
{
    const QJsonValue found = m_object.value(QLatin1String(key));
    // Missing and null are treated alike; this message is recorded first, and the caller's type
    // check then fails too, but fail() keeps only this one.
    if (required && (found.isUndefined() || found.isNull()))
        fail(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    return found;
}

QString JsonFields::requiredString(const char* key)
{
    const QJsonValue found = value(key, true);
    if (!found.isString()) {
        fail(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
        return {};
    }
    return found.toString();
}

double JsonFields::requiredDouble(const char* key)
{
    const QJsonValue found = value(key, true);
    if (!found.isDouble()) {
        fail(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
        return 0;
    }
    return found.toDouble();
}

qint64 JsonFields::requiredInt64(const char* key)
{
    const QJsonValue found = value(key, true);
    // JSON numbers are all doubles, so an integer must be a double with no fraction; 2.5 fails
    // here.
    if (!found.isDouble() || !integral(found.toDouble())) {
        fail(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
        return 0;
    }
    return static_cast<qint64>(found.toDouble());
}

bool JsonFields::requiredBool(const char* key)
{
    const QJsonValue found = value(key, true);
    if (!found.isBool()) {
        fail(QStringLiteral("\"%1\" is not a Boolean").arg(QLatin1String(key)));
        return false;
    }
    return found.toBool();
}

QUuid JsonFields::requiredUuid(const char* key)
{
    const QString text = requiredString(key);
    // Skips parsing when the string read, or any earlier read on this object, has failed.
    if (!ok())
        return {};
    const auto uuid = UuidText::parse(text);
    if (!uuid) {
        fail(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
        return {};
    }
    return *uuid;
}

QStringList JsonFields::requiredStringList(const char* key)
{
    const QJsonValue found = value(key, true);
    if (!found.isArray()) {
        fail(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
        return {};
    }
    QStringList result;
    // One non-string element fails the whole key, answering an empty list rather than a partial
    // one.
    for (const QJsonValue& item : found.toArray()) {
        if (!item.isString()) {
            fail(QStringLiteral("\"%1\" holds a value that is not a string").arg(QLatin1String(key)));
            return {};
        }
        result.append(item.toString());
    }
    return result;
}

QJsonObject JsonFields::requiredObject(const char* key)
{
    const QJsonValue found = value(key, true);
    if (!found.isObject()) {
        fail(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
        return {};
    }
    return found.toObject();
}

QDateTime JsonFields::requiredDate(const char* key)
{
    const QString text = requiredString(key);
    if (!ok())
        return {};
    // Parsed with the same ISO-with-milliseconds format that dateText() writes.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) {
        fail(QStringLiteral("\"%1\" is not a date").arg(QLatin1String(key)));
        return {};
    }
    return date;
}

QString JsonFields::dateText(const QDateTime& time)
{
    // Converted to UTC first so every written date carries the Z zone.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QString> JsonFields::optionalString(const char* key)
{
    const QJsonValue found = value(key, false);
    // Null counts as absent, like a missing key, so a written null reads back as nullopt.
    if (found.isUndefined() || found.isNull())
        return std::nullopt;
    if (!found.isString()) {
        fail(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return found.toString();
}

std::optional<double> JsonFields::optionalDouble(const char* key)
{
    const QJsonValue found = value(key, false);
    if (found.isUndefined() || found.isNull())
        return std::nullopt;
    if (!found.isDouble()) {
        fail(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return found.toDouble();
}

std::optional<qint64> JsonFields::optionalInt64(const char* key)
{
    const QJsonValue found = value(key, false);
    if (found.isUndefined() || found.isNull())
        return std::nullopt;
    // Same integer rule as requiredInt64.
    if (!found.isDouble() || !integral(found.toDouble())) {
        fail(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return static_cast<qint64>(found.toDouble());
}

std::optional<QJsonObject> JsonFields::optionalObject(const char* key)
{
    const QJsonValue found = value(key, false);
    if (found.isUndefined() || found.isNull())
        return std::nullopt;
    if (!found.isObject()) {
        fail(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return found.toObject();
}
