/*
 * Reads a meeting folder's timing side files and vets its recording names, so callers can place
 * each recording on the meeting timeline and find where the saved audio ends. readTimeline and
 * manifestOffsets each give per-file offsets, which savedMeetingAudioEnd adds together after
 * recordingPath has checked each name. MeetingRecordingHistory writes a finished meeting
 * transcript into the local history and copies its audio into storage when the storage
 * configuration asks for saved audio files.
 */
#include "meeting/audio/MeetingSavedRecordings.h"

#include "meeting/audio/MeetingTrackFile.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingAudioTrackManifest.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingLog.h"
#include "meeting/model/WavHeaderRepair.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionManager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace MeetingSavedRecordings {

// Gives offsets in seconds by file name from recording-timeline.json. A missing or unreadable
// file, invalid JSON or a non-object gives an empty map, and so does a single non-numeric value:
// the timeline is used whole or not at all.
QMap<QString, double> readTimeline(const QString& meetingFolder)
{
    QMap<QString, double> timeline;
    QByteArray bytes;
    try {
        bytes = meetingfiles::readAll(meetingFolder + QStringLiteral("/recording-timeline.json"));
    } catch (const MeetingFileError&) {
        return timeline;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return timeline;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isDouble())
            return {};
        timeline.insert(it.key(), it.value().toDouble());
    }
    return timeline;
}

// Gives start offsets by file name from every recordings-*.json manifest. Unlike the
// transcription's manifest reader, this skips a manifest that cannot be read or parsed. A file
// name listed twice keeps the value read last.
QMap<QString, double> manifestOffsets(const QString& meetingFolder, const QStringList& entries)
{
    QMap<QString, double> offsets;
    for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1String("recordings-")) || QFileInfo(entry).suffix() != QLatin1String("json"))
            continue;
        std::optional<QList<MeetingAudioTrackManifest>> tracks;
        try {
            tracks = MeetingAudioTrackManifest::listFromBytes(meetingfiles::readAll(meetingFolder + QLatin1Char('/') + entry));
        } catch (const MeetingFileError&) {
        }
        if (!tracks)
            continue;
        for (const MeetingAudioTrackManifest& track : *tracks)
            offsets.insert(track.fileName, track.startOffsetSeconds);
    }
    return offsets;
}

std::optional<QString> recordingPath(const QString& meetingFolder, const QString& name)
{
    // The name must be a single plain entry of the folder: not empty, not . or .., and with no
    // separator or NUL.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return std::nullopt;
    const QString path = meetingFolder + QLatin1Char('/') + name;
    const QFileInfo file(path);
    if (file.isSymLink()) {
        // A link is followed only to a file inside the meeting folder.
        const QString target = file.canonicalFilePath();
        const QString folder = QFileInfo(meetingFolder).canonicalFilePath();
        // A broken link or an unresolvable folder gives an empty canonical path and is refused. A
        // target in a subfolder is refused too, because its directory must equal the folder
        // itself.
        if (target.isEmpty() || folder.isEmpty() || QFileInfo(target).path() != folder)
            return std::nullopt;
    }
    // A path that is not a link is returned without checking that it exists.
    return path;
}

// Answers the latest end of any listed recording that exists, on the meeting timeline, and never
// less than `atLeast` (or 0 when `atLeast` is negative or NaN). Example: a timeline offset of 5 s,
// a manifest offset of 1.5 s and 30 s of audio give 36.5 s.
double savedMeetingAudioEnd(const QString& meetingFolder, const QStringList& recordingFiles, double atLeast)
{
    const QMap<QString, double> timeline = readTimeline(meetingFolder);
    const QFileInfo folderInfo(meetingFolder);
    if (!folderInfo.isDir() || !folderInfo.isReadable())
        throw MeetingFileError(QStringLiteral("The meeting folder “%1” cannot be listed.").arg(meetingFolder));
    const QStringList entries = QDir(meetingFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                              QDir::NoSort);
    const QMap<QString, double> manifests = manifestOffsets(meetingFolder, entries);

    double end = atLeast >= 0 ? atLeast : 0; // not a number compares false
    for (const QString& name : recordingFiles) {
        const std::optional<QString> path = recordingPath(meetingFolder, name);
        if (!path)
            throw MeetingAudioError(QStringLiteral("A saved recording has an invalid filename."));
        // Listed recordings that are missing from disk are skipped rather than failing the call.
        if (!QFileInfo::exists(*path))
            continue;
        repairInterruptedWAVHeader(*path);
        std::optional<double> length = meetingtrack::durationSeconds(*path);
        if (!length) {
            qCWarning(lcMeeting) << "The recording" << name << "holds no readable audio; it counts 0 s on the timeline";
            length = 0;
        }
        const double timelineOffset = timeline.value(name, 0);
        const double manifestOffset = manifests.value(name, 0);
        // Non-finite offsets fail the call instead of turning the end into NaN or infinity.
        if (!std::isfinite(timelineOffset) || !std::isfinite(manifestOffset))
            throw MeetingAudioError(QStringLiteral("A saved recording has invalid timing metadata."));
        // A negative combined offset is clamped, so no file starts before 0.
        const double start = std::max(timelineOffset + manifestOffset, 0.0);
        const double fileEnd = start + *length;
        if (fileEnd >= end)
            end = fileEnd;
    }
    return end;
}

} // namespace MeetingSavedRecordings

MeetingRecordingHistory::MeetingRecordingHistory(LocalStorageManager& storage, LocalTranscriptionManager& history, Clock clock)
    : m_storage(storage)
    , m_history(history)
    , m_clock(clock ? std::move(clock) : systemClock())
{
}

QCoro::Task<bool> MeetingRecordingHistory::saveMeetingRecordingToHistory(QUuid id, QString text, QString audioPath, double duration,
                                                                         QString meetingTitle)
{
    std::optional<QString> copy;
    // Audio is stored only when the configuration saves audio files; otherwise the entry has no
    // audio path.
    if (m_storage.storageConfiguration().saveAudioFiles) {
        // The stored copy's path is the recordings directory, then the upper-case UUID without
        // braces, then audio.wav.
        const QString target = m_storage.storageConfiguration().recordingsDirectory + QLatin1Char('/')
            + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/audio.wav");
        const QString source = QFileInfo(audioPath).canonicalFilePath();
        // Handed the stored copy itself: copying it over itself would lose it.
        if (!source.isEmpty() && source == QFileInfo(target).canonicalFilePath())
            copy = target;
        else
            copy = m_storage.saveAudioFile(audioPath, id);
    }
    LocalTranscription entry;
    entry.id = id;
    entry.text = text;
    entry.audioFileURL = copy;
    entry.duration = duration;
    entry.language = QStringLiteral("en");
    entry.modelUsed = QStringLiteral("Parakeet v3");
    entry.createdAt = m_clock();
    // A second clock read, so the two time stamps may differ slightly.
    entry.updatedAt = m_clock();
    entry.applicationContext = QStringLiteral("Meeting: ") + meetingTitle;
    entry.source = TranscriptionSource::local;
    QFuture<void> saving = m_history.saveTranscription(entry);
    co_await saving;
    saving.waitForFinished(); // rethrows the History's error
    // True only when the entry holds an audio path.
    co_return copy.has_value();
}
