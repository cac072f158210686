/*
 * Converts a model's download record to JSON and back. The id is written as UUID text through
 * UuidText::upper. The fallback URL and checksum are written only when set, so on reading an
 * absent key becomes no value.
 */
#include "storage/UnifiedModelDownload.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"

QJsonObject UnifiedModelDownload::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("downloadURL"), downloadURL},
    };
    if (fallbackURL)
        object.insert(QStringLiteral("fallbackURL"), *fallbackURL);
    if (sha256)
        object.insert(QStringLiteral("sha256"), *sha256);
    return object;
}

std::optional<UnifiedModelDownload> UnifiedModelDownload::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModelDownload download;
    download.id = fields.requiredUuid("id");
    download.fileName = fields.requiredString("fileName");
    download.downloadURL = fields.requiredString("downloadURL");
    download.fallbackURL = fields.optionalString("fallbackURL");
    download.sha256 = fields.optionalString("sha256");
    // All five reads have run by now, so this one call covers any failure among the id, file name,
    // URL or optional fields.
    return fields.result(std::move(download), error);
}
