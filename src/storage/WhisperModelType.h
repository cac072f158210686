/*
 * Maps the seven local model size classes to their stored texts and back. The two later large
 * classes use hyphenated texts, "large-v2" and "large-v3".
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Size class of a local speech model.
enum class WhisperModelType {
    tiny,
    base,
    small,
    medium,
    large,
    largeV2,
    largeV3,
};

inline QString whisperModelTypeRawValue(WhisperModelType type)
{
    switch (type) {
    case WhisperModelType::tiny: return QStringLiteral("tiny");
    case WhisperModelType::base: return QStringLiteral("base");
    case WhisperModelType::small: return QStringLiteral("small");
    case WhisperModelType::medium: return QStringLiteral("medium");
    case WhisperModelType::large: return QStringLiteral("large");
    case WhisperModelType::largeV2: return QStringLiteral("large-v2");
    case WhisperModelType::largeV3: return QStringLiteral("large-v3");
    }
    // Reached only for a value outside the seven cases, which is then written as "base".
    return QStringLiteral("base");
}

// Lists the classes from smallest to largest; whisperModelTypeFromRawValue relies on this list
// covering every case.
inline QList<WhisperModelType> allWhisperModelTypes()
{
    return {WhisperModelType::tiny, WhisperModelType::base, WhisperModelType::small, WhisperModelType::medium,
            WhisperModelType::large, WhisperModelType::largeV2, WhisperModelType::largeV3};
}

// A linear scan over all seven raw values. Matching is exact, so "Large" or "largev2" gives no
// value.
inline std::optional<WhisperModelType> whisperModelTypeFromRawValue(const QString& text)
{
    for (WhisperModelType type : allWhisperModelTypes()) {
        if (whisperModelTypeRawValue(type) == text)
            return type;
    }
    return std::nullopt;
}
