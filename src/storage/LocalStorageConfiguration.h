#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Where recordings and models live and how long recordings stay. Held in memory for the whole
// run; never stored.
struct LocalStorageConfiguration {
    QString recordingsDirectory;
    QString modelsDirectory;
    double maxRecordingAge = 2592000; // 30 days
    bool autoCleanup = true;
    bool saveAudioFiles = true;

    // A folder that is not given falls back to ~/.quillvoice/recordings or ~/.quillvoice/models.
    explicit LocalStorageConfiguration(std::optional<QString> recordingsDirectory = std::nullopt,
                                       std::optional<QString> modelsDirectory = std::nullopt);

    QJsonObject toJson() const;
    static std::optional<LocalStorageConfiguration> fromJson(const QJsonObject& object);

    bool operator==(const LocalStorageConfiguration& other) const = default;
};
