#pragma once

#include "meeting/model/MeetingRecords.h"
#include "recognition/engine/RecognitionControl.h"
#include "recognition/engine/TokenTiming.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class SpeechRecognizer;

// The meeting's transcript made on the device from its saved recordings: each file is read in
// 20-second chunks overlapping by one second after a chunk with token timings, silent chunks are
// skipped, and the recogniser's token timings become short passages on the meeting's recording
// timeline, labelled with the track's speaker ("Me" for microphone files).
namespace MeetingRetranscription {

using Cancellation = std::shared_ptr<std::atomic<bool>>;

// The caller gave up; nothing is returned.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "meeting transcription cancelled"; }
};

inline constexpr double chunkSeconds = 20;
inline constexpr double silenceMeanSquare = 0.000001;
inline constexpr double passageGapSeconds = 0.7;
inline constexpr double passageLengthSeconds = 4.0;

// The passages of one chunk's token timings: tokens before `skipBefore` (already covered by the
// previous chunk) or after `chunkDuration` (padding) are dropped; a word start after a pause of
// 0.7 s, or one that would make the passage last more than 4 s, begins a new passage.
QList<MeetingTranscriptSegment> segmentsFromTokenTimings(const std::vector<TokenTiming>& tokens, const QString& speaker,
                                                         double chunkStart, double chunkDuration, double skipBefore);

// Loads the recogniser from `modelFolder`, transcribes the named recordings of `meetingFolder`
// (in name order) and answers their passages sorted by start time. Any failure ends the whole
// call (MeetingAudioError, MeetingFileError, SpeechRecognizerError, Cancelled) and the recogniser
// is released before the error leaves. `control`'s cancel is looked at between chunks and inside
// the recogniser; its progress hears the fraction of the recordings done after each chunk, rising
// to 1. Blocking: for a worker thread.
QList<MeetingTranscriptSegment> transcribe(SpeechRecognizer& recognizer, const QString& meetingFolder, const QStringList& recordingFiles,
                                           const QString& modelFolder, const RecognitionControl& control);
QList<MeetingTranscriptSegment> transcribe(SpeechRecognizer& recognizer, const QString& meetingFolder, const QStringList& recordingFiles,
                                           const QString& modelFolder, const Cancellation& cancelled = nullptr);

// transcribe() on a worker thread, as the recognition step of the recording transcriber: the
// passages or the error arrive on the calling thread, and so does `progress`.
QCoro::Task<QList<MeetingTranscriptSegment>> retranscribeSavedMeetingAudio(std::shared_ptr<SpeechRecognizer> recognizer, QString meetingFolder,
                                                                           QStringList recordingFiles, QString modelFolder,
                                                                           Cancellation cancelled = nullptr,
                                                                           std::function<void(double)> progress = {});

} // namespace MeetingRetranscription
