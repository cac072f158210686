#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The time credited for one kind of AI work.
struct AICreditsUsage {
    qint64 count = 0;
    qint64 secondsPerCredit = 0;
    qint64 totalSeconds = 0;
    double skillMultiplier = 0;
    QString displayName;

    friend bool operator==(const AICreditsUsage& a, const AICreditsUsage& b)
    {
        return a.count == b.count && a.secondsPerCredit == b.secondsPerCredit && a.totalSeconds == b.totalSeconds
            && a.skillMultiplier == b.skillMultiplier && a.displayName == b.displayName;
    }
    friend bool operator!=(const AICreditsUsage& a, const AICreditsUsage& b) { return !(a == b); }

    // Snake-case keys: "count", "seconds_per_credit", "total_seconds", "skill_multiplier",
    // "display_name"; all required.
    QJsonObject toJson() const;
    static std::optional<AICreditsUsage> fromJson(const QJsonObject& object);
};
