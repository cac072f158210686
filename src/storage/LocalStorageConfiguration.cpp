/*
 * Builds the storage settings, filling in folders under the application's data folder, and
 * converts them to and from a JSON object with the same five keys.
 */
#include "storage/LocalStorageConfiguration.h"

#include "platform/AppPaths.h"
#include "storage/JsonFields.h"

#include <QDir>

// value_or evaluates its fallback even when a folder is given, so AppPaths::dataFolder() is called
// either way.
LocalStorageConfiguration::LocalStorageConfiguration(std::optional<QString> recordings, std::optional<QString> models)
    : recordingsDirectory(recordings.value_or(QDir(AppPaths::dataFolder()).filePath(QStringLiteral("recordings"))))
    , modelsDirectory(models.value_or(QDir(AppPaths::dataFolder()).filePath(QStringLiteral("models"))))
{
}

QJsonObject LocalStorageConfiguration::toJson() const
{
    return QJsonObject{
        {QStringLiteral("recordingsDirectory"), recordingsDirectory},
        {QStringLiteral("modelsDirectory"), modelsDirectory},
        {QStringLiteral("maxRecordingAge"), maxRecordingAge},
        {QStringLiteral("autoCleanup"), autoCleanup},
        {QStringLiteral("saveAudioFiles"), saveAudioFiles},
    };
}

std::optional<LocalStorageConfiguration> LocalStorageConfiguration::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    // The required* calls note any missing or mistyped field in fields; the object is built
    // regardless, and only fields.ok() at the end decides whether it is returned.
    LocalStorageConfiguration configuration(fields.requiredString("recordingsDirectory"), fields.requiredString("modelsDirectory"));
    configuration.maxRecordingAge = fields.requiredDouble("maxRecordingAge");
    configuration.autoCleanup = fields.requiredBool("autoCleanup");
    configuration.saveAudioFiles = fields.requiredBool("saveAudioFiles");
    if (!fields.ok())
        return std::nullopt;
    return configuration;
}
