#pragma once

#include <QJsonObject>

#include <optional>

// Speed and accuracy figures of a local speech model.
struct ModelPerformance {
    double speed = 1.0;
    double accuracy = 0.9;
    qint64 memoryUsage = 0;
    bool supportsCoreML = true;

    // Used when a stored value cannot be decoded.
    static ModelPerformance fallback() { return ModelPerformance{}; }

    QJsonObject toJson() const;
    static std::optional<ModelPerformance> fromJson(const QJsonObject& object);

    bool operator==(const ModelPerformance& other) const = default;
};
