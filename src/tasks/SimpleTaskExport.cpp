/*
 * Converts one tasks-backup entry to a JSON object of three strings and back.
 */
#include "tasks/SimpleTaskExport.h"

#include "storage/JsonFields.h"

QJsonObject SimpleTaskExport::toJson() const
{
    return QJsonObject{
        {QStringLiteral("listName"), listName},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
    };
}

std::optional<SimpleTaskExport> SimpleTaskExport::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    SimpleTaskExport entry;
    entry.listName = fields.requiredString("listName");
    entry.title = fields.requiredString("title");
    entry.description = fields.requiredString("description");
    // On any failed read, passes the collected error text to the caller when one is wanted and
    // returns no entry. On success, error is left untouched.
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    return entry;
}
