/*
 * Converts the seven capability flags to a JSON object keyed by the field names, and reads them
 * back. On reading, each flag is fetched through JsonFields as a required boolean. The final
 * fields.result call decides between returning the filled struct and reporting the collected
 * error.
 */
#include "storage/UnifiedModelCapabilities.h"

#include "storage/JsonFields.h"

// Writes every flag, including the false ones, so fromJson finds all seven keys when reading this
// output back.
QJsonObject UnifiedModelCapabilities::toJson() const
{
    return QJsonObject{
        {QStringLiteral("supportsVocabulary"), supportsVocabulary},
        {QStringLiteral("supportsTranslation"), supportsTranslation},
        {QStringLiteral("supportsMultilingual"), supportsMultilingual},
        {QStringLiteral("supportsAutoDetect"), supportsAutoDetect},
        {QStringLiteral("supportsRealTime"), supportsRealTime},
        {QStringLiteral("supportsDiarization"), supportsDiarization},
        {QStringLiteral("supportsCoreML"), supportsCoreML},
    };
}

std::optional<UnifiedModelCapabilities> UnifiedModelCapabilities::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModelCapabilities capabilities;
    capabilities.supportsVocabulary = fields.requiredBool("supportsVocabulary");
    capabilities.supportsTranslation = fields.requiredBool("supportsTranslation");
    capabilities.supportsMultilingual = fields.requiredBool("supportsMultilingual");
    capabilities.supportsAutoDetect = fields.requiredBool("supportsAutoDetect");
    capabilities.supportsRealTime = fields.requiredBool("supportsRealTime");
    capabilities.supportsDiarization = fields.requiredBool("supportsDiarization");
    capabilities.supportsCoreML = fields.requiredBool("supportsCoreML");
    // Every read above runs even after an earlier one fails, so the struct is filled as far as
    // possible and only this call decides what the caller gets.
    return fields.result(std::move(capabilities), error);
}
