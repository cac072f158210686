/*
 * Declares the seven feature flags of a speech model, all false by default, with JSON conversion
 * and member-wise equality.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Feature flags of a speech model.
struct UnifiedModelCapabilities {
    bool supportsVocabulary = false;
    bool supportsTranslation = false;
    bool supportsMultilingual = false;
    bool supportsAutoDetect = false;
    bool supportsRealTime = false;
    bool supportsDiarization = false;
    bool supportsCoreML = false;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelCapabilities> fromJson(const QJsonObject& object, QString* error = nullptr);

    // The defaulted comparison checks all seven flags.
    bool operator==(const UnifiedModelCapabilities& other) const = default;
};
