/*
 * Decodes the per-run recording manifests strictly. fromJson builds one track and rejects the
 * whole object at the first missing or mistyped key. listFromBytes parses a file's bytes and hands
 * the top-level array to meetingjson's list reader with this type as the element.
 */
#include "meeting/model/MeetingAudioTrackManifest.h"

#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingListJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

std::optional<MeetingAudioTrackManifest> MeetingAudioTrackManifest::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingAudioTrackManifest track;
    if (!meetingjson::readString(object, QLatin1String("speaker"), track.speaker)
        || !meetingjson::readString(object, QLatin1String("fileName"), track.fileName)
        || !meetingjson::readDouble(object, QLatin1String("startOffsetSeconds"), track.startOffsetSeconds)
        || !meetingjson::readDouble(object, QLatin1String("durationSeconds"), track.durationSeconds)
        || !meetingjson::readDouble(object, QLatin1String("sampleRate"), track.sampleRate)
        || !meetingjson::readBool(object, QLatin1String("liveTranscriptIncomplete"), track.liveTranscriptIncomplete)
        || !meetingjson::readBool(object, QLatin1String("recordingIncomplete"), track.recordingIncomplete))
        return std::nullopt;
    double channels = 0;
    // JSON numbers arrive as doubles, so the channel count must be whole and within quint32 before
    // the cast: 2 passes, while 2.5, -1 and 5e9 are refused, and so is NaN because trunc(NaN) !=
    // NaN.
    if (!meetingjson::readDouble(object, QLatin1String("channels"), channels) || std::trunc(channels) != channels || channels < 0
        || channels > std::numeric_limits<quint32>::max())
        return std::nullopt;
    track.channels = static_cast<quint32>(channels);
    return track;
}

std::optional<QList<MeetingAudioTrackManifest>> MeetingAudioTrackManifest::listFromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error, or a top-level object or scalar, gives no list at all rather than an empty
    // one.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return meetingjson::readListValue<MeetingAudioTrackManifest>(document.array());
}
