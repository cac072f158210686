/*
 * Writes a local speech-model row to JSON and reads it back with validation. Plain fields go
 * through JsonFields. The type enum, the nested performance object, the date and the architecture
 * are parsed by their own helpers, and any mismatch is recorded with fields.fail, so the final
 * result call covers every error. Optional members are written only when set.
 */
#include "storage/WhisperModel.h"

#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/JsonFields.h"

#include <QJsonArray>
#include <QUrl>

QJsonObject WhisperModel::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), UuidText::upper(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("fileName"), fileName);
    object.insert(QStringLiteral("size"), static_cast<double>(size));
    object.insert(QStringLiteral("downloadURL"), downloadURL);
    if (coreMLURL)
        object.insert(QStringLiteral("coreMLURL"), *coreMLURL);
    object.insert(QStringLiteral("isDownloaded"), isDownloaded);
    object.insert(QStringLiteral("downloadProgress"), downloadProgress);
    if (localPath)
        object.insert(QStringLiteral("localPath"), QUrl::fromLocalFile(*localPath).toString());
    object.insert(QStringLiteral("language"), language);
    object.insert(QStringLiteral("modelType"), whisperModelTypeRawValue(modelType));
    object.insert(QStringLiteral("performance"), performance.toJson());
    object.insert(QStringLiteral("isDefault"), isDefault);
    if (lastUsed)
        object.insert(QStringLiteral("lastUsed"), IsoDate::format(*lastUsed));
    object.insert(QStringLiteral("isMultilingual"), isMultilingual);
    object.insert(QStringLiteral("supportedLanguages"), QJsonArray::fromStringList(supportedLanguages));
    if (architecture)
        object.insert(QStringLiteral("architecture"), unifiedModelArchitectureRawValue(*architecture));
    return object;
}

std::optional<WhisperModel> WhisperModel::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    WhisperModel model;
    model.id = fields.requiredUuid("id");
    model.name = fields.requiredString("name");
    model.fileName = fields.requiredString("fileName");
    model.size = fields.requiredInt64("size");
    model.downloadURL = fields.requiredString("downloadURL");
    model.coreMLURL = fields.optionalString("coreMLURL");
    model.isDownloaded = fields.requiredBool("isDownloaded");
    model.downloadProgress = fields.requiredDouble("downloadProgress");
    // Accepts both forms: a file URL is turned back into a path, and any other text, such as a
    // plain path, is kept as written.
    if (const auto path = fields.optionalString("localPath")) {
        const QUrl url(*path);
        model.localPath = url.isLocalFile() ? url.toLocalFile() : *path;
    }
    model.language = fields.requiredString("language");
    const auto type = whisperModelTypeFromRawValue(fields.requiredString("modelType"));
    // Checked only while fields reports no failure, so an earlier failed read is not followed by a
    // second message about the type.
    if (fields.ok() && !type)
        fields.fail(QStringLiteral("\"modelType\" is not a known value"));
    // The placeholder keeps the struct complete even when the type is unknown; fields has already
    // recorded that failure.
    model.modelType = type.value_or(WhisperModelType::base);
    const auto performance = ModelPerformance::fromJson(fields.requiredObject("performance"));
    if (fields.ok() && !performance)
        fields.fail(QStringLiteral("\"performance\" is malformed"));
    model.performance = performance.value_or(ModelPerformance::fallback());
    model.isDefault = fields.requiredBool("isDefault");
    if (const auto lastUsed = fields.optionalString("lastUsed")) {
        model.lastUsed = IsoDate::parse(*lastUsed);
        if (!model.lastUsed)
            fields.fail(QStringLiteral("\"lastUsed\" is not ISO 8601"));
    }
    model.isMultilingual = fields.requiredBool("isMultilingual");
    model.supportedLanguages = fields.requiredStringList("supportedLanguages");
    // Reset explicitly because the member defaults to parakeet. A row without the key therefore
    // reads back as having no architecture, not as parakeet.
    model.architecture = std::nullopt;
    if (const auto architecture = fields.optionalString("architecture")) {
        model.architecture = unifiedModelArchitectureFromRawValue(*architecture);
        if (!model.architecture)
            fields.fail(QStringLiteral("\"architecture\" is not a known value"));
    }
    return fields.result(std::move(model), error);
}
