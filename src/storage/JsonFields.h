#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Strict reading of a keyed JSON object: every required key must be present with a value of the
// right type. The first failure is remembered; later reads answer defaults.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object);

    QString requiredString(const char* key);
    double requiredDouble(const char* key);
    qint64 requiredInt64(const char* key);
    bool requiredBool(const char* key);
    QUuid requiredUuid(const char* key);
    QStringList requiredStringList(const char* key);
    QJsonObject requiredObject(const char* key);
    // A date written by dateText() (ISO 8601 with milliseconds and a zone).
    QDateTime requiredDate(const char* key);

    // A missing key or null answers absent; a value of another type is a failure.
    std::optional<QString> optionalString(const char* key);
    std::optional<double> optionalDouble(const char* key);
    std::optional<qint64> optionalInt64(const char* key);
    std::optional<QJsonObject> optionalObject(const char* key);

    // The JSON text of a date: ISO 8601 in UTC with milliseconds ("2024-03-01T14:05:09.250Z").
    static QString dateText(const QDateTime& time);

    bool ok() const { return m_error.isEmpty(); }

    // The decoded value when every read succeeded; otherwise absent, with the first failure in
    // `error` when given.
    template <typename T>
    std::optional<T> result(T value, QString* error) const
    {
        if (ok())
            return value;
        if (error)
            *error = m_error;
        return std::nullopt;
    }

    QString error() const { return m_error; }
    void fail(const QString& message);

private:
    QJsonValue value(const char* key, bool required);

    QJsonObject m_object;
    QString m_error;
};
