/*
 * Converts a model's language support to JSON and back. The primary language is a string and the
 * supported languages are a JSON array of strings; both are required when reading.
 */
#include "storage/UnifiedModelLanguages.h"

#include "storage/JsonFields.h"

#include <QJsonArray>

QJsonObject UnifiedModelLanguages::toJson() const
{
    return QJsonObject{
        {QStringLiteral("primaryLanguage"), primaryLanguage},
        {QStringLiteral("supportedLanguages"), QJsonArray::fromStringList(supportedLanguages)},
    };
}

std::optional<UnifiedModelLanguages> UnifiedModelLanguages::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModelLanguages languages;
    languages.primaryLanguage = fields.requiredString("primaryLanguage");
    languages.supportedLanguages = fields.requiredStringList("supportedLanguages");
    return fields.result(std::move(languages), error);
}
