/*
 * Generic helpers that read and write a QList of any record type that has a static
 * fromJson(QJsonValue) and a toJson(). readListValue() fails on a non-array or on the first
 * element that fails, and an empty array gives an empty list.
 */
#pragma once

#include "meeting/model/MeetingJson.h"

#include <QJsonArray>
#include <QList>

#include <optional>

// Lists of records in JSON arrays: every element must read, or the list fails.
namespace meetingjson {

template<typename Record>
std::optional<QList<Record>> readListValue(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<Record> record = Record::fromJson(element);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

template<typename Record>
bool readList(const QJsonObject& object, QLatin1String key, QList<Record>& out)
{
    // A missing key yields an undefined value, which is not an array, so the list key is required;
    // out is assigned only on success.
    std::optional<QList<Record>> records = readListValue<Record>(object.value(key));
    if (!records)
        return false;
    out = std::move(*records);
    return true;
}

template<typename Record>
QJsonArray listToJson(const QList<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return array;
}

} // namespace meetingjson
