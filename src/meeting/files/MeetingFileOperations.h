#pragma once

#include "meeting/model/MeetingSession.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The file work behind the meeting's Transcripts tab: the recordings' starts on the timeline,
// checked recording names, the passage texts and times, a passage's audio cut out as WAV, the
// whole meeting as one zip archive, and the way a prepared file reaches the place the user chose.
// Nothing here writes into the meeting folder. Failures throw MeetingAudioError (or the file
// system's error as std::runtime_error) with the text the user is shown.
namespace meetingdownloads {

// Each recording's start on the meeting timeline: recording-timeline.json plus the offsets of
// the older recordings-*.json manifests, a missing value counting 0. Unreadable files are left out.
QMap<QString, double> recordingStartOffsets(const QString& meetingFolder, const QStringList& recordingFiles);

// The recording's file inside the meeting folder, its links resolved. Throws when the name is not
// a bare file name, or when it does not lead to an existing file directly inside the folder.
QString resolveRecordingFile(const QString& name, const QString& meetingFolder);

// The recording's length in seconds. Throws when it cannot be read as audio.
double recordingDuration(const QString& recording);

// "mm:ss" from whole seconds, the fraction cut off, below zero as 0; minutes are not wrapped.
QString formatPlaybackTime(double seconds);
// "[start–end] speaker: text" blocks separated by a blank line.
QString passageTranscriptText(const QList<MeetingTranscriptSegment>& passages);
// The whole seconds a passage's downloads are named after ("Passage-<s>.wav").
qint64 passageSecond(const MeetingTranscriptSegment& passage);

// Whether `path` lies inside the meeting folder, links resolved on both sides.
bool isInsideMeetingFolder(const QString& path, const QString& meetingFolder);

// Writes the recording's frames from `start` to `end` seconds (clipped to the file) to
// `destination` as a 32-bit float WAV file at the recording's rate and channels.
void exportPassageAudio(const QString& recording, const QString& destination, double start, double end);
// Copies frames [startFrame, endFrame) of the recording into a new 32-bit float WAV file.
void copyAudioFrames(const QString& recording, const QString& output, qint64 startFrame, qint64 endFrame);

// Puts the prepared file at the destination in one step, through a hidden staging copy next to
// it; an existing file there is replaced whole or left as it was.
void installDownload(const QString& prepared, const QString& destination);
// Removes the file or folder; a failure is ignored.
void removeItemQuietly(const QString& path);

// "Meeting-files.zip": one folder "Meeting files" with the complete transcript, the meeting notes
// when there are any, and every recording with its own transcript ("Recording n" in timeline
// order), written as a staging file next to `destination` and renamed over it once complete.
// The recordings are read from the meeting folder as the archive is written, never copied.
void buildMeetingArchive(const MeetingSession& session, const QString& meetingFolder, const QString& destination);
// The recordings in the order they were made: by start on the meeting timeline, then by name
// (the stored list is sorted by name, which is not the recording order).
QStringList recordingsInTimelineOrder(const QStringList& recordingFiles, const QString& meetingFolder);

} // namespace meetingdownloads
