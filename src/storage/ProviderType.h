#pragma once

#include <QList>
#include <QString>

#include <optional>

// The AI provider. Its identifier is its raw value.
enum class ProviderType {
    openAI,
};

inline QString providerTypeRawValue(ProviderType)
{
    return QStringLiteral("openai");
}

// Only the exact text "openai" names a provider.
inline std::optional<ProviderType> providerTypeFromRawValue(const QString& text)
{
    if (text == QLatin1String("openai"))
        return ProviderType::openAI;
    return std::nullopt;
}

inline QList<ProviderType> allProviderTypes()
{
    return {ProviderType::openAI};
}
