/*
 * Turns a meeting folder's saved recordings into timed transcript passages with an on-device
 * recogniser. transcribe() loads the models and reads the track manifests and the recording
 * timeline. It then hands each recording, in name order, to transcribeFile, which reads it chunk
 * by chunk, skips silent chunks and passes each spoken chunk's token timings to
 * segmentsFromTokenTimings. All files share one output list and one PassProgress, and the whole
 * list is sorted by start time at the end. retranscribeSavedMeetingAudio hands the same work to
 * RecordingTranscriber::recognise together with the cancel flag and the progress callback.
 */
#include "meeting/audio/MeetingRetranscription.h"

#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingAudioTrackManifest.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingLog.h"
#include "meeting/model/WavHeaderRepair.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>


#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace MeetingRetranscription {

// Token times are relative to the chunk, and `chunkStart` moves them onto the meeting timeline.
// Example: with chunkStart 40, tokens "▁Hi" at 0.0–0.3 and "▁there" at 1.2–1.5 give two passages,
// 40.0–40.3 and 41.2–41.5, because the 0.9 s gap is at least passageGapSeconds.
QList<MeetingTranscriptSegment> segmentsFromTokenTimings(const std::vector<TokenTiming>& tokens, const QString& speaker,
                                                         double chunkStart, double chunkDuration, double skipBefore)
{
    // A negative skip keeps everything from the chunk's start.
    const double from = std::max(skipBefore, 0.0);
    std::vector<TokenTiming> kept;
    // Drops tokens with non-finite or reversed times, empty text, a start before the skip, or a
    // start at or past the chunk's real length, which is zero padding.
    for (const TokenTiming& token : tokens) {
        if (std::isfinite(token.startTime) && std::isfinite(token.endTime) && token.startTime >= from && token.startTime < chunkDuration
            && token.endTime >= token.startTime && !token.token.isEmpty())
            kept.push_back(token);
    }
    // Stable, so tokens with equal start times keep the recogniser's order.
    std::stable_sort(kept.begin(), kept.end(), [](const TokenTiming& left, const TokenTiming& right) { return left.startTime < right.startTime; });

    QList<MeetingTranscriptSegment> passages;
    std::vector<std::pair<TokenTiming, QString>> group;
    // Joins the group's pieces, trims them and appends one passage unless only spaces remain. The
    // end is capped at the chunk length so a token running into padding does not reach past the
    // audio. The group is emptied in every case.
    auto close = [&] {
        if (group.empty())
            return;
        QString text;
        for (const auto& [token, piece] : group)
            text += piece;
        text = text.trimmed();
        if (!text.isEmpty()) {
            MeetingTranscriptSegment passage;
            passage.speaker = speaker;
            passage.text = text;
            passage.startTime = chunkStart + group.front().first.startTime;
            passage.endTime = chunkStart + std::min(group.back().first.endTime, chunkDuration);
            passages.append(passage);
        }
        group.clear();
    };
    for (const TokenTiming& token : kept) {
        QString piece = token.token;
        // The U+2581 character marks a word start in the token text; turning it into a space puts
        // spaces between words when pieces are joined.
        piece.replace(QChar(0x2581), QLatin1Char(' '));
        // Only a token that begins a word may split a passage, so a word's later pieces stay with
        // its first piece even past passageLengthSeconds.
        const bool wordStart = !piece.isEmpty() && piece.at(0).isSpace();
        // The gap is measured from the last token's end; the length runs from the first token's
        // start to this token's end.
        if (wordStart && !group.empty()
            && (token.startTime - group.back().first.endTime >= passageGapSeconds
                || token.endTime - group.front().first.startTime > passageLengthSeconds))
            close();
        group.emplace_back(token, piece);
    }
    close();
    return passages;
}

namespace {

// Turns a raised cancel flag into Cancelled, which unwinds the whole pass.
void checkCancelled(const RecognitionControl& control)
{
    if (control.isCancelled())
        throw Cancelled();
}

// The fraction of the pass done, handed on only when it rises.
struct PassProgress {
    const RecognitionControl& control;
    int fileCount = 1;
    double reported = 0;

