#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in user's profile as the account API gives it: "user_id", "username" and "email"
// are required texts, "avatar_url" an optional one (absent or null when there is none).
struct UserProfile {
    QString userId;
    QString username;
    QString email;
    std::optional<QString> avatarUrl;

    // Nothing, with the reason in `error`, when a required key is missing or a value is not a text.
    static std::optional<UserProfile> fromJson(const QJsonObject& object, QString* error = nullptr);
    // "avatar_url" is left out when there is none.
    QJsonObject toJson() const;

    bool operator==(const UserProfile&) const = default;
};
