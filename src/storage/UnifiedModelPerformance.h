/*
 * Declares a speech model's speed, accuracy, context-window and rating scores, optional memory and
 * size byte counts, and maximum audio duration, all zero or absent by default.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Ratings and sizes of a speech model.
struct UnifiedModelPerformance {
    int speed = 0;
    int accuracy = 0;
    std::optional<qint64> memoryUsage;
    std::optional<qint64> size;
    double maxAudioDuration = 0;
    int contextWindow = 0;
    int rating = 0;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelPerformance> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const UnifiedModelPerformance& other) const = default;
};
