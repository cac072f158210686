/*
 * Converts the time-saved breakdown to JSON and back, in both object and text form. The AI entries
 * are written as an object keyed by their map keys, each value through AICreditsUsage. Reading
 * requires the three totals and the "aiBreakdown" object, and any bad entry rejects the whole
 * value. The text form is the compact JSON that is stored in the database column.
 */
#include "activity/TimeSavedBreakdown.h"

#include "storage/JsonFields.h"

#include <QJsonDocument>

QJsonObject TimeSavedBreakdown::toJson() const
{
    QJsonObject breakdown;
    // Map keys become object keys, so the entries are written in the QMap's key order.
    for (auto it = aiBreakdown.cbegin(); it != aiBreakdown.cend(); ++it)
        breakdown.insert(it.key(), it.value().toJson());
    return QJsonObject{
        {QStringLiteral("totalSeconds"), totalSeconds},
        {QStringLiteral("baseTranscriptionSeconds"), baseTranscriptionSeconds},
        {QStringLiteral("aiCreditsSeconds"), aiCreditsSeconds},
        {QStringLiteral("aiBreakdown"), breakdown},
    };
}

std::optional<TimeSavedBreakdown> TimeSavedBreakdown::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    TimeSavedBreakdown result;
    result.totalSeconds = fields.requiredInt64("totalSeconds");
    result.baseTranscriptionSeconds = fields.requiredInt64("baseTranscriptionSeconds");
    result.aiCreditsSeconds = fields.requiredInt64("aiCreditsSeconds");
    const QJsonObject breakdown = fields.requiredObject("aiBreakdown");
    if (!fields.ok())
        return std::nullopt;
    for (auto it = breakdown.constBegin(); it != breakdown.constEnd(); ++it) {
        // A single entry that is not an object, or that AICreditsUsage rejects, fails the whole
        // breakdown rather than being skipped.
        if (!it.value().isObject())
            return std::nullopt;
        const auto usage = AICreditsUsage::fromJson(it.value().toObject());
        if (!usage)
            return std::nullopt;
        result.aiBreakdown.insert(it.key(), *usage);
    }
    return result;
}

QByteArray TimeSavedBreakdown::toCompactJson() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<TimeSavedBreakdown> TimeSavedBreakdown::fromJsonText(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A parse error, or valid JSON whose top level is not an object such as an array, gives
    // nullopt before any key is read.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
