#pragma once

#include "activity/AICreditsUsage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// How the time saved divides between plain dictation and AI work. Its compact JSON is kept in the
// column `time_saved_breakdown` of `activity_stats`.
struct TimeSavedBreakdown {
    qint64 totalSeconds = 0;
    qint64 baseTranscriptionSeconds = 0;
    qint64 aiCreditsSeconds = 0;
    QMap<QString, AICreditsUsage> aiBreakdown;

    friend bool operator==(const TimeSavedBreakdown& a, const TimeSavedBreakdown& b)
    {
        return a.totalSeconds == b.totalSeconds && a.baseTranscriptionSeconds == b.baseTranscriptionSeconds
            && a.aiCreditsSeconds == b.aiCreditsSeconds && a.aiBreakdown == b.aiBreakdown;
    }
    friend bool operator!=(const TimeSavedBreakdown& a, const TimeSavedBreakdown& b) { return !(a == b); }

    // Keys "totalSeconds", "baseTranscriptionSeconds", "aiCreditsSeconds", "aiBreakdown"; all
    // required, so the column default "{}" never decodes.
    QJsonObject toJson() const;
    static std::optional<TimeSavedBreakdown> fromJson(const QJsonObject& object);

    // The stored text (compact JSON) and its reading.
    QByteArray toCompactJson() const;
    static std::optional<TimeSavedBreakdown> fromJsonText(const QByteArray& text);
};
