/*
 * Converts UserProfile to and from a JSON object with the same four key names, so a profile
 * survives a round trip. fromJson reads the three required keys through readText, which stops at
 * the first missing or non-text value and reports why through fail.
 */
#include "help/account/UserProfile.h"

namespace {

constexpr char userIdKey[] = "user_id";
constexpr char usernameKey[] = "username";
constexpr char emailKey[] = "email";
constexpr char avatarUrlKey[] = "avatar_url";

// Writes the reason only when the caller passed somewhere to put it, and always returns false so
// callers can return its result directly.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool readText(const QJsonObject& object, const char* key, QString& into, QString* error)
{
    const QString name = QLatin1String(key);
    if (!object.contains(name))
        return fail(error, QStringLiteral("The key \"%1\" is missing.").arg(name));
    const QJsonValue value = object.value(name);
    if (!value.isString())
        return fail(error, QStringLiteral("The value of \"%1\" is not a text.").arg(name));
    into = value.toString();
    return true;
}

} // namespace

std::optional<UserProfile> UserProfile::fromJson(const QJsonObject& object, QString* error)
{
    UserProfile profile;
    if (!readText(object, userIdKey, profile.userId, error) || !readText(object, usernameKey, profile.username, error)
        || !readText(object, emailKey, profile.email, error))
        return std::nullopt;
    // An absent key is undefined and null counts as no avatar; any other non-text value, such as a
    // number, rejects the whole profile.
    const QJsonValue avatar = object.value(QLatin1String(avatarUrlKey));
    if (avatar.isString()) {
        profile.avatarUrl = avatar.toString();
    } else if (!avatar.isUndefined() && !avatar.isNull()) {
        fail(error, QStringLiteral("The value of \"%1\" is not a text.").arg(QLatin1String(avatarUrlKey)));
        return std::nullopt;
    }
    return profile;
}

QJsonObject UserProfile::toJson() const
{
    QJsonObject object{{QLatin1String(userIdKey), userId}, {QLatin1String(usernameKey), username}, {QLatin1String(emailKey), email}};
    if (avatarUrl)
        object.insert(QLatin1String(avatarUrlKey), *avatarUrl);
    return object;
}
