// The controller's final meeting document: the transcript rebuilt from every saved track, then the
// grounded document made from it; both stored in the meeting and saved.
#include "meeting/controller/MeetingSessionController.h"

#include "meeting/intelligence/MeetingIntelligenceError.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// Start-time order, equal starts as they came; a start time that is not a number sorts last, so
// the order stays well defined.
void sortByStartTime(QList<MeetingTranscriptSegment>& segments)
{
    // The key maps a start time that is not a number to infinity, so starts {3, NaN, 1} sort as 1,
    // 3, NaN; two segments that both lack a start compare equal and keep their order.
    const auto key = [](const MeetingTranscriptSegment& segment) {
        return std::isnan(segment.startTime) ? std::numeric_limits<double>::infinity() : segment.startTime;
    };
    std::stable_sort(segments.begin(), segments.end(), [&](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return key(a) < key(b); });
}

} // namespace

// Ends the running final-document task in two parts. The shared flag tells the task's own awaited
// work to stop. The stored end callback, run at most once because it is exchanged for an empty
// one, clears the controller's state at once. Because the end resets m_foregroundTask, the task
// that resumes later sees that its token is no longer current and returns without touching
// anything.
void MeetingSessionController::cancelForegroundTask()
{
    if (!m_foregroundTask)
        return;
    // The same atomic is given to the recogniser and to the document maker, and
    // checkForegroundMayGoOn reads it, so all of them see the cancel.
    m_foregroundTask->store(true);
    // The task ends now rather than when its wait is over, which for a document request can be
    // the whole transfer time-out: what arrives later is dropped.
    if (const std::function<void()> end = std::exchange(m_endForegroundTask, {}))
        end();
}

// Does nothing unless a final document is being created, so a call at any other time leaves a
// running foreground task alone.
void MeetingSessionController::cancelFinalDocument()
{
    if (m_isCreatingFinalDocument)
        cancelForegroundTask();
}

// Cancellation and closing are checked before the cloud setting, so a task that was stopped is
// reported as cancelled rather than as disabled. With a null token only closing and the cloud
// setting count.
void MeetingSessionController::checkForegroundMayGoOn(const MeetingIntelligence::Cancellation& cancelled) const
{
    if ((cancelled && cancelled->load()) || m_isClosing)
        throw MeetingRequestCancelled();
    if (!m_session.cloudGuidanceEnabled)
        throw MeetingIntelligenceError::cloudDisabled();
}

QCoro::Task<> MeetingSessionController::createFinalDocument()
{
    // Refused while another action holds the controller; only the error text changes and nothing
    // is started.
    if (m_isBusy || m_isRecording || m_isTranscribing) {
        m_errorMessage = QStringLiteral("Stop and save the meeting before creating its final document.");
        emit changed();
        co_return;
    }
    try {
        // Checked with no token, so only closing and the cloud setting can refuse here; the thrown
        // error becomes the shown text.
        checkForegroundMayGoOn(nullptr);
    } catch (...) {
        m_errorMessage = meetingErrorText(std::current_exception());
        emit changed();
        co_return;
    }
    // There has to be either a transcript or saved tracks to rebuild one from; with neither, the
    // no-transcript error is shown.
    if (m_session.transcript.isEmpty() && m_session.recordingFiles.isEmpty()) {
        m_errorMessage = MeetingIntelligenceError::noTranscript().localizedDescription();
        emit changed();
        co_return;
    }

    // The snapshot fixes the list of tracks to rebuild from, as it was when the request was made.
    const MeetingSession snapshot = m_session;
    setBusy(true);
    m_statusMessage = QStringLiteral("Creating the final document from the whole transcript\u2026");
    const QUuid operationID = beginAIOperation(QStringLiteral("Preparing the complete meeting document"),
                                               QStringLiteral("Saved audio is retranscribed locally before extracting supported findings."));
    // A fresh token for each request. The task compares its own token with m_foregroundTask after
    // every await, so a newer request or a cancel makes an older task drop its result.
    const MeetingIntelligence::Cancellation cancelled = std::make_shared<std::atomic<bool>>(false);
    m_foregroundTask = cancelled;
    m_isCreatingFinalDocument = true;
    // Run by cancelForegroundTask, so a cancel frees the busy state and the AI indicator without
    // waiting for the request to return.
    m_endForegroundTask = [this, operationID] {
        m_statusMessage = QStringLiteral("Final document cancelled");
        finishFinalDocumentTask(operationID);
    };
    emit changed();
    co_await runFinalDocumentTask(operationID, snapshot, cancelled);
}

