/*
 * Maps where a speech model runs to and from the texts "local" and "cloud". Parsing is exact and
 * case-sensitive, so any other text gives no value.
 */
#pragma once

#include <QString>

#include <optional>

// Where a speech model runs.
enum class UnifiedModelType {
    local,
    cloud,
};

inline QString unifiedModelTypeRawValue(UnifiedModelType type)
{
    return type == UnifiedModelType::local ? QStringLiteral("local") : QStringLiteral("cloud");
}

inline std::optional<UnifiedModelType> unifiedModelTypeFromRawValue(const QString& text)
{
    if (text == QLatin1String("local"))
        return UnifiedModelType::local;
    if (text == QLatin1String("cloud"))
        return UnifiedModelType::cloud;
    return std::nullopt;
}
