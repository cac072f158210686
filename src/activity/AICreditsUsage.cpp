/*
 * Converts one AICreditsUsage to a JSON object and back, and rejects an object that lacks any of
 * its five fields.
 */
#include "activity/AICreditsUsage.h"

#include "storage/JsonFields.h"

QJsonObject AICreditsUsage::toJson() const
{
    return QJsonObject{
        {QStringLiteral("count"), count},
        {QStringLiteral("seconds_per_credit"), secondsPerCredit},
        {QStringLiteral("total_seconds"), totalSeconds},
        {QStringLiteral("skill_multiplier"), skillMultiplier},
        {QStringLiteral("display_name"), displayName},
    };
}

std::optional<AICreditsUsage> AICreditsUsage::fromJson(const QJsonObject& object)
{
    // The reads do not stop at the first missing or mistyped field; the single ok() check after
    // all five decides, and a partly filled usage is then discarded.
    JsonFields fields(object);
    AICreditsUsage usage;
    usage.count = fields.requiredInt64("count");
    usage.secondsPerCredit = fields.requiredInt64("seconds_per_credit");
    usage.totalSeconds = fields.requiredInt64("total_seconds");
    usage.skillMultiplier = fields.requiredDouble("skill_multiplier");
    usage.displayName = fields.requiredString("display_name");
    if (!fields.ok())
        return std::nullopt;
    return usage;
}
