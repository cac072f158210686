#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A word of the user's personal dictionary; dictated output is corrected towards it. Kept as a
// JSON array under the user-defaults key "localDictionaryWords".
struct DictionaryWord {
    QUuid id;
    QString word;

    QJsonObject toJson() const;
    // Both keys are required; `id` must be a UUID text.
    static std::optional<DictionaryWord> fromJson(const QJsonObject& object, QString* error = nullptr);

    // A stored list: the UTF-8 bytes of a JSON array of records. One unreadable record fails the
    // whole list.
    static QByteArray encodeList(const QList<DictionaryWord>& words);
    static std::optional<QList<DictionaryWord>> decodeList(const QByteArray& data, QString* error = nullptr);

    bool operator==(const DictionaryWord& other) const = default;
};
