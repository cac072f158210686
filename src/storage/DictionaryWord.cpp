/*
 * Converts a dictionary word to and from a JSON object with the keys id and word, and whole lists
 * to and from stored bytes through JsonRecordList.
 */
#include "storage/DictionaryWord.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"
#include "storage/JsonRecordList.h"


QJsonObject DictionaryWord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("word"), word},
    };
}

std::optional<DictionaryWord> DictionaryWord::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    DictionaryWord record;
    record.id = fields.requiredUuid("id");
    record.word = fields.requiredString("word");
    // A missing or mistyped key makes result answer absent, with the first failure's message in
    // error.
    return fields.result(record, error);
}

QByteArray DictionaryWord::encodeList(const QList<DictionaryWord>& words)
{
    return JsonRecordList::encode(words);
}

std::optional<QList<DictionaryWord>> DictionaryWord::decodeList(const QByteArray& data, QString* error)
{
    return JsonRecordList::decode<DictionaryWord>(data, error);
}
