/*
 * Carries out the Transcripts tab's downloads. Each one asks for a destination through the Panels
 * callbacks and refuses any place inside the meeting folder. It then writes text with QSaveFile,
 * cuts passage audio through meetingdownloads, or builds the archive on a worker thread. Failures
 * reach the controller's reportError and a finished archive its reportStatus. m_isExporting,
 * announced by exportingChanged, is set while the archive is being built.
 */
#include "meeting/files/MeetingFilesDownloads.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/MeetingFileOperations.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

MeetingFilesDownloads::MeetingFilesDownloads(MeetingSessionController& controller, Panels panels, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_panels(std::move(panels))
{
}

QString MeetingFilesDownloads::meetingFolder() const
{
    return m_controller.meetingFolder();
}

// A missing panel callback, a cancel or an empty answer all give nothing. A place inside the
// meeting folder shows the alert, when one is set, and also gives nothing.
std::optional<QString> MeetingFilesDownloads::chooseDownloadLocation(const QString& defaultName, const QString& nameFilter) const
{
    if (!m_panels.chooseSaveLocation)
        return std::nullopt;
    const std::optional<QString> chosen = m_panels.chooseSaveLocation(defaultName, nameFilter);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    if (meetingdownloads::isInsideMeetingFolder(*chosen, meetingFolder())) {
        if (m_panels.showAlert)
            m_panels.showAlert(QStringLiteral("Choose a download location outside the original meeting folder."),
                               QStringLiteral("This keeps your saved meeting files safe."));
        return std::nullopt;
    }
    return chosen;
}

void MeetingFilesDownloads::saveTextDownload(const QString& text, const QString& defaultName)
{
    const std::optional<QString> destination = chooseDownloadLocation(defaultName, QStringLiteral("Plain text (*.txt)"));
    if (!destination)
        return;
    // The existing file at the destination is replaced only when commit succeeds. Otherwise the
    // controller reports the error.
    QSaveFile file(*destination);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        m_controller.reportError(file.errorString());
}

void MeetingFilesDownloads::downloadRecordingTranscript(const QList<MeetingTranscriptSegment>& visiblePassages)
{
    saveTextDownload(meetingdownloads::passageTranscriptText(visiblePassages), QStringLiteral("Recording-transcript.txt"));
}

void MeetingFilesDownloads::downloadPassageText(const MeetingTranscriptSegment& passage)
{
    saveTextDownload(meetingdownloads::passageTranscriptText({passage}),
                     QStringLiteral("Passage-%1-transcript.txt").arg(meetingdownloads::passageSecond(passage)));
}

// Without a link, meaning no single recording claims the passage, nothing happens. The recording
// is resolved before the save panel opens, so a missing recording is reported without asking for a
// place. Every exception becomes text through meetingErrorText.
void MeetingFilesDownloads::downloadPassageAudio(const MeetingTranscriptSegment& passage, const std::optional<PassageAudioLink>& link)
{
    if (!link)
        return;
    try {
        const QString recording = meetingdownloads::resolveRecordingFile(link->fileName, meetingFolder());
        // Named after the passage's whole starting second, e.g. a start of 83.7 gives
        // "Passage-83.wav".
        const std::optional<QString> destination =
            chooseDownloadLocation(QStringLiteral("Passage-%1.wav").arg(meetingdownloads::passageSecond(passage)), QStringLiteral("WAV audio (*.wav)"));
        if (!destination)
            return;
        meetingdownloads::exportPassageAudio(recording, *destination, link->start, link->end);
    } catch (...) {
        m_controller.reportError(MeetingSessionController::meetingErrorText(std::current_exception()));
    }
}

QCoro::Task<> MeetingFilesDownloads::downloadAllFiles()
{
    const std::optional<QString> destination = chooseDownloadLocation(QStringLiteral("Meeting-files.zip"), QStringLiteral("Zip archive (*.zip)"));
    if (!destination)
        co_return;
    // The session, folder and destination are copied into the worker's lambda by value, so the
    // worker never reads the controller.
    const MeetingSession session = m_controller.session();
    const QString folder = meetingFolder();
    m_isExporting = true;
    emit exportingChanged();

    QPointer<MeetingFilesDownloads> self(this);
    const QString target = *destination;
    // The lambda catches everything and returns the error text, so no exception reaches the
    // future. Nothing means success.
    QFuture<std::optional<QString>> work = QtConcurrent::run([session, folder, target]() -> std::optional<QString> {
        try {
            meetingdownloads::buildMeetingArchive(session, folder, target);
            return std::nullopt;
        } catch (...) {
            return MeetingSessionController::meetingErrorText(std::current_exception());
        }
    });
    const std::optional<QString> failure = co_await work;
    // If this object was destroyed during the await, the coroutine returns without touching its
    // members. The worker's archive may still be written.
    if (!self)
        co_return;
    if (failure)
        m_controller.reportError(QStringLiteral("Files could not be downloaded: ") + *failure);
    else
        m_controller.reportStatus(QStringLiteral("Meeting files downloaded"));
    // Reset after both outcomes, once the result has been reported.
    m_isExporting = false;
    emit exportingChanged();
}

#include "moc_MeetingFilesDownloads.cpp"
