#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Costs of a speech model; every figure is optional.
struct UnifiedModelPricing {
    std::optional<double> costPerMinute;
    std::optional<double> inputCostPer1M;
    std::optional<double> outputCostPer1M;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelPricing> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const UnifiedModelPricing& other) const = default;
};
