/*
 * Holds a provider id, whether an API key is needed and an optional endpoint, and converts them to
 * and from JSON.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// How a cloud speech model is reached.
struct UnifiedCloudConnection {
    QString providerId;
    bool requiresAPIKey = false;
    std::optional<QString> endpoint;

    QJsonObject toJson() const;
    static std::optional<UnifiedCloudConnection> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const UnifiedCloudConnection& other) const = default;
};
