/*
 * Builds the two recorder formats and formats any format as one log line; dictation keeps every
 * default, and pre-warming changes only the rate and quality.
 */
#include "capture/AudioRecordingSettings.h"

AudioRecordingSettings AudioRecordingSettings::dictation()
{
    return {};
}

AudioRecordingSettings AudioRecordingSettings::preWarm()
{
    AudioRecordingSettings settings;
    // Only the rate and quality differ from the defaults, so isWritable() still holds for this
    // format.
    settings.sampleRate = 44100.0;
    settings.quality = 64;
    return settings;
}

QString AudioRecordingSettings::description() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // With the defaults this yields "{format: lpcm, sampleRate: 16000, channels: 1, bitDepth: 16,
    // float: false, bigEndian: false, quality: 96}"; 'g' with 10 digits keeps 44100 free of an
    // exponent.
    return QStringLiteral("{format: lpcm, sampleRate: %1, channels: %2, bitDepth: %3, float: %4, bigEndian: %5, quality: %6}")
        .arg(QString::number(sampleRate, 'g', 10))
        .arg(channelCount)
        .arg(bitDepth)
        .arg(flag(isFloat), flag(isBigEndian))
        .arg(quality);
}