    void fileAt(int fileIndex, double fractionOfFile)
    {
        // Each file counts as an equal share: with 4 files, half of file index 2 gives (2 + 0.5) /
        // 4 = 0.625. A fraction no higher than the last one reported is not passed on, so the
        // callback hears only rising values.
        const double fraction = std::min(1.0, (fileIndex + std::clamp(fractionOfFile, 0.0, 1.0)) / std::max(fileCount, 1));
        if (fraction <= reported)
            return;
        reported = fraction;
        control.report(fraction);
    }
};

// Releases the recogniser on every way out once its models are in.
struct Release {
    SpeechRecognizer& recognizer;
    ~Release() { recognizer.release(); }
};

// Closes the libsndfile handle when it leaves scope, including when a read throws.
struct SoundFile {
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    ~SoundFile()
    {
        if (handle)
            sf_close(handle);
    }
};

// Maps each track's file name to its manifest, taken from every recordings-*.json entry. A
// manifest that cannot be parsed fails the whole call. A file name listed twice keeps the entry
// read last, in the listing's unsorted order.
QMap<QString, MeetingAudioTrackManifest> readManifests(const QString& folder, const QStringList& entries)
{
    QMap<QString, MeetingAudioTrackManifest> tracks;
    for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1String("recordings-")) || QFileInfo(entry).suffix() != QLatin1String("json"))
            continue;
        const std::optional<QList<MeetingAudioTrackManifest>> list =
            MeetingAudioTrackManifest::listFromBytes(meetingfiles::readAll(folder + QLatin1Char('/') + entry));
        if (!list)
            throw MeetingFileError(QStringLiteral("The track manifest “%1” could not be read.").arg(entry));
        for (const MeetingAudioTrackManifest& track : *list)
            tracks.insert(track.fileName, track);
    }
    return tracks;
}

// Compares the mean square of the samples with silenceMeanSquare, an RMS of 0.001; at or below it
// the chunk is not sent to the recogniser. An empty chunk counts as silent.
bool isSilent(const std::vector<float>& samples)
{
    if (samples.empty())
        return true;
    double sum = 0;
    for (const float sample : samples)
        sum += static_cast<double>(sample * sample);
    return sum / static_cast<double>(samples.size()) <= silenceMeanSquare;
}

