#pragma once

#include <QMetaType>

// Why a recording could not start or went wrong. No texts: each caller shows its own.
enum class AudioRecorderError {
    // No microphone, no capture stream could be made, or the restart budget is spent.
    setupFailed,
    // The capture refused to start, ended unsuccessfully, or the file could not be written.
    recordingFailed,
    // There is no file to record into.
    fileAccessFailed,
};

Q_DECLARE_METATYPE(AudioRecorderError)
