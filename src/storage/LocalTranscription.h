#pragma once

#include "storage/TranscriptionSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One dictation history entry.
struct LocalTranscription {
    QUuid id;
    QString text;
    // File-system path of the saved recording.
    std::optional<QString> audioFileURL;
    double duration = 0;
    QString language = QStringLiteral("en");
    QString modelUsed;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> enhancementPrompt;
    std::optional<QString> enhancedText;
    std::optional<QString> applicationContext;
    std::optional<QString> websiteContext;
    QStringList tags;
    bool isFavorite = false;
    TranscriptionSource source = TranscriptionSource::local;

    // Non-empty pieces of `text` between runs of white space.
    int wordCount() const;

    // Keyed JSON: the field names as keys, absent optionals left out; dates as ISO 8601 texts and
    // the recording as a file URL.
    QJsonObject toJson() const;
    static std::optional<LocalTranscription> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const LocalTranscription& other) const = default;
};
