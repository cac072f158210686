#pragma once

#include <QString>

#include <optional>

// One recognised token of a transcription with its place in the audio.
struct TranscriptionSegment {
    QString text;
    double startTime = 0.0; // seconds from the start of the audio
    double endTime = 0.0;
    std::optional<float> confidence;

    bool operator==(const TranscriptionSegment&) const = default;
};
