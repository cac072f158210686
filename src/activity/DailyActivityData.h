#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

// One calendar day of activity. Every value made from a database row gets a new random `id`.
struct DailyActivityData {
    QUuid id;
    // The day, at local midnight.
    QDateTime date;
    qint64 wordCount = 0;
    qint64 timeSavedSeconds = 0;
    qint64 transcriptionsCount = 0;
    qint64 recordingTimeSeconds = 0;

    friend bool operator==(const DailyActivityData& a, const DailyActivityData& b)
    {
        return a.id == b.id && a.date == b.date && a.wordCount == b.wordCount && a.timeSavedSeconds == b.timeSavedSeconds
            && a.transcriptionsCount == b.transcriptionsCount && a.recordingTimeSeconds == b.recordingTimeSeconds;
    }
    friend bool operator!=(const DailyActivityData& a, const DailyActivityData& b) { return !(a == b); }

    // Keys "id", "date", "wordCount", "timeSavedSeconds", "transcriptionsCount",
    // "recordingTimeSeconds"; all required.
    QJsonObject toJson() const;
    static std::optional<DailyActivityData> fromJson(const QJsonObject& object);
};
