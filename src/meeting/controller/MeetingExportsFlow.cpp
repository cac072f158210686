// The controller's Transcript-tab actions: the transcript made again from every saved recording,
// the transcript and meeting-notes exports, a recording's audio saved elsewhere, and the
// presentation logo.
#include "meeting/controller/MeetingSessionController.h"

#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/MeetingDocumentImport.h"
#include "meeting/model/MeetingJson.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace {

QString plainTextFilter()
{
    return QStringLiteral("Plain text (*.txt)");
}

// Writes the bytes in one step: the destination is either replaced whole or left as it was.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // A short write fails as well. On any failure the destination is not replaced, and the error
    // text goes with the exception.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

} // namespace

void MeetingSessionController::reportError(const QString& message)
{
    // Sets the message and signals; nothing is saved.
    m_errorMessage = message;
    emit changed();
}

void MeetingSessionController::reportStatus(const QString& message)
{
    m_statusMessage = message;
    emit changed();
}

// ---- The transcript again

QCoro::Task<> MeetingSessionController::rebuildTranscript()
{
    // Ignored while another foreground action, a recording, a transcription or closing is under
    // way.
    if (m_isBusy || m_isRecording || m_isTranscribing || m_isClosing)
        co_return;
    if (m_session.recordingFiles.isEmpty()) {
        m_errorMessage = QStringLiteral("This meeting has no saved audio to transcribe.");
        emit changed();
        co_return;
    }
    setBusy(true);
    // The list is copied, so recordings added during the rebuild are not part of it.
    const QStringList files = m_session.recordingFiles;
    m_statusMessage = QStringLiteral("Rebuilding the transcript locally from every saved audio track\u2026");
    logActivity(QStringLiteral("Rebuilding the local transcript"),
                QStringLiteral("Reading every saved audio track with Parakeet; this step does not send audio to the cloud."));
    const MeetingIntelligence::Cancellation cancelled = std::make_shared<std::atomic<bool>>(false);
    // m_foregroundTask identifies this rebuild. The end step stored beside it is what an early end
    // of the foreground task runs.
    m_foregroundTask = cancelled;
    m_endForegroundTask = [this] {
        m_statusMessage = QStringLiteral("Transcript rebuild cancelled; the previous transcript is preserved");
        finishTranscriptRebuild();
    };
    co_await runTranscriptRebuildTask(files, cancelled);
}

