#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One saved track of a per-run manifest file ("recordings-*.json", a JSON array of these). The
// application only reads such files; it never writes them. Every key is required when read.
struct MeetingAudioTrackManifest {
    QString speaker;
    QString fileName; // bare name inside the meeting folder
    double startOffsetSeconds = 0;
    double durationSeconds = 0;
    double sampleRate = 0;
    quint32 channels = 0;
    bool liveTranscriptIncomplete = false;
    bool recordingIncomplete = false;

    bool operator==(const MeetingAudioTrackManifest&) const = default;
    static std::optional<MeetingAudioTrackManifest> fromJson(const QJsonValue& value);
    // A manifest file's bytes; absent when they are not an array of tracks.
    static std::optional<QList<MeetingAudioTrackManifest>> listFromBytes(const QByteArray& bytes);
};
