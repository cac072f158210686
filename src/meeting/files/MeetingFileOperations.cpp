/*
 * Produces the files behind the meeting downloads. It reads each recording's start on the meeting
 * timeline from recording-timeline.json and any recordings-*.json manifests, checks recording
 * names against the meeting folder, and formats passage texts and times. It cuts a passage's audio
 * into a float WAV file with libsndfile and packs the whole meeting into a zip with libzip. A
 * finished file reaches the user's destination as a hidden staging file in the destination's
 * folder, renamed over the destination in one step. Temporary and staging files are removed
 * whether the work succeeds or throws.
 */
#include "meeting/files/MeetingFileOperations.h"

#include "meeting/files/MeetingRecordingSections.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingAudioTrackManifest.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingJson.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <sndfile.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace meetingdownloads {

namespace {

// A new random UUID in text form, so temporary and staging names made at the same time never share
// a name.
QString freshUuid()
{
    return meetingjson::uuidText(QUuid::createUuid());
}

// Empty for a file that cannot be read, a link, a FIFO or an oversized file.
QByteArray readAll(const QString& path)
{
    QString why;
    // The size limit is meetingfiles::smallFileByteLimit. On any failure the reason is dropped and
    // an empty array comes back, which QJsonDocument::fromJson turns into a null document.
    return PrivateFiles::readWhole(path, meetingfiles::smallFileByteLimit, &why).value_or(QByteArray());
}

// QSaveFile only replaces the file at `path` when commit succeeds. A failed open, a short write or
// a failed commit throws std::runtime_error with the file's error text.
void writeText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// The path with its links resolved, when it exists; else made absolute and clean.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty when the path does not exist, which selects the absolute, cleaned
    // fallback.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Deleter for SoundFile, so a libsndfile handle is closed with sf_close on every exit, including
// thrown errors.
struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Deleter that frees a libzip archive without writing it, for the paths that throw before
// zip_close succeeds.
struct ZipDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

} // namespace

// Each file's offset is the sum of both sources. For example, timeline "a.wav": 12.5 plus a
// manifest entry for a.wav at 3.0 gives 15.5, and a file in neither gives 0. Timeline keys not in
// recordingFiles do not appear in the result.
QMap<QString, double> recordingStartOffsets(const QString& meetingFolder, const QStringList& recordingFiles)
{
    const QDir folder(meetingFolder);
    QMap<QString, double> timeline;
    const QJsonDocument document = QJsonDocument::fromJson(readAll(folder.filePath(QStringLiteral("recording-timeline.json"))));
    if (document.isObject()) {
        const QJsonObject object = document.object();
        bool allNumbers = true;
        // Every value is inserted first. A single non-number then empties the whole map below.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isDouble())
                allNumbers = false;
            timeline.insert(it.key(), it.value().toDouble());
        }
        // A timeline that is not a map of numbers counts as none.
        if (!allNumbers)
            timeline.clear();
    }

    QMap<QString, double> legacy;
    // Hidden files are included, and entries come sorted by name. When several manifests list the
    // same file, the one latest by name wins, because insert overwrites.
    const QStringList manifests = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : manifests) {
        if (!name.startsWith(QLatin1String("recordings-")) || QFileInfo(name).suffix() != QLatin1String("json"))
            continue;
        const std::optional<QList<MeetingAudioTrackManifest>> tracks = MeetingAudioTrackManifest::listFromBytes(readAll(folder.filePath(name)));
        // A manifest that does not parse as a list of tracks is skipped; the others still count.
        if (!tracks)
            continue;
        for (const MeetingAudioTrackManifest& track : *tracks)
            legacy.insert(track.fileName, track.startOffsetSeconds);
    }

    QMap<QString, double> offsets;
    for (const QString& file : recordingFiles)
        offsets.insert(file, timeline.value(file, 0) + legacy.value(file, 0));
    return offsets;
}

// A name containing a separator fails the fileName() check, as do "", "." and "..". After links
// are resolved, the file's parent must still be the resolved folder. For example, a link in the
// folder that points into another folder resolves there and throws.
QString resolveRecordingFile(const QString& name, const QString& meetingFolder)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo(name).fileName() != name)
        throw MeetingAudioError(QStringLiteral("The saved audio filename is invalid."));
    const QString folder = resolved(meetingFolder);
    const QString file = resolved(QDir(meetingFolder).filePath(name));
    const QFileInfo info(file);
    // A folder, or a link that resolves to one, fails isFile() and throws too.
    if (QDir::cleanPath(info.absolutePath()) != folder || !info.isFile())
        throw MeetingAudioError(QStringLiteral("The original recording is not available in this meeting folder."));
    return file;
}

