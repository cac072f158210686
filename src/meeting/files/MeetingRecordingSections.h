#pragma once

#include "meeting/model/MeetingSession.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

// Where a passage's audio lies: one of the meeting's recording files and the span, in seconds
// from the start of that file.
struct PassageAudioLink {
    QString fileName;
    double start = 0;
    double end = 0;

    bool operator==(const PassageAudioLink&) const = default;
};

// Which transcript passages came from which saved recording, and where each passage lies inside
// its recording. A plain value built on demand from the meeting and the recordings' starts on the
// meeting's timeline.
struct MeetingRecordingSections {
    MeetingSession session;
    QMap<QString, double> offsets; // recording file name → its start on the meeting timeline

    // The passages transcribed from the recording, by start time (stable).
    QList<MeetingTranscriptSegment> segments(const QString& recording) const;
    // The passage's place in its recording: only for a passage claimed by exactly one recording
    // whose start is known, lying after that start, with finite times that run forwards.
    std::optional<PassageAudioLink> audioLink(const MeetingTranscriptSegment& passage) const;
    // What audioLink() answers for each of the passages, in their order, in one pass over the
    // recordings.
    QList<std::optional<PassageAudioLink>> audioLinks(const QList<MeetingTranscriptSegment>& passages) const;
    // The place in recordingFiles of the one recording that claims each passage, or -1 for a
    // passage that more than one claims: what the links of any part of a list are found with.
    QHash<QUuid, qsizetype> claimingRecordings() const;
    // What audioLink() answers for `count` of the passages from `from` on, with the claims above.
    QList<std::optional<PassageAudioLink>> audioLinks(const QList<MeetingTranscriptSegment>& passages, qsizetype from, qsizetype count,
                                                      const QHash<QUuid, qsizetype>& claims) const;

private:
    std::optional<PassageAudioLink> linkIn(const QString& file, const MeetingTranscriptSegment& passage) const;
};
