#pragma once

#include "platform/Clock.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalStorageManager;
class LocalTranscriptionManager;

// The saved recordings of a meeting on its recording timeline: every run's file starts at its
// offset in recording-timeline.json plus the offset a track manifest (recordings-*.json) gives it.
namespace MeetingSavedRecordings {

// recording-timeline.json of the folder: file name to offset in seconds; empty when the file is
// missing, unreadable or not such a map.
QMap<QString, double> readTimeline(const QString& meetingFolder);

// The offsets of the track manifests among `entries` (names in the folder, in listing order),
// later records replacing earlier ones; unreadable manifests are skipped.
QMap<QString, double> manifestOffsets(const QString& meetingFolder, const QStringList& entries);

// The path of a recording named in the meeting inside its folder, or absent when the name is not
// a bare file name ("", ".", "..", a folder part) or is a link leading out of the folder.
std::optional<QString> recordingPath(const QString& meetingFolder, const QString& name);

// Where the meeting's saved audio ends on the timeline: the largest of `atLeast` (0 when negative
// or not a number) and every existing listed recording's start (at least 0) plus its length. A
// recording without audio (no bytes, a short header, no frames) counts 0 seconds and is logged.
// Mends interrupted headers first. Throws MeetingAudioError for a name that is not a bare file
// name inside the folder or an offset that is not finite; MeetingFileError when the folder cannot
// be listed; the header repair's errors. Blocking; reads only (but for the header repair).
double savedMeetingAudioEnd(const QString& meetingFolder, const QStringList& recordingFiles, double atLeast);

} // namespace MeetingSavedRecordings

// Turns one transcribed recording run into a History entry ("Parakeet v3", "Meeting: <title>"),
// with a copy of its audio in the History's recordings folder when audio saving is on. The
// meeting's own file is never moved, changed or removed.
class MeetingRecordingHistory {
public:
    MeetingRecordingHistory(LocalStorageManager& storage, LocalTranscriptionManager& history, Clock clock = {});

    // True when a copy of the audio was stored with the entry, false when audio saving is off. An
    // entry with the same id is replaced. Throws the storage's errors (no entry is then written)
    // and the History's.
    QCoro::Task<bool> saveMeetingRecordingToHistory(QUuid id, QString text, QString audioPath, double duration, QString meetingTitle);

private:
    LocalStorageManager& m_storage;
    LocalTranscriptionManager& m_history;
    Clock m_clock;
};
