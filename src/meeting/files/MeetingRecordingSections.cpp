/*
 * Links transcript passages to recordings through session.recordingTranscriptIDs, the passage ids
 * each recording file lists, and to times within a recording through offsets. segments gives one
 * recording's passages in start order. audioLink and the audioLinks overloads give a passage's
 * file and local times only when exactly one recording claims it. claimingRecordings builds the
 * id-to-recording table once, so the ranged audioLinks can serve slices of a list without
 * rescanning.
 */
#include "meeting/files/MeetingRecordingSections.h"

#include <QSet>

#include <algorithm>
#include <cmath>

// Ids listed for the recording but missing from the transcript are ignored. Passages with equal
// starts keep their transcript order, because the sort is stable.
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
    // A passage claimed by no recording, or by two or more, has no audio link.
    if (claiming.size() != 1)
        return std::nullopt;
    return linkIn(claiming.first(), passage);
}

QList<std::optional<PassageAudioLink>> MeetingRecordingSections::audioLinks(const QList<MeetingTranscriptSegment>& passages) const
{
    if (!session.recordingTranscriptIDs)
        return QList<std::optional<PassageAudioLink>>(passages.size());
    return audioLinks(passages, 0, passages.size(), claimingRecordings());
}

// Values are indexes into recordingFiles, with -1 for a passage claimed by two or more recordings.
// Example: a lists {p, q} and b lists {q}, giving p→0 and q→-1.
QHash<QUuid, qsizetype> MeetingRecordingSections::claimingRecordings() const
{
    QHash<QUuid, qsizetype> claimedBy;
    if (!session.recordingTranscriptIDs)
        return claimedBy;
    // A recording that lists a passage twice claims it once.
    claimedBy.reserve(session.transcript.size());
    for (qsizetype i = 0; i < session.recordingFiles.size(); ++i) {
        const auto listed = session.recordingTranscriptIDs->constFind(session.recordingFiles[i]);
        if (listed == session.recordingTranscriptIDs->constEnd())
            continue;
        for (const QUuid& id : *listed) {
            const auto known = claimedBy.find(id);
            if (known == claimedBy.end())
                claimedBy.insert(id, i);
            else if (*known != i)
                *known = -1;
        }
    }
    return claimedBy;
}

QList<std::optional<PassageAudioLink>> MeetingRecordingSections::audioLinks(const QList<MeetingTranscriptSegment>& passages, qsizetype from,
                                                                            qsizetype count, const QHash<QUuid, qsizetype>& claims) const
{
    // Example: from 5 with count 10 on 7 passages gives from 5, count 2; negative values become 0.
    from = std::clamp<qsizetype>(from, 0, passages.size());
    count = std::clamp<qsizetype>(count, 0, passages.size() - from);
    QList<std::optional<PassageAudioLink>> links(count);
    if (!session.recordingTranscriptIDs)
        return links;
    for (qsizetype i = 0; i < count; ++i) {
        const MeetingTranscriptSegment& passage = passages[from + i];
        // An id missing from the table gets -1, and so no link. The index is used in this
        // session's recordingFiles, so the table must come from this same session.
        const qsizetype file = claims.value(passage.id, -1);
        if (file >= 0)
            links[i] = linkIn(session.recordingFiles[file], passage);
    }
    return links;
}

// Needs a finite offset for the file, finite times and offset ≤ start < end. Example: offset 30
// with a passage from 45 to 52 gives 15 to 22 in the file. A passage starting at 20, before the
// recording began, gives no link.
std::optional<PassageAudioLink> MeetingRecordingSections::linkIn(const QString& file, const MeetingTranscriptSegment& passage) const
{
    const auto offset = offsets.constFind(file);
    if (offset == offsets.constEnd() || !std::isfinite(*offset) || !std::isfinite(passage.startTime) || !std::isfinite(passage.endTime))
        return std::nullopt;
    if (!(*offset <= passage.startTime && passage.startTime < passage.endTime))
        return std::nullopt;
    return PassageAudioLink{file, passage.startTime - *offset, passage.endTime - *offset};
}
