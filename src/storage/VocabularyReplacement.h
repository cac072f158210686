#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A replacement rule: a spoken `input` is written as `replacement`. Kept as a JSON array under the
// user-defaults key "localVocabularyReplacements".
struct VocabularyReplacement {
    QUuid id;
    QString input;
    QString replacement;

    QJsonObject toJson() const;
    // All three keys are required; `id` must be a UUID text.
    static std::optional<VocabularyReplacement> fromJson(const QJsonObject& object, QString* error = nullptr);

    // A stored list: the UTF-8 bytes of a JSON array of records. One unreadable record fails the
    // whole list.
    static QByteArray encodeList(const QList<VocabularyReplacement>& replacements);
    static std::optional<QList<VocabularyReplacement>> decodeList(const QByteArray& data, QString* error = nullptr);

    bool operator==(const VocabularyReplacement& other) const = default;
};
