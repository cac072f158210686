/*
 * Encodes a speech model as JSON, nesting each part through that part's own toJson, and decodes it
 * strictly, from an object or from raw bytes. Decoding reads every field, records each failure in
 * the shared JsonFields, prefixes failures from nested parts with their key, and lets
 * fields.result pick the model or the error at the end.
 */
#include "storage/UnifiedModel.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"

#include <QJsonDocument>

QJsonObject UnifiedModel::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("modelId"), modelId},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("type"), unifiedModelTypeRawValue(type)},
        {QStringLiteral("architecture"), unifiedModelArchitectureRawValue(architecture)},
        {QStringLiteral("isActive"), isActive},
        {QStringLiteral("isDefault"), isDefault},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("shortName"), shortName},
        {QStringLiteral("performance"), performance.toJson()},
        {QStringLiteral("capabilities"), capabilities.toJson()},
        {QStringLiteral("languages"), languages.toJson()},
    };
    // Optional parts are left out entirely when absent, which fromJson reads back as absent.
    if (pricing)
        object.insert(QStringLiteral("pricing"), pricing->toJson());
    if (download)
        object.insert(QStringLiteral("download"), download->toJson());
    if (cloudConnection)
        object.insert(QStringLiteral("cloudConnection"), cloudConnection->toJson());
    return object;
}

QByteArray UnifiedModel::toJsonBytes() const
{
    // Compact output has no whitespace, keeping the stored settings row small.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<UnifiedModel> UnifiedModel::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    UnifiedModel model;
    QString nested;
    // Wraps the nested decoder's message with its key, so a bad performance part reports as
    // "performance": followed by that message.
    auto nestedFailed = [&](const char* key) {
        fields.fail(QStringLiteral("\"%1\": %2").arg(QLatin1String(key), nested));
    };

    // The id must be a well-formed UUID text; modelId is a separate required string.
    model.id = fields.requiredUuid("id");
    model.modelId = fields.requiredString("modelId");
    model.name = fields.requiredString("name");
    model.description = fields.requiredString("description");
    // Type and architecture are read as text first and mapped to enumerations below, so an unknown
    // text fails even when the key is present.
    const QString typeText = fields.requiredString("type");
    const QString architectureText = fields.requiredString("architecture");
    model.isActive = fields.requiredBool("isActive");
    model.isDefault = fields.requiredBool("isDefault");
    model.provider = fields.requiredString("provider");
    model.shortName = fields.requiredString("shortName");
    if (const auto type = unifiedModelTypeFromRawValue(typeText))
        model.type = *type;
    else if (fields.ok())
        fields.fail(QStringLiteral("\"type\" is not a known value"));
    if (const auto architecture = unifiedModelArchitectureFromRawValue(architectureText))
        model.architecture = *architecture;
    else
        fields.fail(QStringLiteral("\"architecture\" is not a known value"));

    // The result of requiredObject goes straight to the nested decoder, whose own message fills
    // nested for the prefix.
    if (const auto performance = UnifiedModelPerformance::fromJson(fields.requiredObject("performance"), &nested))
        model.performance = *performance;
    else
        nestedFailed("performance");
    // Optional parts are decoded only when present; once present, a malformed part fails the whole
    // model instead of being dropped.
    if (const auto pricing = fields.optionalObject("pricing")) {
        model.pricing = UnifiedModelPricing::fromJson(*pricing, &nested);
        if (!model.pricing)
            nestedFailed("pricing");
    }
    if (const auto download = fields.optionalObject("download")) {
        model.download = UnifiedModelDownload::fromJson(*download, &nested);
        if (!model.download)
            nestedFailed("download");
    }
    if (const auto capabilities = UnifiedModelCapabilities::fromJson(fields.requiredObject("capabilities"), &nested))
        model.capabilities = *capabilities;
    else
        nestedFailed("capabilities");
    if (const auto languages = UnifiedModelLanguages::fromJson(fields.requiredObject("languages"), &nested))
        model.languages = *languages;
    else
        nestedFailed("languages");
    if (const auto connection = fields.optionalObject("cloudConnection")) {
        model.cloudConnection = UnifiedCloudConnection::fromJson(*connection, &nested);
        if (!model.cloudConnection)
            nestedFailed("cloudConnection");
    }

    return fields.result(std::move(model), error);
}

// A parse error reports Qt's parse message; valid JSON that is not an object, such as [1], reports
// "not a JSON object".
std::optional<UnifiedModel> UnifiedModel::fromJsonBytes(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return fromJson(document.object(), error);
}
