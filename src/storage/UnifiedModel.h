#pragma once

#include "storage/UnifiedCloudConnection.h"
#include "storage/UnifiedModelArchitecture.h"
#include "storage/UnifiedModelCapabilities.h"
#include "storage/UnifiedModelDownload.h"
#include "storage/UnifiedModelLanguages.h"
#include "storage/UnifiedModelPerformance.h"
#include "storage/UnifiedModelPricing.h"
#include "storage/UnifiedModelType.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A speech model as shown to the user and chosen by the model manager.
struct UnifiedModel {
    QUuid id;
    QString modelId;
    QString name;
    QString description;
    UnifiedModelType type = UnifiedModelType::local;
    UnifiedModelArchitecture architecture = UnifiedModelArchitecture::parakeet;
    bool isActive = false;
    bool isDefault = false;
    QString provider;
    QString shortName;
    UnifiedModelPerformance performance;
    std::optional<UnifiedModelPricing> pricing;
    std::optional<UnifiedModelDownload> download;
    UnifiedModelCapabilities capabilities;
    UnifiedModelLanguages languages;
    std::optional<UnifiedCloudConnection> cloudConnection;

    QJsonObject toJson() const;
    // Compact JSON text, the form kept in the local settings row.
    QByteArray toJsonBytes() const;
    // Strict: a missing required key, a wrong value type, an unknown enumeration text or a
    // malformed UUID fail; unknown keys are ignored; a missing or null optional is absent.
    static std::optional<UnifiedModel> fromJson(const QJsonObject& object, QString* error = nullptr);
    static std::optional<UnifiedModel> fromJsonBytes(const QByteArray& bytes, QString* error = nullptr);

    bool operator==(const UnifiedModel& other) const = default;
};

Q_DECLARE_METATYPE(UnifiedModel)
