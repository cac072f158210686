#pragma once

#include "recognition/TranscriptionSegment.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// What a transcription of one audio file gives its caller.
struct TranscriptionResult {
    QString text;
    std::optional<float> confidence;
    QList<TranscriptionSegment> segments; // one per recognised token, in order
    std::optional<QString> language; // the language recorded with the result, not a detected one
    double duration = 0.0; // seconds of audio
    QString modelUsed; // the display name of the model
    double processingTime = 0.0; // wall-clock seconds of the recognition call

    bool operator==(const TranscriptionResult&) const = default;
};

Q_DECLARE_METATYPE(TranscriptionResult)