// Appends one file's passages to `output`, with `offset` seconds added to every time. After a
// chunk that produced token timings, the next chunk starts one second (`rate` frames) before that
// chunk's end, and segmentsFromTokenTimings skips tokens in the repeated second.
void transcribeFile(SpeechRecognizer& recognizer, const QString& path, const QString& speaker, double offset,
                    const RecognitionControl& control, PassProgress& progress, int fileIndex, QList<MeetingTranscriptSegment>& output)
{
    // Each chunk is cancelled inside the recogniser too; its own progress is not the pass's.
    const RecognitionControl chunkControl{control.cancelled, {}};
    SoundFile file;
    file.handle = sf_open(QFile::encodeName(path).constData(), SFM_READ, &file.info);
    if (!file.handle)
        throw MeetingFileError(QStringLiteral("The recording “%1” could not be opened: %2")
                                   .arg(QFileInfo(path).fileName(), QString::fromUtf8(sf_strerror(nullptr))));
    // A header with zero channels is read as mono, so the buffer size and the sample count stay
    // positive.
    const int channels = std::max(file.info.channels, 1);
    const double rate = file.info.samplerate;
    const sf_count_t length = file.info.frames;
    // At 16 kHz a chunk is 320000 frames and the overlap 16000 frames.
    const sf_count_t chunkLength = static_cast<sf_count_t>(static_cast<quint32>(rate * chunkSeconds));
    const sf_count_t overlapLength = static_cast<sf_count_t>(rate);
    // The recogniser is told the source: "Me" means the microphone, and any other speaker means
    // system audio.
    const SpeechAudioSource source = speaker == QLatin1String("Me") ? SpeechAudioSource::microphone : SpeechAudioSource::system;

    sf_count_t position = 0;
    sf_count_t previousReadEnd = 0;
    std::vector<float> buffer;
    while (position < length) {
        checkCancelled(control);
        const sf_count_t chunkStart = position;
        // The last chunk may be shorter than chunkLength.
        const sf_count_t toRead = std::min(length - chunkStart, chunkLength);
        try {
            // A failed allocation becomes a MeetingAudioError instead of escaping as bad_alloc.
            buffer.resize(static_cast<std::size_t>(toRead) * static_cast<std::size_t>(channels));
        } catch (const std::bad_alloc&) {
            throw MeetingAudioError(QStringLiteral("Could not allocate the saved recording read buffer."));
        }
        // Each chunk seeks explicitly because it may start before the previous read ended.
        if (sf_seek(file.handle, chunkStart, SEEK_SET) < 0)
            throw MeetingFileError(QStringLiteral("The recording “%1” could not be read.").arg(QFileInfo(path).fileName()));
        const sf_count_t framesRead = sf_readf_float(file.handle, buffer.data(), toRead);
        if (framesRead <= 0)
            break; // the file holds fewer frames than its header says
        std::vector<float> samples =
            AudioConverter::convert(std::span<const float>(buffer.data(), static_cast<std::size_t>(framesRead * channels)), channels,
                                    static_cast<int>(rate));
        const double chunkStartTime = static_cast<double>(chunkStart) / rate + offset;
        const double chunkDuration = static_cast<double>(framesRead) / rate;
        // Seconds already covered by the previous chunk: 1 s after a timed chunk, and 0 after an
        // untimed one, because its successor starts at its end.
        const double overlap = std::max(static_cast<double>(previousReadEnd - chunkStart) / rate, 0.0);

        bool timed = false;
        if (!isSilent(samples)) {
            // Short chunks are padded with silence up to the recogniser's minimum; the padding
            // lies past chunkDuration, so any tokens in it are dropped.
            if (samples.size() < static_cast<std::size_t>(SpeechRecognizer::minimumSampleCount))
                samples.resize(SpeechRecognizer::minimumSampleCount, 0.0f);
            SpeechRecognitionResult result;
            try {
                result = recognizer.transcribeWithControl(std::span<const float>(samples), source, chunkControl);
            } catch (const SpeechRecognizerError& error) {
                // A cancel inside the recogniser surfaces as Cancelled, like a cancel seen between
                // chunks; other recogniser errors propagate unchanged.
                if (error.kind() == SpeechRecognizerError::Kind::cancelled)
                    throw Cancelled();
                throw;
            }
            const std::vector<TokenTiming> tokens = result.tokenTimings.value_or(std::vector<TokenTiming>());
            timed = !tokens.empty();
            if (timed) {
                output += segmentsFromTokenTimings(tokens, speaker, chunkStartTime, chunkDuration, overlap);
            } else if (!result.text.trimmed().isEmpty()) {
                MeetingTranscriptSegment passage;
                passage.speaker = speaker;
                passage.text = result.text.trimmed();
                passage.startTime = chunkStartTime;
                passage.endTime = chunkStartTime + chunkDuration;
                output.append(passage);
            }
        }
        const sf_count_t readEnd = chunkStart + framesRead;
        // Progress within the file is the share of frames read so far.
        progress.fileAt(fileIndex, static_cast<double>(readEnd) / static_cast<double>(length));
        if (readEnd >= length)
            break;
        // chunkStart + 1 keeps the position moving forward even when a chunk is no longer than the
        // overlap. Example: a timed 320000-frame chunk at 0 is followed by one at 304000.
        position = timed ? std::max(chunkStart + 1, readEnd - overlapLength) : readEnd;
        previousReadEnd = readEnd;
    }
}

} // namespace

// Same as the control overload, with no progress callback.
QList<MeetingTranscriptSegment> transcribe(SpeechRecognizer& recognizer, const QString& meetingFolder, const QStringList& recordingFiles,
                                           const QString& modelFolder, const Cancellation& cancelled)
{
    return transcribe(recognizer, meetingFolder, recordingFiles, modelFolder, RecognitionControl{cancelled, {}});
}

