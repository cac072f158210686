/*
 * Writes the notes total and prompts used as the JSON keys "total" and "used", and reads them
 * back, answering nullopt unless both are present integers.
 */
#include "activity/PromptsUsage.h"

#include "storage/JsonFields.h"

QJsonObject PromptsUsage::toJson() const
{
    return QJsonObject{{QStringLiteral("total"), total}, {QStringLiteral("used"), used}};
}

std::optional<PromptsUsage> PromptsUsage::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    PromptsUsage usage;
    usage.total = fields.requiredInt64("total");
    usage.used = fields.requiredInt64("used");
    if (!fields.ok())
        return std::nullopt;
    return usage;
}
