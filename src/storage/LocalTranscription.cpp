/*
 * Turns a history entry into keyed JSON and back, and counts its words. toJson writes the fields
 * under their own names, leaving out absent optionals, with the id as upper-case UUID text, dates
 * through IsoDate and the recording path as a file URL. fromJson reads the same keys through
 * JsonFields, then checks the source value and the two dates only while no earlier field has
 * failed. It answers nothing, and copies the JsonFields error into `error` when one is given, as
 * soon as any check failed.
 */
#include "storage/LocalTranscription.h"

#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/JsonFields.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

int LocalTranscription::wordCount() const
{
    // Built once and reused by every call. For "  a  b\tc ", the split gives empty pieces at both
    // ends, which SkipEmptyParts drops, so the count is 3.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return static_cast<int>(text.split(whitespace, Qt::SkipEmptyParts).size());
}

QJsonObject LocalTranscription::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), UuidText::upper(id));
    object.insert(QStringLiteral("text"), text);
    if (audioFileURL)
        object.insert(QStringLiteral("audioFileURL"), QUrl::fromLocalFile(*audioFileURL).toString());
    object.insert(QStringLiteral("duration"), duration);
    object.insert(QStringLiteral("language"), language);
    object.insert(QStringLiteral("modelUsed"), modelUsed);
    object.insert(QStringLiteral("createdAt"), IsoDate::format(createdAt));
    object.insert(QStringLiteral("updatedAt"), IsoDate::format(updatedAt));
    if (enhancementPrompt)
        object.insert(QStringLiteral("enhancementPrompt"), *enhancementPrompt);
    if (enhancedText)
        object.insert(QStringLiteral("enhancedText"), *enhancedText);
    if (applicationContext)
        object.insert(QStringLiteral("applicationContext"), *applicationContext);
    if (websiteContext)
        object.insert(QStringLiteral("websiteContext"), *websiteContext);
    object.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    object.insert(QStringLiteral("isFavorite"), isFavorite);
    object.insert(QStringLiteral("source"), transcriptionSourceRawValue(source));
    return object;
}

std::optional<LocalTranscription> LocalTranscription::fromJson(const QJsonObject& object, QString* error)
{
    JsonFields fields(object);
    LocalTranscription entry;
    entry.id = fields.requiredUuid("id");
    entry.text = fields.requiredString("text");
    if (const auto url = fields.optionalString("audioFileURL")) {
        const QUrl parsed(*url);
        // Only a file URL is turned back into a local path. Any other text, such as a bare path
        // with no scheme, is kept exactly as stored.
        entry.audioFileURL = parsed.isLocalFile() ? parsed.toLocalFile() : *url;
    }
    entry.duration = fields.requiredDouble("duration");
    entry.language = fields.requiredString("language");
    entry.modelUsed = fields.requiredString("modelUsed");
    const QString created = fields.requiredString("createdAt");
    const QString updated = fields.requiredString("updatedAt");
    entry.enhancementPrompt = fields.optionalString("enhancementPrompt");
    entry.enhancedText = fields.optionalString("enhancedText");
    entry.applicationContext = fields.optionalString("applicationContext");
    entry.websiteContext = fields.optionalString("websiteContext");
    entry.tags = fields.requiredStringList("tags");
    entry.isFavorite = fields.requiredBool("isFavorite");
    const QString source = fields.requiredString("source");
    // Only "local" and "remote" pass. The check is skipped once an earlier field has failed, so it
    // never adds a second failure on top of the first.
    if (fields.ok() && source != QLatin1String("local") && source != QLatin1String("remote"))
        fields.fail(QStringLiteral("\"source\" is not a known value"));
    // Runs even for a bad source; the entry is thrown away below in that case.
    entry.source = transcriptionSourceFromStored(source);
    const auto createdAt = IsoDate::parse(created);
    const auto updatedAt = IsoDate::parse(updated);
    // Both dates are parsed before this check, and a failure here is again only recorded when
    // every field before it was fine.
    if (fields.ok() && (!createdAt || !updatedAt))
        fields.fail(QStringLiteral("a date is not ISO 8601"));
    if (!fields.ok()) {
        if (error)
            *error = fields.error();
        return std::nullopt;
    }
    // Safe to dereference: reaching this point means fields.ok() held at the date check, so both
    // dates parsed.
    entry.createdAt = *createdAt;
    entry.updatedAt = *updatedAt;
    return entry;
}
