/*
 * Writes the created and completed task counters as the JSON keys "created" and "completed", and
 * reads them back, answering nullopt unless both are present integers.
 */
#include "activity/TasksStats.h"

#include "storage/JsonFields.h"

QJsonObject TasksStats::toJson() const
{
    return QJsonObject{{QStringLiteral("created"), created}, {QStringLiteral("completed"), completed}};
}

std::optional<TasksStats> TasksStats::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    TasksStats stats;
    stats.created = fields.requiredInt64("created");
    stats.completed = fields.requiredInt64("completed");
    if (!fields.ok())
        return std::nullopt;
    return stats;
}
