/*
 * Converts a cloud connection to JSON and back; the endpoint key is written only when an endpoint
 * is set, and decoding reads it as optional while the other two keys are required.
 */
#include "storage/UnifiedCloudConnection.h"

#include "storage/JsonFields.h"

QJsonObject UnifiedCloudConnection::toJson() const
{
    QJsonObject object{
        {QStringLiteral("providerId"), providerId},
        {QStringLiteral("requiresAPIKey"), requiresAPIKey},
    };
    if (endpoint)
        object.insert(QStringLiteral("endpoint"), *endpoint);
    return object;
}

std::optional<UnifiedCloudConnection> UnifiedCloudConnection::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedCloudConnection connection;
    connection.providerId = fields.requiredString("providerId");
    connection.requiresAPIKey = fields.requiredBool("requiresAPIKey");
    connection.endpoint = fields.optionalString("endpoint");
    // fields.result turns the decoded connection and the error pointer into the answer.
    return fields.result(std::move(connection), error);
}