QCoro::Task<> MeetingSessionController::runFinalDocumentTask(QUuid operationID, MeetingSession snapshot, MeetingIntelligence::Cancellation cancelled)
{
    // The controller can be destroyed while the task is suspended; every resume checks this
    // pointer before touching members.
    QPointer<MeetingSessionController> self(this);
    bool wasCancelled = false;
    std::exception_ptr failure;
    try {
        if (!snapshot.recordingFiles.isEmpty()) {
            m_statusMessage = QStringLiteral("Rebuilding a complete transcript from the saved audio\u2026");
            emit changed();
            RebuiltTranscript rebuilt = co_await rebuildTranscriptSegments(snapshot.recordingFiles, cancelled);
            // Nothing is stored when the controller is gone or when this task has already been
            // ended or replaced; the rebuilt segments are dropped.
            if (!self || m_foregroundTask != cancelled)
                co_return;
            // Checked after the rebuild has returned, so a cancel, a close or the cloud being
            // turned off during the rebuild keeps the old transcript.
            checkForegroundMayGoOn(cancelled);
            storeRebuiltTranscript(rebuilt, snapshot.recordingFiles);
            save();
        }

        m_statusMessage = QStringLiteral("Formatting the complete meeting transcript\u2026");
        // The indicator text changes only while this operation still owns it; a newer operation or
        // the cloud being turned off has taken it over.
        if (m_aiOperationID == operationID)
            m_aiStatus = QStringLiteral("Checking evidence and formatting the meeting document");
        emit changed();
        // The document reads the open meeting afresh at each of its part boundaries.
        MeetingIntelligence::LiveMeeting live{[self] { return !self || self->isClosing(); },
                                              [self] { return self && self->session().cloudGuidanceEnabled; }};
        // Surfaces through the general failure path, where meetingErrorText shows the message of
        // std::logic_error.
        if (!m_settings.makeFinalDocument)
            throw std::logic_error("This meeting has no way to write its final document.");
        // Reads m_session rather than the snapshot, so the document is made from the transcript
        // just rebuilt and stored.
        const QString document = co_await m_settings.makeFinalDocument(m_session, std::move(live), cancelled);
        if (!self || m_foregroundTask != cancelled)
            co_return;
        MeetingSession changedSession = m_session;
        changedSession.finalDocument = document;
        assignSession(changedSession);
        // The check after storing decides whether the save below runs; a cancel here goes to the
        // cancelled branch and skips the save.
        checkForegroundMayGoOn(cancelled);

        // A failed save shows its own error through reportSaveFailure; the ready status is set
        // only when the write succeeded.
        if (save())
            m_statusMessage = QStringLiteral("Final document ready to export");
        logActivity(QStringLiteral("Meeting document ready"), QStringLiteral("Verified findings are available to review and export."));
    } catch (const MeetingRequestCancelled&) {
        wasCancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A task that was cancelled has had its end already.
    if (!self || m_foregroundTask != cancelled)
        co_return;
    // A cancel changes only the status. A failure is reported only while this operation still owns
    // the AI indicator, so a failure after the cloud was turned off shows no error.
    if (wasCancelled || failure) {
        if (wasCancelled) {
            m_statusMessage = QStringLiteral("Final document cancelled");
        } else if (m_aiOperationID == operationID) {
            const QString text = meetingErrorText(failure);
            m_errorMessage = text;
            m_statusMessage = QStringLiteral("Meeting saved; final document needs attention");
            finishAIOperation(operationID, QStringLiteral("Meeting document needs attention"));
            logActivity(QStringLiteral("Meeting document needs attention"), text);
        }
        emit changed();
    }
    finishFinalDocumentTask(operationID);
}

void MeetingSessionController::storeRebuiltTranscript(const RebuiltTranscript& rebuilt, const QStringList& files)
{
    // Three changes, each published on its own, as the screens observe them.
    MeetingSession changedSession = m_session;
    changedSession.transcript = rebuilt.segments;
    assignSession(changedSession);
    // Each change starts again from the session as last published, so whatever the previous
    // publish led to is kept.
    changedSession = m_session;
    changedSession.recordingTranscriptIDs = rebuilt.segmentIDs;
    assignSession(changedSession);
    changedSession = m_session;
    changedSession.transcribedRecordingFiles = files;
    assignSession(changedSession);
}

// Resetting the token makes any still-running copy of the task stop at its next identity check.
// setBusy(false) then lets the facilitator notes and the automatic plan catch up.
// finishAIOperation does nothing if another operation owns the indicator.
void MeetingSessionController::finishFinalDocumentTask(const QUuid& operationID)
{
    m_foregroundTask.reset();
    m_endForegroundTask = {};
    m_isCreatingFinalDocument = false;
    setBusy(false);
    finishAIOperation(operationID, std::nullopt);
    emit changed();
}

QCoro::Task<MeetingSessionController::RebuiltTranscript> MeetingSessionController::rebuildTranscriptSegments(QStringList names,
                                                                                                          MeetingIntelligence::Cancellation cancelled)
{
    QPointer<MeetingSessionController> self(this);
    const QString folder = meetingFolder();
    // A copy of the recogniser, taken before the first suspension, is used for every track.
    const TranscribeRecording transcribe = m_settings.transcribeRecording;
    RebuiltTranscript rebuilt;
    for (const QString& name : names) {
        QStringList one;
        one.append(name);
        // One call for each track, in the order the names are given, so each segment can be
        // credited to the track it came from.
        QCoro::Task<QList<MeetingTranscriptSegment>> transcribing = transcribe(folder, one, cancelled);
        QList<MeetingTranscriptSegment> segments;
        try {
            segments = co_await std::move(transcribing);
        } catch (...) {
            // A recogniser stopped by the cancellation fails in its own way; that is the cancel.
            if (!self || (cancelled && cancelled->load()))
                throw MeetingRequestCancelled();
            // Any other failure, with no cancel behind it, reaches the caller's general failure
            // path.
            throw;
        }
        // A result that arrives after a cancel is discarded rather than stored.
        if (!self || (cancelled && cancelled->load()))
            throw MeetingRequestCancelled();
        // operator[] creates the entry, so a track that yields no segments still gets an empty id
        // list.
        QList<QUuid>& ids = rebuilt.segmentIDs[name];
        for (const MeetingTranscriptSegment& segment : segments) {
            rebuilt.segments.append(segment);
            ids.append(segment.id);
        }
    }
    // Segments are sorted once all tracks are in. For example, track A with starts 0 and 60 and
    // track B with a start of 30 give 0, 30, 60.
    sortByStartTime(rebuilt.segments);
    co_return rebuilt;
}
