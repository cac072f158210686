#include "meeting/files/MeetingRecordingSections.h"

#include <algorithm>
#include <cmath>

QList<MeetingTranscriptSegment> MeetingRecordingSections::segments(const QString& recording) const
{
    if (!session.recordingTranscriptIDs)
        return {};
    const QList<QUuid> ids = session.recordingTranscriptIDs->value(recording);
    QList<MeetingTranscriptSegment> result;
    for (const MeetingTranscriptSegment& segment : session.transcript)
        if (ids.contains(segment.id))
            result.append(segment);
    // Saved meetings hold finite times only; one that is not a number sorts last all the same.
    const auto key = [](const MeetingTranscriptSegment& segment) { return std::isnan(segment.startTime) ? INFINITY : segment.startTime; };
    std::stable_sort(result.begin(), result.end(), [&](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return key(a) < key(b); });
    return result;
}

std::optional<PassageAudioLink> MeetingRecordingSections::audioLink(const MeetingTranscriptSegment& passage) const
{
    if (!session.recordingTranscriptIDs)
        return std::nullopt;
    QStringList claiming;
    for (const QString& file : session.recordingFiles)
        if (session.recordingTranscriptIDs->value(file).contains(passage.id))
            claiming.append(file);
    if (claiming.size() != 1)
        return std::nullopt;
    const QString& file = claiming.first();
    const auto offset = offsets.constFind(file);
    if (offset == offsets.constEnd() || !std::isfinite(*offset) || !std::isfinite(passage.startTime) || !std::isfinite(passage.endTime))
        return std::nullopt;
    if (!(*offset <= passage.startTime && passage.startTime < passage.endTime))
        return std::nullopt;
    return PassageAudioLink{file, passage.startTime - *offset, passage.endTime - *offset};
}
