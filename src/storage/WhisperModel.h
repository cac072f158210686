/*
 * Declares the model-table row for a local speech model. Its defaults are "multilingual" language
 * text, the base type, an English-only language list and the parakeet architecture. fromJson does
 * not keep that architecture default for rows that lack the key. The metatype declaration lets the
 * struct travel inside a QVariant.
 */
#pragma once

#include "storage/ModelPerformance.h"
#include "storage/UnifiedModelArchitecture.h"
#include "storage/WhisperModelType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A local speech model as kept in the model table.
struct WhisperModel {
    QUuid id;
    QString name;
    QString fileName;
    qint64 size = 0;
    QString downloadURL;
    std::optional<QString> coreMLURL;
    bool isDownloaded = false;
    double downloadProgress = 0;
    // File-system path of the installed model.
    std::optional<QString> localPath;
    QString language = QStringLiteral("multilingual");
    WhisperModelType modelType = WhisperModelType::base;
    ModelPerformance performance;
    bool isDefault = false;
    std::optional<QDateTime> lastUsed;
    bool isMultilingual = true;
    QStringList supportedLanguages{QStringLiteral("en")};
    std::optional<UnifiedModelArchitecture> architecture = UnifiedModelArchitecture::parakeet;

    QJsonObject toJson() const;
    static std::optional<WhisperModel> fromJson(const QJsonObject& object, QString* error = nullptr);

    // The defaulted comparison includes download progress and last-used time, so rows that differ
    // only in progress compare unequal.
    bool operator==(const WhisperModel& other) const = default;
};

Q_DECLARE_METATYPE(WhisperModel)
