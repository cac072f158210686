#include "meeting/files/MeetingRecordingSections.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QList<MeetingTranscriptSegment> MeetingRecordingSections::segments(const QString& recording) const
{
    if (!session.recordingTranscriptIDs)
        return {};
    const QList<QUuid> listed = session.recordingTranscriptIDs->value(recording);
    const QSet<QUuid> ids(listed.cbegin(), listed.cend());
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
    return linkIn(claiming.first(), passage);
}

QHash<QUuid, PassageAudioLink> MeetingRecordingSections::audioLinks() const
{
    QHash<QUuid, PassageAudioLink> links;
    if (!session.recordingTranscriptIDs)
        return links;
    // The place in recordingFiles of the one recording that claims each passage; -1 once a
    // second one claims it too.
    QHash<QUuid, qsizetype> claimedBy;
    for (qsizetype i = 0; i < session.recordingFiles.size(); ++i) {
        const QList<QUuid> listed = session.recordingTranscriptIDs->value(session.recordingFiles[i]);
        for (const QUuid& id : QSet<QUuid>(listed.cbegin(), listed.cend())) {
            const auto known = claimedBy.constFind(id);
            claimedBy.insert(id, known == claimedBy.constEnd() ? i : -1);
        }
    }
    for (const MeetingTranscriptSegment& passage : session.transcript) {
        const qsizetype file = claimedBy.value(passage.id, -1);
        if (file < 0)
            continue;
        if (const std::optional<PassageAudioLink> link = linkIn(session.recordingFiles[file], passage))
            links.insert(passage.id, *link);
    }
    return links;
}

std::optional<PassageAudioLink> MeetingRecordingSections::linkIn(const QString& file, const MeetingTranscriptSegment& passage) const
{
    const auto offset = offsets.constFind(file);
    if (offset == offsets.constEnd() || !std::isfinite(*offset) || !std::isfinite(passage.startTime) || !std::isfinite(passage.endTime))
        return std::nullopt;
    if (!(*offset <= passage.startTime && passage.startTime < passage.endTime))
        return std::nullopt;
    return PassageAudioLink{file, passage.startTime - *offset, passage.endTime - *offset};
}
