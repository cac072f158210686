#pragma once

#include "recognition/engine/TokenTiming.h"

#include <QString>

#include <optional>
#include <vector>

// What the recogniser makes of one audio input.
struct SpeechRecognitionResult {
    QString text;
    float confidence = 0.0f; // mean token confidence; 0 when nothing was recognised
    double duration = 0.0; // seconds of audio
    double processingTime = 0.0; // seconds the recogniser spent
    std::optional<std::vector<TokenTiming>> tokenTimings; // in the order of the text
};
