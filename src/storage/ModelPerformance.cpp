/*
 * Converts the model figures to a JSON object and back; decoding needs all four keys and yields
 * nothing, not a partial record, when any one is missing or mistyped.
 */
#include "storage/ModelPerformance.h"

#include "storage/JsonFields.h"

QJsonObject ModelPerformance::toJson() const
{
    // memoryUsage is cast to double for the JSON value, so it is held exactly only up to 2^53.
    return QJsonObject{
        {QStringLiteral("speed"), speed},
        {QStringLiteral("accuracy"), accuracy},
        {QStringLiteral("memoryUsage"), static_cast<double>(memoryUsage)},
        {QStringLiteral("supportsCoreML"), supportsCoreML},
    };
}

std::optional<ModelPerformance> ModelPerformance::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    ModelPerformance performance;
    performance.speed = fields.requiredDouble("speed");
    performance.accuracy = fields.requiredDouble("accuracy");
    performance.memoryUsage = fields.requiredInt64("memoryUsage");
    performance.supportsCoreML = fields.requiredBool("supportsCoreML");
    if (!fields.ok())
        return std::nullopt;
    return performance;
}
