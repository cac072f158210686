/*
 * Converts one day of activity to and from a JSON object with six required keys. The id is written
 * as text through UuidText::upper and read back by requiredUuid; the date goes through the same
 * date text helper as the lifetime statistics.
 */
#include "activity/DailyActivityData.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"

QJsonObject DailyActivityData::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("date"), JsonFields::dateText(date)},
        {QStringLiteral("wordCount"), wordCount},
        {QStringLiteral("timeSavedSeconds"), timeSavedSeconds},
        {QStringLiteral("transcriptionsCount"), transcriptionsCount},
        {QStringLiteral("recordingTimeSeconds"), recordingTimeSeconds},
    };
}

std::optional<DailyActivityData> DailyActivityData::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    DailyActivityData day;
    day.id = fields.requiredUuid("id");
    day.date = fields.requiredDate("date");
    day.wordCount = fields.requiredInt64("wordCount");
    day.timeSavedSeconds = fields.requiredInt64("timeSavedSeconds");
    day.transcriptionsCount = fields.requiredInt64("transcriptionsCount");
    day.recordingTimeSeconds = fields.requiredInt64("recordingTimeSeconds");
    // A single missing or mistyped key rejects the whole day.
    if (!fields.ok())
        return std::nullopt;
    return day;
}
