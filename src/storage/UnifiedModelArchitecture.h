/*
 * Maps the single speech-model architecture to and from its stored text. The raw value is always
 * "parakeet", and any other text reads back as no value.
 */
#pragma once

#include <QString>

#include <optional>

// The recogniser family of a speech model.
enum class UnifiedModelArchitecture {
    parakeet,
};

inline QString unifiedModelArchitectureRawValue(UnifiedModelArchitecture)
{
    return QStringLiteral("parakeet");
}

inline std::optional<UnifiedModelArchitecture> unifiedModelArchitectureFromRawValue(const QString& text)
{
    if (text == QLatin1String("parakeet"))
        return UnifiedModelArchitecture::parakeet;
    return std::nullopt;
}
