/*
 * Declares where a local speech model is fetched from: an id, a file name and a URL, plus an
 * optional fallback URL and checksum text, compared member by member.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Where a local speech model is downloaded from.
struct UnifiedModelDownload {
    QUuid id;
    QString fileName;
    QString downloadURL;
    std::optional<QString> fallbackURL;
    std::optional<QString> sha256;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelDownload> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const UnifiedModelDownload& other) const = default;
};