// NaN, zero and negatives give 0, because `seconds > 0` is false for them. Values at or above
// 9.2e18 clamp to the qint64 maximum instead of overflowing the conversion. Example: 125.9 gives
// 125, shown as "02:05"; 3725 gives "62:05".
QString formatPlaybackTime(double seconds)
{
    qint64 whole = 0;
    if (seconds >= 9.2e18)
        whole = std::numeric_limits<qint64>::max();
    else if (seconds > 0)
        whole = qint64(seconds);
    // Field width 2 with '0' is a minimum only, so minutes past 99 keep all their digits.
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString passageTranscriptText(const QList<MeetingTranscriptSegment>& passages)
{
    QStringList blocks;
    blocks.reserve(passages.size());
    // One block per passage, e.g. "[00:05–00:12] Speaker: text", with an en dash between the two
    // times.
    for (const MeetingTranscriptSegment& passage : passages)
        blocks.append(QStringLiteral("[%1\u2013%2] %3: %4")
                          .arg(formatPlaybackTime(passage.startTime), formatPlaybackTime(passage.endTime), passage.speaker, passage.text));
    return blocks.join(QStringLiteral("\n\n"));
}

// Uses the same clamping as formatPlaybackTime. The negated comparison sends NaN as well as
// negatives to 0.
qint64 passageSecond(const MeetingTranscriptSegment& passage)
{
    if (!(passage.startTime > 0))
        return 0;
    return passage.startTime >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(passage.startTime);
}

// A '/' is appended to both sides, so "/m/meeting2" is not counted as inside "/m/meeting", while
// the folder itself is.
bool isInsideMeetingFolder(const QString& path, const QString& meetingFolder)
{
    // A destination that does not exist yet is judged by its folder.
    const QFileInfo info(path);
    // For a new file, the parent folder is resolved and the file name appended. A link to the
    // meeting folder used as the parent is therefore caught.
    const QString chosen = info.exists() ? resolved(path) : QDir(resolved(info.absolutePath())).filePath(info.fileName());
    const QString folder = resolved(meetingFolder) + QLatin1Char('/');
    return (chosen + QLatin1Char('/')).startsWith(folder);
}

// Example: 480000 frames at 48000 Hz give 10.0 s. A sample rate of zero or below throws rather
// than divide by it.
double recordingDuration(const QString& recording)
{
    SF_INFO info{};
    SoundFile file(sf_open(QFile::encodeName(recording).constData(), SFM_READ, &info));
    if (!file || info.samplerate <= 0)
        throw MeetingAudioError(QStringLiteral("The saved recording could not be read."));
    return double(info.frames) / double(info.samplerate);
}

// Copies in chunks of 65536 frames. The output always uses the input's rate and channels. Reading
// stops when the input runs out, so an endFrame past the file's end gives a shorter file, not an
// error.
void copyAudioFrames(const QString& recording, const QString& output, qint64 startFrame, qint64 endFrame)
{
    SF_INFO inputInfo{};
    SoundFile input(sf_open(QFile::encodeName(recording).constData(), SFM_READ, &inputInfo));
    if (!input)
        throw MeetingAudioError(QStringLiteral("The saved recording could not be read."));
    SF_INFO outputInfo{};
    outputInfo.samplerate = inputInfo.samplerate;
    outputInfo.channels = inputInfo.channels;
    outputInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SoundFile out(sf_open(QFile::encodeName(output).constData(), SFM_WRITE, &outputInfo));
    if (!out)
        throw MeetingAudioError(QStringLiteral("The audio passage could not be prepared."));
    if (sf_seek(input.get(), startFrame, SEEK_SET) < 0)
        throw MeetingAudioError(QStringLiteral("The saved recording could not be read."));

    constexpr qint64 chunkFrames = 65536;
    // One chunk of interleaved frames for all channels. The max with 1 keeps the buffer non-empty
    // even if the channel count read is 0.
    std::vector<float> buffer(std::size_t(chunkFrames) * std::size_t(std::max(inputInfo.channels, 1)));
    qint64 position = startFrame;
    while (position < endFrame) {
        // Never more than one chunk, and never past endFrame.
        const qint64 wanted = std::min(endFrame - position, chunkFrames);
        const sf_count_t got = sf_readf_float(input.get(), buffer.data(), wanted);
        // Zero or less means end of file or a read error. The frames written so far are kept, and
        // the output is still closed and finished.
        if (got <= 0)
            break;
        if (sf_writef_float(out.get(), buffer.data(), got) != got)
            throw MeetingAudioError(QStringLiteral("The audio passage could not be prepared."));
        position += got;
    }
    // Closing writes the header's final sizes.
    if (sf_close(out.release()) != 0)
        throw MeetingAudioError(QStringLiteral("The audio passage could not be prepared."));
}

// Example at 48000 Hz: start 1.25 and end 3.5 give frames 60000 to 168000, with the end clipped to
// the file's frame count. A negative start counts as 0. A non-finite start, or an end at or before
// the start, throws.
void exportPassageAudio(const QString& recording, const QString& destination, double start, double end)
{
    SF_INFO info{};
    {
        // Opened only to read the rate and frame count. The handle closes at the end of this
        // block, before copyAudioFrames opens the file again.
        SoundFile input(sf_open(QFile::encodeName(recording).constData(), SFM_READ, &info));
        if (!input)
            throw MeetingAudioError(QStringLiteral("The saved recording could not be read."));
    }
    const double rate = info.samplerate;
    const double first = std::floor(std::max(start, 0.0) * rate);
    const double last = std::min(double(info.frames), std::floor(end * rate));
    if (!std::isfinite(first) || !std::isfinite(last) || !(first < last))
        throw MeetingAudioError(QStringLiteral("This passage is outside the saved recording."));

    // The cut goes to the system temporary folder first, never straight to the destination.
    const QString cut = QDir(QDir::tempPath()).filePath(QStringLiteral("Passage-%1.wav").arg(freshUuid()));
    // The temporary cut is removed after a failed copy, after a failed install and after success
    // alike.
    try {
        copyAudioFrames(recording, cut, qint64(first), qint64(last));
    } catch (...) {
        removeItemQuietly(cut);
        throw;
    }
    try {
        installDownload(cut, destination);
    } catch (...) {
        removeItemQuietly(cut);
        throw;
    }
    removeItemQuietly(cut);
}

// The staging copy is made in the destination's own folder, so the rename stays within one file
// system. QFile::copy does not overwrite an existing file, so the fresh UUID name keeps the copy
// from finding one in the way.
void installDownload(const QString& prepared, const QString& destination)
{
    const QFileInfo target(destination);
    const QString staging = QDir(target.absolutePath()).filePath(QStringLiteral(".Meeting-download-") + freshUuid());
    try {
        if (!QFile::copy(prepared, staging))
            throw std::runtime_error(QStringLiteral("The download could not be written next to %1.").arg(target.fileName()).toStdString());
        // One rename puts the copy in place, replacing whatever was there whole.
        if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw std::runtime_error(QStringLiteral("The download could not be saved as %1.").arg(target.fileName()).toStdString());
    } catch (...) {
        removeItemQuietly(staging);
        throw;
    }
    // After a successful rename the staging name no longer exists, so this removal finds nothing.
    removeItemQuietly(staging);
}

// A link to a folder is removed as a file, so the folder it points to is not emptied.
void removeItemQuietly(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// The texts are written into a temporary folder and listed with the recordings in `entries`. The
// zip is then created as a hidden staging file, filled, closed and renamed over the destination.
// On any throw, both the staging file and the temporary folder are removed. On success only the
// temporary folder remains to remove.
void buildMeetingArchive(const MeetingSession& session, const QString& meetingFolder, const QString& destination)
{
    const QString exportFolder = QDir(QDir::tempPath()).filePath(QStringLiteral("Meeting-export-") + freshUuid());
    const QFileInfo target(destination);
    const QString staging = QDir(target.absolutePath()).filePath(QStringLiteral(".Meeting-download-") + freshUuid());
    if (!QDir().mkpath(exportFolder))
        throw std::runtime_error("The download folder could not be created.");
    try {
        // The texts are written to a temporary folder first; the recordings go into the archive
        // straight from the meeting folder, never copied.
        const QDir texts(exportFolder);
        // The list's order is the order of the entries in the archive.
        QList<QPair<QString, QString>> entries; // name inside "Meeting files/", file to read
        const auto addText = [&](const QString& name, const QString& text) {
            writeText(texts.filePath(name), text);
            entries.append({name, texts.filePath(name)});
        };
        addText(QStringLiteral("Complete transcript.txt"), session.title + QStringLiteral("\n\n") + session.plainTranscript());
        if (!session.finalDocument.isEmpty())
            addText(QStringLiteral("Meeting notes.md"), session.finalDocument);

        // Only segments() is used here, and it does not read the offsets, which are left empty.
        const MeetingRecordingSections sections{session, {}};
        int number = 0;
        // Numbering follows timeline order, so "Recording 1" is the earliest. A recording that
        // cannot be resolved throws and ends the whole archive.
        for (const QString& name : recordingsInTimelineOrder(session.recordingFiles, meetingFolder)) {
            ++number;
            const QString source = resolveRecordingFile(name, meetingFolder);
            // Example: a second recording named "teams-2.wav" becomes "Recording 2 - System
            // audio.wav", with "Recording 2 - System audio transcript.txt" beside it.
            const QString base = QStringLiteral("Recording %1 - %2")
                                     .arg(number)
                                     .arg(name.startsWith(QLatin1String("teams-")) ? QStringLiteral("System audio") : QStringLiteral("Microphone"));
            entries.append({base + QLatin1Char('.') + QFileInfo(source).suffix(), source});
            const QList<MeetingTranscriptSegment> passages = sections.segments(name);
            if (!passages.isEmpty()) {
                // A copy of the session holding only this recording's passages, so plainTranscript
                // formats just those.
                MeetingSession part = session;
                part.transcript = passages;
                addText(base + QStringLiteral(" transcript.txt"), part.plainTranscript());
            }
        }

        // The archive is written as the hidden staging file next to the destination and renamed
        // over it once complete.
        int error = 0;
        // ZIP_EXCL makes opening fail if a file with the staging name already exists.
        std::unique_ptr<zip_t, ZipDiscarder> archive(zip_open(QFile::encodeName(staging).constData(), ZIP_CREATE | ZIP_EXCL, &error));
        if (!archive || zip_dir_add(archive.get(), "Meeting files", ZIP_FL_ENC_UTF_8) < 0)
            throw MeetingAudioError(QStringLiteral("The download archive could not be prepared."));
        for (const auto& [name, path] : entries) {
            // Length 0 means the whole file. libzip reads these files only when the archive is
            // closed, so the temporary folder must outlive zip_close, and it is removed only
            // afterwards.
            zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(path).constData(), 0, 0);
            const QByteArray entryName = (QStringLiteral("Meeting files/") + name).toUtf8();
            const zip_int64_t index = source ? zip_file_add(archive.get(), entryName.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                // When zip_file_add fails the archive has not taken the source, so it is freed
                // here.
                if (source)
                    zip_source_free(source);
                throw MeetingAudioError(QStringLiteral("The download archive could not be prepared."));
            }
            // Recorded audio hardly compresses: stored, it is written at disk speed.
            if (!name.endsWith(QLatin1String(".txt")) && !name.endsWith(QLatin1String(".md")))
                zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        // The archive is written when it is closed, and complete only when that succeeds.
        if (zip_close(archive.get()) != 0)
            throw MeetingAudioError(QStringLiteral("The download archive could not be prepared."));
        // A successful zip_close frees the archive, so ownership is released and the deleter does
        // not discard it a second time. After a failed close the archive is still owned and gets
        // discarded.
        archive.release();
        if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw std::runtime_error(QStringLiteral("The download could not be saved as %1.").arg(target.fileName()).toStdString());
    } catch (...) {
        removeItemQuietly(staging);
        removeItemQuietly(exportFolder);
        throw;
    }
    removeItemQuietly(exportFolder);
}

// Example: offsets a=5, b=0, c=NaN give b, a, c. Equal starts are ordered by name, and two NaN
// starts count as equal.
QStringList recordingsInTimelineOrder(const QStringList& recordingFiles, const QString& meetingFolder)
{
    const QMap<QString, double> offsets = recordingStartOffsets(meetingFolder, recordingFiles);
    QStringList ordered = recordingFiles;
    // By start on the timeline, then by name; a start that is not a number goes last.
    const auto key = [&](const QString& name) {
        const double offset = offsets.value(name, 0);
        return std::isnan(offset) ? std::numeric_limits<double>::infinity() : offset;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        const double left = key(a);
        const double right = key(b);
        return left != right ? left < right : a < b;
    });
    return ordered;
}

} // namespace meetingdownloads
