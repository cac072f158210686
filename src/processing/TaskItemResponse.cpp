/*
 * Converts a task between this struct and a JSON object with the same eight keys, so fromJson
 * reads what toJson writes.
 */
#include "processing/TaskItemResponse.h"

#include "storage/JsonFields.h"

QJsonObject TaskItemResponse::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("status"), status},
        {QStringLiteral("isBookmarked"), isBookmarked},
        {QStringLiteral("sortOrder"), sortOrder},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
    };
}

std::optional<TaskItemResponse> TaskItemResponse::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    TaskItemResponse response;
    // Every required field is read first; fields.result then gives the outcome and fills error.
    response.id = fields.requiredString("id");
    response.title = fields.requiredString("title");
    response.description = fields.requiredString("description");
    response.status = fields.requiredString("status");
    response.isBookmarked = fields.requiredBool("isBookmarked");
    // The number is read as a 64-bit value and narrowed to the int field.
    response.sortOrder = static_cast<int>(fields.requiredInt64("sortOrder"));
    response.createdAt = fields.requiredString("createdAt");
    response.updatedAt = fields.requiredString("updatedAt");
    return fields.result(response, error);
}
