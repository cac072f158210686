#pragma once

#include <QString>

// Where a history entry was transcribed.
enum class TranscriptionSource {
    local,
    remote,
};

inline QString transcriptionSourceRawValue(TranscriptionSource source)
{
    return source == TranscriptionSource::local ? QStringLiteral("local") : QStringLiteral("remote");
}

// Only "local" is local; every other text is remote.
inline TranscriptionSource transcriptionSourceFromStored(const QString& text)
{
    return text == QLatin1String("local") ? TranscriptionSource::local : TranscriptionSource::remote;
}