QList<MeetingTranscriptSegment> transcribe(SpeechRecognizer& recognizer, const QString& meetingFolder, const QStringList& recordingFiles,
                                           const QString& modelFolder, const RecognitionControl& control)
{
    // The model folder is checked before loading, so a missing model gives the message about
    // installing it.
    if (!QFileInfo::exists(modelFolder))
        throw MeetingAudioError(QStringLiteral("Install the local Parakeet v3 model in Settings to transcribe the saved meeting audio."));
    recognizer.loadModels(modelFolder);
    // Created only after loadModels succeeds, so every later return or throw releases the
    // recogniser.
    const Release release{recognizer};

    const QFileInfo folder(meetingFolder);
    if (!folder.isDir() || !folder.isReadable())
        throw MeetingFileError(QStringLiteral("The meeting folder “%1” cannot be listed.").arg(meetingFolder));
    const QStringList entries =
        QDir(meetingFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    const QMap<QString, MeetingAudioTrackManifest> manifests = readManifests(meetingFolder, entries);
    const QMap<QString, double> timeline = MeetingSavedRecordings::readTimeline(meetingFolder);

    QStringList names = recordingFiles;
    // Works on a sorted copy, so files are transcribed, and progress is counted, in name order.
    std::sort(names.begin(), names.end());
    QList<MeetingTranscriptSegment> output;
    PassProgress progress{control, static_cast<int>(names.size())};
    for (int index = 0; index < names.size(); ++index) {
        const QString& name = names.at(index);
        checkCancelled(control);
        const std::optional<QString> path = MeetingSavedRecordings::recordingPath(meetingFolder, name);
        if (!path)
            throw MeetingAudioError(QStringLiteral("A recording has an invalid local filename."));
        repairInterruptedWAVHeader(*path);
        const auto manifest = manifests.constFind(name);
        // A manifest's speaker wins; without one, microphone- files are "Me" and all others
        // "Teams".
        const QString speaker = manifest != manifests.cend() ? manifest->speaker
            : name.startsWith(QLatin1String("microphone-"))  ? QStringLiteral("Me")
                                                              : QStringLiteral("Teams");
        // The timeline offset plus the manifest's start offset, each 0 when absent. Example: 12 s
        // on the timeline and 0.5 s in the manifest put chunk time 0 at 12.5 s.
        const double offset = timeline.value(name, 0) + (manifest != manifests.cend() ? manifest->startOffsetSeconds : 0);
        transcribeFile(recognizer, *path, speaker, offset, control, progress, index, output);
        // Marks the file complete even when reading stopped short of the header's frame count.
        progress.fileAt(index, 1.0);
    }
    // Stable, so passages with equal start times keep file-name order and, within a file, chunk
    // order.
    std::stable_sort(output.begin(), output.end(),
                     [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) { return left.startTime < right.startTime; });
    qCInfo(lcMeeting) << "Transcribed" << names.size() << "recording(s) into" << output.size() << "passage(s)";
    return output;
}

QCoro::Task<QList<MeetingTranscriptSegment>> retranscribeSavedMeetingAudio(std::shared_ptr<SpeechRecognizer> recognizer, QString meetingFolder,
                                                                           QStringList recordingFiles, QString modelFolder,
                                                                           Cancellation cancelled, std::function<void(double)> progress)
{
    // The lambda holds its own copies of the arguments and shares ownership of the recogniser, so
    // the work does not depend on this coroutine's parameters.
    std::function<QList<MeetingTranscriptSegment>(const RecognitionControl&)> work =
        [recognizer, meetingFolder, recordingFiles, modelFolder](const RecognitionControl& control) {
            return transcribe(*recognizer, meetingFolder, recordingFiles, modelFolder, control);
        };
    std::optional<QList<MeetingTranscriptSegment>> passages;
    try {
        // A Cancelled leaves `passages` unset, and an unset result is raised again as a fresh
        // Cancelled below; every other error passes through.
        passages = co_await RecordingTranscriber::recognise(std::move(work), cancelled, std::move(progress));
    } catch (const Cancelled&) {
    }
    if (!passages)
        throw Cancelled();
    co_return *passages;
}

} // namespace MeetingRetranscription
