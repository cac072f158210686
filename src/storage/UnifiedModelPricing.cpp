/*
 * Converts optional cost figures to JSON and back. Each figure is written only when set and read
 * back as an optional number, so an object with no keys round-trips to a record with every figure
 * absent.
 */
#include "storage/UnifiedModelPricing.h"

#include "storage/JsonFields.h"

QJsonObject UnifiedModelPricing::toJson() const
{
    QJsonObject object;
    if (costPerMinute)
        object.insert(QStringLiteral("costPerMinute"), *costPerMinute);
    if (inputCostPer1M)
        object.insert(QStringLiteral("inputCostPer1M"), *inputCostPer1M);
    if (outputCostPer1M)
        object.insert(QStringLiteral("outputCostPer1M"), *outputCostPer1M);
    return object;
}

std::optional<UnifiedModelPricing> UnifiedModelPricing::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModelPricing pricing;
    pricing.costPerMinute = fields.optionalDouble("costPerMinute");
    pricing.inputCostPer1M = fields.optionalDouble("inputCostPer1M");
    pricing.outputCostPer1M = fields.optionalDouble("outputCostPer1M");
    return fields.result(std::move(pricing), error);
}
