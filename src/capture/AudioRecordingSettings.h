#pragma once

#include <QString>

// The format a recorder writes: linear PCM in a WAV file.
struct AudioRecordingSettings {
    double sampleRate = 16000.0;
    int channelCount = 1;
    int bitDepth = 16;
    bool isFloat = false;
    bool isBigEndian = false;
    // Encoder quality on a 0 to 127 scale; PCM has nothing to encode, so it is informational.
    int quality = 96;

    // Dictation: 16 kHz mono 16-bit little-endian integers, high quality.
    static AudioRecordingSettings dictation();
    // The throw-away recorder that wakes the sound system up: 44.1 kHz mono 16-bit, medium.
    static AudioRecordingSettings preWarm();

    // One line for the log, e.g. "{format: lpcm, sampleRate: 16000, channels: 1, ...}".
    QString description() const;

    // Whether the WAV writer can write this format (16-bit little-endian integers).
    bool isWritable() const { return bitDepth == 16 && !isFloat && !isBigEndian && channelCount > 0 && sampleRate >= 1.0; }
};