QCoro::Task<> MeetingSessionController::runTranscriptRebuildTask(QStringList files, MeetingIntelligence::Cancellation cancelled)
{
    QPointer<MeetingSessionController> self(this);
    bool wasCancelled = false;
    std::exception_ptr failure;
    try {
        RebuiltTranscript rebuilt = co_await rebuildTranscriptSegments(files, cancelled);
        // Stops quietly when the controller is gone or another foreground task has replaced this
        // one.
        if (!self || m_foregroundTask != cancelled)
            co_return;
        // The flag is tested for null before it is read.
        if (cancelled && cancelled->load())
            throw MeetingRequestCancelled();
        // While closing, the rebuilt transcript is dropped and only the end step runs.
        if (!m_isClosing) {
            storeRebuiltTranscript(rebuilt, files);
            // The ready message appears only when the save succeeds, but the transcript file is
            // written either way.
            if (save()) {
                m_statusMessage = QStringLiteral("Complete local transcript saved and ready to export");
                emit changed();
            }
            writeTranscriptFile();
            // Every file is transcribed now: this rewrites the transcript file again and finishes
            // the History step of the files not yet there.
            co_await transcribeSavedRecordings(files);
            // The controller may be destroyed during the second await, so it is checked again.
            if (!self)
                co_return;
        }
    } catch (const MeetingRequestCancelled&) {
        wasCancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A task that was cancelled has had its end already.
    if (!self || m_foregroundTask != cancelled)
        co_return;
    // Cancellation and failure only set messages. The end step runs exactly once for each outcome
    // that reaches here.
    if (wasCancelled) {
        m_statusMessage = QStringLiteral("Transcript rebuild cancelled; the previous transcript is preserved");
    } else if (failure) {
        m_errorMessage = meetingErrorText(failure);
        m_statusMessage = QStringLiteral("Saved audio is preserved; transcription needs attention");
    }
    emit changed();
    finishTranscriptRebuild();
}

void MeetingSessionController::finishTranscriptRebuild()
{
    // The task, its stored end step and the busy state are cleared together.
    m_foregroundTask.reset();
    m_endForegroundTask = {};
    setBusy(false);
}

// ---- Exports

QString MeetingSessionController::exportFileStem(const QString& title)
{
    QStringList runs;
    QString run;
    // The title is walked by code points, so a character outside the Basic Multilingual Plane is
    // tested as one.
    const QList<uint> codePoints = title.toUcs4();
    for (const uint codePoint : codePoints) {
        const QChar::Category category = QChar::category(char32_t(codePoint));
        // Marks, numbers and letters form runs; any other character ends a run. "Q3 Review: Budget
        // & Plan" becomes "Q3-Review-Budget-Plan".
        const bool letterOrNumber = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                                    || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (letterOrNumber) {
            const char32_t character = codePoint;
            run.append(QString::fromUcs4(&character, 1));
        } else if (!run.isEmpty()) {
            runs.append(std::exchange(run, QString()));
        }
    }
    if (!run.isEmpty())
        runs.append(run);
    // A title with no letters, marks or numbers gives "Meeting".
    if (runs.isEmpty())
        return QStringLiteral("Meeting");
    QString stem = runs.join(QLatin1Char('-'));
    // 90 characters, never half of a surrogate pair.
    if (stem.size() > 90)
        stem.truncate(stem.at(89).isHighSurrogate() ? 89 : 90);
    return stem;
}

QString MeetingSessionController::transcriptExportText(const QLocale& locale) const
{
    // The creation time is shown in local time, with the date in the locale's long form and the
    // time in its short form. Lines follow as title, company, date, a blank line, then the
    // transcript.
    const QDateTime created = m_session.createdAt.toLocalTime();
    const QString date = locale.toString(created.date(), QLocale::LongFormat) + QStringLiteral(", ") + locale.toString(created.time(), QLocale::ShortFormat);
    return QStringList{m_session.title, m_session.company, date, QString(), m_session.plainTranscript()}.join(QLatin1Char('\n'));
}

void MeetingSessionController::exportTranscript()
{
    if (m_session.transcript.isEmpty()) {
        m_errorMessage = QStringLiteral("There is no transcript to export yet.");
        emit changed();
        return;
    }
    exportText(transcriptExportText(), QStringLiteral("transcript.txt"), plainTextFilter());
}

void MeetingSessionController::exportMeetingNotes()
{
    if (m_session.finalDocument.isEmpty()) {
        m_errorMessage = QStringLiteral("Create the final document first.");
        emit changed();
        return;
    }
    exportText(m_session.finalDocument, QStringLiteral("meeting-notes.md"), QStringLiteral("Markdown (*.md)"));
}

void MeetingSessionController::exportText(const QString& text, const QString& defaultName, const QString& nameFilter)
{
    // Without a save dialog callback, nothing is exported and no message is set.
    if (!m_settings.chooseSaveLocation)
        return;
    // The suggested name is the title's stem joined to the default, for example
    // "Q3-Review-transcript.txt".
    const std::optional<QString> destination =
        m_settings.chooseSaveLocation(exportFileStem(m_session.title) + QLatin1Char('-') + defaultName, nameFilter);
    // A cancelled dialog or an empty choice returns without a message.
    if (!destination || destination->isEmpty())
        return;
    try {
        writeWhole(*destination, text.toUtf8());
        m_statusMessage = QStringLiteral("Export saved");
    } catch (...) {
        m_errorMessage = QStringLiteral("Export could not be saved: ") + meetingErrorText(std::current_exception());
    }
    emit changed();
}

void MeetingSessionController::downloadRecordingAudio(const QString& name)
{
    // Only a file the meeting lists, given as a bare file name, is offered. Anything else returns
    // without a message.
    if (!m_session.recordingFiles.contains(name) || QFileInfo(name).fileName() != name || !m_settings.chooseSaveLocation)
        return;
    const QString source = QDir(meetingFolder()).filePath(name);
    const QString suffix = QFileInfo(name).suffix();
    // The filter follows the recording's suffix, for example "Audio (*.wav)"; a name with no
    // suffix gets "Audio (*)".
    const QString filter = suffix.isEmpty() ? QStringLiteral("Audio (*)") : QStringLiteral("Audio (*.%1)").arg(suffix);
    const std::optional<QString> destination = m_settings.chooseSaveLocation(name, filter);
    if (!destination || destination->isEmpty())
        return;
    // Choosing the recording itself as the destination does nothing. Absolute cleaned paths are
    // compared.
    if (QDir::cleanPath(QFileInfo(*destination).absoluteFilePath()) == QDir::cleanPath(QFileInfo(source).absoluteFilePath()))
        return;
    try {
        // A FIFO would hold the window up for ever, a link to a device fill the memory.
        if (PrivateFiles::entryAt(source) != PrivateFiles::Entry::file)
            throw std::runtime_error("it is a link or not a regular file");
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            throw std::runtime_error(input.errorString().toStdString());
        // The whole recording is read into memory before the destination is written.
        const QByteArray bytes = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw std::runtime_error(input.errorString().toStdString());
        writeWhole(*destination, bytes);
        m_statusMessage = QStringLiteral("Audio downloaded");
    } catch (...) {
        m_errorMessage = QStringLiteral("Audio could not be downloaded: ") + meetingErrorText(std::current_exception());
    }
    emit changed();
}

// ---- The presentation logo

void MeetingSessionController::choosePresentationLogo()
{
    // Both the open dialog and the PNG encoder are required.
    if (!m_settings.chooseOpenFile || !m_settings.encodePng)
        return;
    QStringList patterns;
    for (const QString& suffix : m_settings.logoImageSuffixes)
        patterns.append(QStringLiteral("*.") + suffix);
    const std::optional<QString> chosen =
        m_settings.chooseOpenFile(QStringLiteral("Choose the presentation logo"), QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (!chosen || chosen->isEmpty())
        return;
    const QString shownName = QFileInfo(*chosen).fileName();
    QString newName;
    try {
        const EncodedImage image = m_settings.encodePng(*chosen);
        // The encoder's own size verdict and logoSizeLimit on the resulting PNG bytes both report
        // too large.
        if (image.tooLarge)
            throw MeetingDocumentError(MeetingDocumentError::Kind::tooLarge, shownName);
        const std::optional<QByteArray>& png = image.png;
        if (!png)
            throw MeetingDocumentError(MeetingDocumentError::Kind::unreadable, shownName);
        if (png->size() > logoSizeLimit)
            throw MeetingDocumentError(MeetingDocumentError::Kind::tooLarge, shownName);
        const QString folder = meetingFolder();
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("The meeting folder could not be created.").toStdString());
        // A new unique name each time keeps the current logo file untouched until the meeting
        // names the new one.
        newName = QStringLiteral("logo-") + meetingjson::uuidText(QUuid::createUuid()) + QStringLiteral(".png");
        writeWhole(QDir(folder).filePath(newName), *png);
    } catch (...) {
        m_errorMessage = meetingErrorText(std::current_exception());
        emit changed();
        return;
    }

    // The old name is read before the session is replaced.
    const std::optional<QString> oldName = m_session.logoFileName;
    MeetingSession changedSession = m_session;
    changedSession.logoFileName = newName;
    assignSession(changedSession);
    save();
    // The old file goes only once the meeting on disk names the new one.
    if (m_lastSaved && m_lastSaved->logoFileName == newName && oldName && *oldName != newName && QFileInfo(*oldName).fileName() == *oldName)
        QFile::remove(QDir(meetingFolder()).filePath(*oldName));
}
