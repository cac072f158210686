/*
 * Converts replacement rules to JSON records and back. Whole-list encoding and decoding are handed
 * to the JsonRecordList templates, instantiated for this type.
 */
#include "storage/VocabularyReplacement.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"
#include "storage/JsonRecordList.h"


QJsonObject VocabularyReplacement::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("input"), input},
        {QStringLiteral("replacement"), replacement},
    };
}

std::optional<VocabularyReplacement> VocabularyReplacement::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    VocabularyReplacement record;
    record.id = fields.requiredUuid("id");
    record.input = fields.requiredString("input");
    record.replacement = fields.requiredString("replacement");
    // All three reads run before this call, so one result covers a missing or wrong id, input or
    // replacement.
    return fields.result(record, error);
}

QByteArray VocabularyReplacement::encodeList(const QList<VocabularyReplacement>& replacements)
{
    return JsonRecordList::encode(replacements);
}

std::optional<QList<VocabularyReplacement>> VocabularyReplacement::decodeList(const QByteArray& data, QString* error)
{
    return JsonRecordList::decode<VocabularyReplacement>(data, error);
}
