#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>

#include <optional>

// Lists of records stored as the UTF-8 bytes of a JSON array of objects. Decoding is all or
// nothing: an element that is not an object, or that the record rejects, fails the whole list.
namespace JsonRecordList {

template<typename Record>
QByteArray encode(const QList<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

template<typename Record>
std::optional<QList<Record>> decode(const QByteArray& data, QString* error = nullptr)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    QList<Record> records;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) {
            if (error)
                *error = QStringLiteral("an element is not an object");
            return std::nullopt;
        }
        std::optional<Record> record = Record::fromJson(element.toObject(), error);
        if (!record)
            return std::nullopt;
        records.append(*record);
    }
    return records;
}

} // namespace JsonRecordList
