/*
 * Converts a model's ratings and sizes to JSON and back. Byte counts are written as JSON numbers,
 * which are doubles, and read back as 64-bit integers. The integer scores are read as 64-bit
 * values and then narrowed to int.
 */
#include "storage/UnifiedModelPerformance.h"

#include "storage/JsonFields.h"

QJsonObject UnifiedModelPerformance::toJson() const
{
    QJsonObject object{
        {QStringLiteral("speed"), speed},
        {QStringLiteral("accuracy"), accuracy},
        {QStringLiteral("maxAudioDuration"), maxAudioDuration},
        {QStringLiteral("contextWindow"), contextWindow},
        {QStringLiteral("rating"), rating},
    };
    // The cast to double is exact for counts below 2^53. The built-in size of 2,493,747,421 bytes
    // is far below that limit.
    if (memoryUsage)
        object.insert(QStringLiteral("memoryUsage"), static_cast<double>(*memoryUsage));
    if (size)
        object.insert(QStringLiteral("size"), static_cast<double>(*size));
    return object;
}

std::optional<UnifiedModelPerformance> UnifiedModelPerformance::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModelPerformance performance;
    performance.speed = static_cast<int>(fields.requiredInt64("speed"));
    performance.accuracy = static_cast<int>(fields.requiredInt64("accuracy"));
    performance.memoryUsage = fields.optionalInt64("memoryUsage");
    performance.size = fields.optionalInt64("size");
    performance.maxAudioDuration = fields.requiredDouble("maxAudioDuration");
    performance.contextWindow = static_cast<int>(fields.requiredInt64("contextWindow"));
    performance.rating = static_cast<int>(fields.requiredInt64("rating"));
    return fields.result(std::move(performance), error);
}
