/*
 * Drives one meeting session: recording through the audio service, local transcription of saved
 * tracks and their hand-off to History, document import and removal, the current discussion point,
 * per-point facilitator notes, and saving through the library. Every change goes through
 * assignSession, which swaps in the new session, lets sessionDidChange cancel or reschedule AI
 * work, and emits changed. Long actions are coroutines that hold a QPointer to the controller and
 * check it after each await. Each background request carries a request id or a shared atomic flag,
 * so the answer to a replaced or cancelled request is dropped. Saves are handed to the library
 * under a ticket; writeEnded settles the tickets, and save and saveAndAwaitWrite wait on them.
 */
#include "meeting/controller/MeetingSessionController.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/audio/MeetingTrackFile.h"
#include "meeting/intelligence/MeetingFacilitatorGuidance.h"
#include "meeting/intelligence/MeetingGuidanceContext.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingDocumentImport.h"
#include "meeting/model/MeetingDocumentPreparation.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/model/MeetingLog.h"
#include "platform/Scheduler.h"
#include "processing/ProviderError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Maps each track name to the meeting time, in seconds, at which its run began.
const QString timelineFileName = QStringLiteral("recording-timeline.json");
const QString transcriptFileName = QStringLiteral("meeting-transcript.txt");
const QString didNotStart = QStringLiteral("Recording did not start");
// Every transcription or timing warning begins with this text, so the next transcription pass can
// recognise and clear it.
const QString pipelineWarningPrefix = QStringLiteral("Original recording is saved.");
const QString microphoneStoppedText =
    QStringLiteral("The microphone stopped unexpectedly. Captured audio is saved; start a new recording when ready.");
const QString savedToHistoryText = QStringLiteral("Recording and transcript saved to Files and History");
const QString retryTranscriptionText = QStringLiteral("Audio is safe in Files; retry transcription when ready");

QString firstCharacters(const QString& text, qsizetype limit)
{
    return GraphemeText::prefix(text, limit);
}

// The union of both lists without duplicates, sorted by plain comparison of the names.
QList<QString> mergedNames(const QList<QString>& current, const QStringList& added)
{
    // Sorting first lets std::unique remove every duplicate, since it only drops adjacent equal
    // names. For example, {b, a} and {a, c} give {a, b, c}.
    QList<QString> names = current;
    names.append(added);
    std::sort(names.begin(), names.end(), [](const QString& left, const QString& right) { return QString::compare(left, right, Qt::CaseSensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Outside the coroutines: the logging macros name the function they are in, which coroutine
// bodies cannot do with this compiler.
void logRecordingNeedsAttention(const QString& text)
{
    qCWarning(lcMeeting) << "A saved recording needs attention:" << text;
}

} // namespace

MeetingSessionController::MeetingSessionController(MeetingSession session, MeetingLibrary& library, std::unique_ptr<MeetingAudioService> audio,
                                                   Scheduler& scheduler, Settings settings, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_library(library)
    , m_audio(std::move(audio))
    , m_scheduler(scheduler)
    , m_settings(std::move(settings))
{
    // Without an injected clock the system clock is used.
    if (!m_settings.clock)
        m_settings.clock = systemClock();
    // The library's stored copy becomes the first comparison point, so an unchanged meeting is not
    // written again on its first save.
    for (const MeetingSession& stored : m_library.meetings()) {
        if (stored.id == m_session.id) {
            m_lastSaved = stored;
            break;
        }
    }
    QPointer<MeetingSessionController> self(this);
    // The callbacks hold only a QPointer, so a report that arrives after the controller is gone
    // does nothing.
    m_audio->setOnError([self](const QString& message) {
        if (self)
            self->handleAudioError(message);
    });
    m_audio->setOnRecordingFinished([self](const QStringList& files) {
        if (self)
            self->handleRecordingEnded(files);
    });
    connect(m_audio.get(), &MeetingAudioService::changed, this, &MeetingSessionController::changed);
    // Every ended write in the library passes through writeEnded, which settles this meeting's
    // tickets and ignores the rest.
    connect(&m_library, &MeetingLibrary::saveFinished, this, &MeetingSessionController::writeEnded);
    // The recorder closes its file on the same signal; it connected first, so the file is complete
    // by the time the run is booked here.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &MeetingSessionController::handleApplicationWillTerminate);
    // Starts the AI indicator in its idle state with the readiness text.
    updateChatReadiness(std::nullopt);
}

MeetingSessionController::~MeetingSessionController()
{
    // The import flag is always set, unlike the other flags, which exist only while their task
    // runs.
    m_documentImportStop->store(true);
    // Only the flags: a task's end would publish changes from an object being destroyed. The
    // recogniser stops at its next step, so quitting never waits for a whole recording.
    if (m_foregroundTask)
        m_foregroundTask->store(true);
    if (m_pipelineCancellation)
        m_pipelineCancellation->store(true);
    if (m_chatCancellation)
        m_chatCancellation->store(true);
    // Makes any scheduled recording tick stale.
    ++m_timerRun;
    if (m_facilitatorCancellation)
        m_facilitatorCancellation->store(true);
    cancelInitialPlanAttempt();
    if (m_discussionPlanCancellation)
        m_discussionPlanCancellation->store(true);
    // The recorder's callbacks must not reach a controller being destroyed.
    m_audio->setOnError({});
    m_audio->setOnRecordingFinished({});
}

QDateTime MeetingSessionController::now() const
{
    // All timestamps come from this clock, so an injected one controls log times, save stamps and
    // the names of kept timelines.
    return m_settings.clock();
}

QString MeetingSessionController::meetingFolder() const
{
    return m_library.meetingFolder(m_session.id);
}

// ---- The session and its reaction to changes

void MeetingSessionController::setSession(MeetingSession session)
{
    assignSession(std::move(session));
}

void MeetingSessionController::assignSession(MeetingSession session)
{
    // The old session is kept so sessionDidChange can compare it with the new one; changed is
    // emitted only after those reactions have run.
    const MeetingSession old = std::exchange(m_session, std::move(session));
    sessionDidChange(old);
    emit changed();
}

void MeetingSessionController::sessionDidChange(const MeetingSession& old)
{
    const MeetingSession& current = m_session;
    // Only the objective and the documents make up the brief that the automatic plan reacts to.
    if (old.objective != current.objective || old.documents != current.documents)
        m_discussionBriefNeedsPreparation = true;

    // The fields the facilitator notes are built from. A change drops the cached fingerprint,
    // which is recomputed lazily when next asked for, and raises the guidance revision.
    const bool contextChanged = old.currentTopicID != current.currentTopicID
        || MeetingFacilitatorGuidance::topicContents(old.topics) != MeetingFacilitatorGuidance::topicContents(current.topics)
        || old.documents != current.documents || old.objective != current.objective || old.title != current.title
        || old.company != current.company || old.transcript != current.transcript;
    if (contextChanged) {
        m_facilitatorContextFingerprint.reset();
        ++m_guidanceRevision;
    }

    // Turning the cloud off stops every AI task. A new operation id makes any later
    // finishAIOperation from those tasks do nothing, so the indicator keeps the off text.
    if (old.cloudGuidanceEnabled && !current.cloudGuidanceEnabled) {
        cancelForegroundTask();
        cancelChatTask();
        cancelFacilitatorGuidanceRequest();
        cancelInitialPlanAttempt();
        cancelDiscussionPlanPreparation();
        m_aiOperationID = QUuid::createUuid();
        m_isAIWorking = false;
        m_aiStatus = QStringLiteral("Document chat is off");
    } else if (!old.cloudGuidanceEnabled && current.cloudGuidanceEnabled) {
        updateChatReadiness(std::nullopt);
    }

    // Notes and the automatic plan are reconsidered only when their inputs or the cloud setting
    // changed.
    if (contextChanged || old.cloudGuidanceEnabled != current.cloudGuidanceEnabled) {
        refreshFacilitatorGuidance(false);
        scheduleAutomaticDiscussionPlan();
    }
    invalidateAssistantUndoIfChanged();
}

void MeetingSessionController::setBusy(bool busy)
{
    const bool previous = std::exchange(m_isBusy, busy);
    emit changed();
    // Leaving a busy state, but not during a recording, catches up on notes and a plan that were
    // held back while busy.
    if (previous && !busy && !m_isRecording) {
        refreshFacilitatorGuidance(false);
        scheduleAutomaticDiscussionPlan();
    }
}

// ---- The AI indicator, the activity log, error texts

QString MeetingSessionController::chatReadinessText() const
{
    return m_session.cloudGuidanceEnabled ? QStringLiteral("Ready for your questions about the documents and current discussion point")
                                          : QStringLiteral("Enable document chat in Setup to ask questions");
}

// The returned id owns the AI indicator until a newer begin, updateChatReadiness or the cloud
// being turned off replaces it.
QUuid MeetingSessionController::beginAIOperation(const QString& title, const QString& detail)
{
    const QUuid id = QUuid::createUuid();
    m_aiOperationID = id;
    m_aiStatus = title;
    m_isAIWorking = true;
    logActivity(title, detail);
    return id;
}

void MeetingSessionController::finishAIOperation(const QUuid& id, const std::optional<QString>& status)
{
    // Only the current owner may finish. A new id is then issued, so a second finish with the same
    // id does nothing; with no status given, the readiness text is shown.
    if (id != m_aiOperationID)
        return;
    m_aiOperationID = QUuid::createUuid();
    m_isAIWorking = false;
    m_aiStatus = status.value_or(chatReadinessText());
    emit changed();
}

void MeetingSessionController::updateChatReadiness(const std::optional<QString>& status)
{
    // Takes the indicator from any running operation unconditionally, unlike finishAIOperation.
    m_aiOperationID = QUuid::createUuid();
    m_isAIWorking = false;
    m_aiStatus = status.value_or(chatReadinessText());
    emit changed();
}

void MeetingSessionController::cancelDiscussionPlanPreparation()
{
    // The new request id makes a running request treat its answer as replaced, the flag stops its
    // network work, and finishing its operation frees the indicator.
    m_discussionPlanRequestID = QUuid::createUuid();
    if (m_discussionPlanCancellation)
        m_discussionPlanCancellation->store(true);
    m_discussionPlanCancellation.reset();
    m_isPreparingDiscussionPlan = false;
    if (m_discussionPlanOperationID)
        finishAIOperation(*m_discussionPlanOperationID, std::nullopt);
    m_discussionPlanOperationID.reset();
}

void MeetingSessionController::logActivity(const QString& title, const QString& detail)
{
    // Titles are cut to 180 characters and details to 600. Only the newest activityLimit entries
    // are kept: at the limit, each new entry removes the oldest.
    m_activityEvents.append(MeetingActivityEvent{QUuid::createUuid(), now(), firstCharacters(title, 180), firstCharacters(detail, 600)});
    while (m_activityEvents.size() > activityLimit)
        m_activityEvents.removeFirst();
    emit changed();
}

QString MeetingSessionController::meetingErrorText(const std::exception_ptr& error)
{
    try {
        // The exception is rethrown to choose a text by its type; the specific types are caught
        // before std::exception, so none of them falls to its what() text.
        std::rethrow_exception(error);
    } catch (const ProviderError& providerError) {
        // A missing or rejected key gets a text that points to the settings and says the meeting
        // is still saved.
        if (providerError.kind() == ProviderError::Kind::unauthorized || providerError.kind() == ProviderError::Kind::missingAPIKey)
            return QStringLiteral("Add or verify your OpenAI key in Quillvoice Settings. This meeting and its local audio remain saved.");
        return providerError.localizedDescription();
    } catch (const ChatRequestError& chatError) {
        return chatError.localizedDescription();
    } catch (const MeetingAudioError& audioError) {
        return audioError.localizedDescription();
    } catch (const MeetingFileError& fileError) {
        return fileError.localizedDescription();
    } catch (const MeetingDocumentError& documentError) {
        return documentError.localizedDescription();
    } catch (const MeetingIntelligenceError& intelligenceError) {
        return intelligenceError.localizedDescription();
    } catch (const MeetingDocumentPreparation::PreparationError& preparationError) {
        return preparationError.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

// ---- Saving and closing

bool MeetingSessionController::handOverSave()
{
    // What the writer has or will have on disk once the writes handed over ended.
    const std::optional<MeetingSession>& reference = m_lastHanded ? m_lastHanded : m_lastSaved;
    if (reference) {
        MeetingSession compared = m_session;
        // updatedAt is excluded from the comparison, since each write stamps it anew.
        compared.updatedAt = reference->updatedAt;
        // An unchanged session is skipped only if a write is still pending or the meeting file
        // exists, so a file deleted from disk is written again.
        if (compared == *reference
            && (!m_handedWrites.isEmpty() || QFile::exists(QDir(meetingFolder()).filePath(MeetingLibrary::meetingFileName()))))
            return true;
    }
    const QDateTime stamp = now();
    MeetingSession written = m_session;
    written.updatedAt = stamp;
    quint64 ticket = 0;
    try {
        // If the hand-over throws, nothing is recorded as handed and the error is shown.
        ticket = m_library.saveInBackground(written);
    } catch (...) {
        reportSaveFailure(meetingErrorText(std::current_exception()));
        return false;
    }
    m_handedWrites.insert(ticket, written);
    m_lastHanded = written;
    // The session takes the written stamp, so the next comparison matches and the same state is
    // not handed over again.
    if (m_session.updatedAt != stamp) {
        MeetingSession stamped = m_session;
        stamped.updatedAt = stamp;
        assignSession(std::move(stamped));
    }
    return true;
}

void MeetingSessionController::saveInBackground()
{
    // The result is not needed here; a failure has already been reported through
    // reportSaveFailure.
    handOverSave();
}

bool MeetingSessionController::save()
{
    if (!handOverSave())
        return false;
    // Nothing was handed because nothing changed, which counts as saved.
    if (m_handedWrites.isEmpty())
        return true;
    const quint64 last = m_handedWrites.lastKey();
    // Blocks until the library's writes for this meeting end. The result is true only when
    // m_lastWrite, set by writeEnded, names this ticket and succeeded.
    m_library.waitForWrites(m_session.id);
    return m_lastWrite && m_lastWrite->ticket == last && m_lastWrite->succeeded;
}

QCoro::Task<bool> MeetingSessionController::saveAndAwaitWrite()
{
    QPointer<MeetingSessionController> self(this);
    if (!handOverSave())
        co_return false;
    if (m_handedWrites.isEmpty())
        co_return true;
    // A long meeting takes a while to encode and write: the window goes on meanwhile. The write
    // is done once its ticket, or a newer one that replaced it, has ended.
    const quint64 last = m_handedWrites.lastKey();
    // Woken by the library, which outlives the controller, so that the wait ends even when the
    // controller goes first.
    struct NextEndedWrite {
        MeetingLibrary& library;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            // The library emits saveFinished for every meeting, so each wake-up only re-checks the
            // loop condition. The constructor connected writeEnded earlier, so it has already
            // settled the ticket when the coroutine resumes.
            QObject::connect(&library, &MeetingLibrary::saveFinished, &library, [handle] { handle.resume(); }, Qt::SingleShotConnection);
        }
        void await_resume() const noexcept {}
    };
    MeetingLibrary& library = m_library;
    // writeEnded removes every ticket up to the one that ended, so this loop also ends when a
    // newer write replaced this one.
    while (m_handedWrites.contains(last)) {
        co_await NextEndedWrite{library};
        if (!self)
            co_return false;
    }
    // The check is >= last because a newer ticket may have ended in its place. For example, last =
    // 7 and ticket 8 ends: 7 and 8 are both removed, and the result is whether 8 succeeded.
    co_return m_lastWrite && m_lastWrite->ticket >= last && m_lastWrite->succeeded;
}

void MeetingSessionController::writeEnded(const QUuid& sessionID, quint64 ticket, const QString& error)
{
    // A ticket from another meeting, or one already settled, is ignored.
    if (sessionID != m_session.id || !m_handedWrites.contains(ticket))
        return;
    // Writes replaced by a newer one before they ran never end; they are dropped with this one.
    const MeetingSession written = m_handedWrites.value(ticket);
    // For example, with {5, 6, 7} pending, the end of 6 leaves {7}.
    while (!m_handedWrites.isEmpty() && m_handedWrites.firstKey() <= ticket)
        m_handedWrites.erase(m_handedWrites.begin());
    m_lastWrite = EndedWrite{ticket, error.isEmpty()};
    if (error.isEmpty()) {
        // Only a successful write moves the on-disk reference.
        m_lastSaved = written;
        // With nothing pending, the next comparison falls back to m_lastSaved.
        if (m_handedWrites.isEmpty())
            m_lastHanded.reset();
        return;
    }
    // The next save compares with what is really on disk, so it writes again.
    if (m_handedWrites.isEmpty())
        m_lastHanded.reset();
    reportSaveFailure(error);
}

void MeetingSessionController::reportSaveFailure(const QString& description)
{
    m_errorMessage = QStringLiteral("Meeting could not be saved: ") + description;
    m_statusMessage = QStringLiteral("Meeting has unsaved changes — check the storage location and save again");
    qCWarning(lcMeeting) << "The meeting could not be saved:" << *m_errorMessage;
    emit changed();
}

QCoro::Task<bool> MeetingSessionController::close()
{
    QPointer<MeetingSessionController> self(this);
    // Running tasks read this flag at their checkpoints and end as cancelled.
    m_isClosing = true;
    m_documentImportStop->store(true);
    cancelFacilitatorGuidanceRequest();
    cancelInitialPlanAttempt();
    cancelDiscussionPlanPreparation();
    cancelForegroundTask();
    // A pass over saved recordings stops too; the recordings stay saved and untranscribed, and a
    // rebuild of the transcript takes them up later.
    if (m_pipelineCancellation)
        m_pipelineCancellation->store(true);
    cancelChatTask();
    // Makes any pending recording tick stale.
    ++m_timerRun;
    emit changed();

    // Waits for a start in progress to settle, so its run is stopped and booked by the stop below.
    while (m_isStarting) {
        co_await m_scheduler.pause(closePollMs, this);
    }
    // A closing stop is not an interruption, so the status becomes recorded.
    co_await stopRecording(false);
    if (!self)
        co_return false;
    // Transcription ends soon, because its flag is set above, or because a pass started now begins
    // with it already set.
    while (m_isStopping || m_isTranscribing) {
        co_await m_scheduler.pause(closePollMs, this);
    }
    const bool saved = co_await saveAndAwaitWrite();
    if (!self)
        co_return false;
    // When the final write fails the meeting stays open and usable. The import flag is replaced
    // because the old one stays set for good.
    if (!saved) {
        m_isClosing = false;
        m_documentImportStop = std::make_shared<std::atomic<bool>>(false);
        emit changed();
    }
    co_return saved;
}

void MeetingSessionController::reopen()
{
    // Acts only on a controller that is closing; it clears the closing state and gives imports a
    // fresh, unset stop flag.
    if (!m_isClosing)
        return;
    m_isClosing = false;
    m_documentImportStop = std::make_shared<std::atomic<bool>>(false);
    emit changed();
}

// ---- Header texts

QString MeetingSessionController::recordingStatusText() const
{
    // Checked in this order: a live run gives the recorder's text, then an interruption, then a
    // failed start, then the presence of saved audio.
    if (m_isStarting || m_isStopping || m_isRecording)
        return m_audio->statusMessage();
    if (m_session.status == QLatin1String(MeetingSession::statusInterrupted))
        return QStringLiteral("Recording interrupted · check the warning");
    if (m_statusMessage == didNotStart)
        return QStringLiteral("Recording did not start · check the warning");
    if (!m_session.recordingFiles.isEmpty())
        return QStringLiteral("Not recording · saved audio available");
    return QStringLiteral("Not recording · microphone ready when you start");
}

double MeetingSessionController::elapsedSeconds() const
{
    // m_recordingOffset is where the current run begins in meeting time. For example, 120 s of
    // earlier runs and 30 s into this run give 150.
    if (m_isRecording)
        return m_recordingOffset + m_audio->elapsedSeconds();
    return m_session.durationSeconds;
}

// ---- Recording start and the recording timeline

QCoro::Task<> MeetingSessionController::startRecording()
{
    if (m_isRecording || m_isBusy || m_isStarting || m_isStopping || m_isTranscribing || m_isClosing)
        co_return;
    // Without consent nothing starts; only the error and the log change.
    if (!m_session.consentAcknowledged) {
        m_errorMessage = QString::fromUtf8("Confirm that everyone knows the meeting is being recorded before starting.");
        logActivity(QString::fromUtf8("Recording has not started"), QString::fromUtf8("Confirm recording permission in Setup, then press Start again."));
        co_return;
    }
    // AI requests are stopped before the microphone opens.
    cancelFacilitatorGuidanceRequest();
    cancelDiscussionPlanPreparation();
    m_isStarting = true;
    m_errorMessage.reset();
    m_statusMessage = QString::fromUtf8("Opening the microphone…");
    setBusy(true);

    QPointer<MeetingSessionController> self(this);
    const QString folder = meetingFolder();
    std::exception_ptr failure;
    try {
        meetingfiles::makePrivateFolder(folder);
        MeetingSession placed = m_session;
        // The meeting's length is first set to where its saved audio really ends, and the new run
        // starts there, so runs never overlap in meeting time.
        placed.durationSeconds = MeetingSavedRecordings::savedMeetingAudioEnd(folder, m_session.recordingFiles, m_session.durationSeconds);
        assignSession(std::move(placed));
        m_recordingOffset = m_session.durationSeconds;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failRecordingStart({}, failure);
        co_return;
    }

    try {
        co_await m_audio->start(folder);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The recorder is stopped so that any track it already created is booked, with the meeting
        // marked interrupted.
        const QStringList files = co_await m_audio->stop();
        if (self)
            failRecordingStart(files, failure);
        co_return;
    }
    // A close that began during the start stops the run at once.
    if (m_isClosing) {
        co_await m_audio->stop();
        if (self)
            finishRecordingStart();
        co_return;
    }

    m_isRecording = true;
    const QStringList runFiles = m_audio->recordingFiles();
    MeetingSession booked = m_session;
    booked.status = QLatin1String(MeetingSession::statusLive);
    // Files are booked as soon as the run is live, so a crash still leaves them listed in the
    // meeting.
    booked.recordingFiles = mergedNames(booked.recordingFiles, runFiles);
    assignSession(std::move(booked));
    try {
        // The timeline records the offset for this run's files; if it cannot be written, the run
        // is stopped and the start is reported as failed.
        writeRecordingTimeline(runFiles);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QStringList files = co_await m_audio->stop();
        if (self)
            failRecordingStart(files, failure);
        co_return;
    }

    // With points but none current, the first point becomes current when recording starts.
    if (!m_session.currentTopicID && !m_session.topics.isEmpty()) {
        MeetingSession withTopic = m_session;
        withTopic.currentTopicID = withTopic.topics.first().id;
        assignSession(std::move(withTopic));
    }
    m_statusMessage = QString::fromUtf8("Recording audio — transcription starts after Stop");
    if (!m_isAIWorking)
        updateChatReadiness(std::nullopt);
    save();
    startRecordingTimer();
    finishRecordingStart();
}

void MeetingSessionController::failRecordingStart(QStringList files, std::exception_ptr error)
{
    // The timeline is written for files the failed start left behind. Its own failure is only
    // logged, so the start error stays the one shown.
    if (!files.isEmpty()) {
        try {
            writeRecordingTimeline(files);
        } catch (...) {
            qCWarning(lcMeeting) << "The recording timeline could not be written after a failed start:" << meetingErrorText(std::current_exception());
        }
    }
    MeetingSession failed = m_session;
    failed.recordingFiles = mergedNames(failed.recordingFiles, files);
    // The meeting is marked interrupted only when audio was actually captured.
    if (!files.isEmpty())
        failed.status = QLatin1String(MeetingSession::statusInterrupted);
    m_isRecording = false;
    assignSession(std::move(failed));
    const QString text = meetingErrorText(error);
    m_statusMessage = didNotStart;
    m_errorMessage = text;
    logActivity(didNotStart, text);
    save();
    finishRecordingStart();
}

void MeetingSessionController::finishRecordingStart()
{
    setBusy(false);
    m_isStarting = false;
    emit changed();
}

void MeetingSessionController::writeRecordingTimeline(const QStringList& names)
{
    const QString path = QDir(meetingFolder()).filePath(timelineFileName);
    QJsonObject timeline;
    // exists() is false for a symlink whose target is missing, so such a link is also treated as
    // an existing timeline.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        bool readable = false;
        try {
            const QJsonDocument document = QJsonDocument::fromJson(meetingfiles::readAll(path));
            if (document.isObject()) {
                timeline = document.object();
                // The timeline counts as readable only when every value is a number; an empty
                // object counts as readable.
                readable = std::all_of(timeline.begin(), timeline.end(), [](const QJsonValueRef& value) { return value.isDouble(); });
            }
        } catch (const MeetingFileError& error) {
            qCWarning(lcMeeting) << error.localizedDescription();
        }
        if (!readable) {
            // Kept aside rather than overwritten: it may still tell where earlier runs began.
            timeline = QJsonObject();
            // A UTC stamp with milliseconds gives each kept copy its own name.
            const QString keptName = QString::fromUtf8("recording-timeline.unreadable-%1.json")
                                         .arg(now().toUTC().toString(QString::fromUtf8("yyyyMMdd'T'HHmmsszzz'Z'")));
            const QString keptPath = QDir(meetingFolder()).filePath(keptName);
            if (QFile::rename(path, keptPath))
                qCWarning(lcMeeting) << "The recording timeline could not be read; it is kept as" << keptName;
            else
                qCWarning(lcMeeting) << "The recording timeline could not be read nor kept aside; it is replaced";
        }
    }
    // Each name gets the current run's offset, overwriting any entry it already had. For example,
    // an offset of 120 and name a give {"a": 120}.
    for (const QString& name : names)
        timeline.insert(name, m_recordingOffset);
    meetingfiles::writeAtomically(path, QJsonDocument(timeline).toJson(QJsonDocument::Compact));
}

void MeetingSessionController::startRecordingTimer()
{
    // A new run number ends any earlier chain of ticks.
    const quint64 run = ++m_timerRun;
    m_scheduler.callAfter(timerIntervalMs, this, [this, run] { recordingTimerTick(run); });
}

void MeetingSessionController::recordingTimerTick(quint64 run)
{
    if (run != m_timerRun || !m_isRecording)
        return;
    MeetingSession grown = m_session;
    grown.durationSeconds = m_recordingOffset + m_audio->elapsedSeconds();
    assignSession(std::move(grown));
    // A background save is handed over whenever the whole-second length is a multiple of 5. For
    // example, 10.4 s truncates to 10 and saves, while 11.2 s does not.
    const double whole = std::trunc(m_session.durationSeconds);
    if (std::isfinite(whole) && std::fmod(whole, 5.0) == 0)
        saveInBackground();
    // Rescheduled only if the length update above did not end this run.
    if (run == m_timerRun && m_isRecording)
        m_scheduler.callAfter(timerIntervalMs, this, [this, run] { recordingTimerTick(run); });
}

// ---- Stopping, saving and transcribing

void MeetingSessionController::handleAudioError(const QString& message)
{
    m_errorMessage = message;
    m_statusMessage = QString::fromUtf8("Audio needs attention; your captured files are preserved.");
    logActivity(QString::fromUtf8("Audio needs attention"), message);
}

void MeetingSessionController::handleRecordingEnded(const QStringList&)
{
    // A report during the controller's own stop, or when no run is live, is ignored.
    if (m_isStopping || !m_isRecording)
        return;
    // Not from inside the recorder's own report: the stop runs on the next turn.
    m_scheduler.callAfter(0, this, [this] { static_cast<void>(stopRecording(true)); });
}

void MeetingSessionController::bookRecordingFiles(const QStringList& files)
{
    MeetingSession booked = m_session;
    // The maximum keeps the length from ever shrinking.
    booked.durationSeconds = std::max(booked.durationSeconds, m_recordingOffset + m_audio->elapsedSeconds());
    booked.recordingFiles = mergedNames(booked.recordingFiles, files);
    assignSession(std::move(booked));
}

QCoro::Task<> MeetingSessionController::stopRecording(bool interrupted)
{
    // A second stop while one is under way returns at once.
    if (m_isStopping)
        co_return;
    m_isStopping = true;
    ++m_timerRun;
    const bool wasRecording = m_isRecording;
    m_statusMessage = QString::fromUtf8("Saving recording…");
    emit changed();

    // The recorder answers its last run's files even when no run is going on; those were booked
    // (or deliberately left out) when that run ended, so only a live run's files count here.
    const bool runActive = wasRecording || m_audio->isRecording() || m_audio->isStarting();
    QPointer<MeetingSessionController> self(this);
    QStringList files = co_await m_audio->stop();
    if (!self)
        co_return;
    // Files the recorder reports from an earlier run are dropped, so they are neither booked nor
    // transcribed again.
    if (!runActive)
        files.clear();
    bookRecordingFiles(files);
    m_isRecording = false;
    m_isStopping = false;
    // The status changes only when a run actually ended.
    if (wasRecording || !files.isEmpty()) {
        MeetingSession stopped = m_session;
        stopped.status = QLatin1String(interrupted ? MeetingSession::statusInterrupted : MeetingSession::statusRecorded);
        assignSession(std::move(stopped));
        m_statusMessage = interrupted ? QString::fromUtf8("Recording interrupted; captured audio is saved") : QString::fromUtf8("Recording saved");
    }
    emit changed();
    // After a run the transcription goes on from here, so the run's state is on disk first; with
    // no run there is nothing more to do, and the window goes on while the write runs.
    const bool saved = runActive ? save() : co_await saveAndAwaitWrite();
    if (!saved || !self)
        co_return;

    // Only this run's files are transcribed here; earlier untranscribed tracks wait for a later
    // pass.
    if (!files.isEmpty()) {
        co_await transcribeSavedRecordings(files);
        if (!self)
            co_return;
    }
    // Set after transcription, because a transcribed file marks the meeting completed; an
    // interrupted run has to end as interrupted.
    if (interrupted) {
        MeetingSession marked = m_session;
        marked.status = QLatin1String(MeetingSession::statusInterrupted);
        assignSession(std::move(marked));
        m_errorMessage = microphoneStoppedText;
        emit changed();
        save();
    }
}

void MeetingSessionController::handleApplicationWillTerminate()
{
    // The program waits for its background work before it ends: a document's reading must not
    // hold it up.
    m_documentImportStop->store(true);
    // With no live run, or with a stop already under way, only pending writes are flushed.
    if (!m_isRecording || m_isStopping) {
        // Whatever was handed to the writer reaches the disk before the process ends.
        m_library.waitForWrites(m_session.id);
        return;
    }
    // The event loop is ending: the run is closed, booked and saved now, and transcribed by a later
    // pass over the meeting's saved audio.
    m_audio->handleApplicationWillTerminate();
    ++m_timerRun;
    const QStringList files = m_audio->recordingFiles();
    // The run's length is the longest of the recorder's elapsed time and each track's own length,
    // so no captured audio falls outside the meeting.
    double runSeconds = m_audio->elapsedSeconds();
    for (const QString& name : files) {
        if (const std::optional<QString> path = MeetingSavedRecordings::recordingPath(meetingFolder(), name)) {
            if (const std::optional<double> seconds = meetingtrack::durationSeconds(*path))
                runSeconds = std::max(runSeconds, *seconds);
        }
    }
    MeetingSession booked = m_session;
    booked.durationSeconds = std::max(booked.durationSeconds, m_recordingOffset + runSeconds);
    booked.recordingFiles = mergedNames(booked.recordingFiles, files);
    booked.status = QLatin1String(MeetingSession::statusRecorded);
    m_isRecording = false;
    assignSession(std::move(booked));
    m_statusMessage = QString::fromUtf8("Recording saved");
    qCInfo(lcMeeting) << "Quitting during a recording: the run is booked and the meeting saved";
    save();
}

QCoro::Task<> MeetingSessionController::transcribeSavedRecordings(QStringList names)
{
    // Refused during a recording or while another pass runs.
    if (m_isRecording || m_isTranscribing)
        co_return;
    // A warning left by an earlier pass is cleared before trying again.
    if (m_errorMessage && m_errorMessage->startsWith(pipelineWarningPrefix))
        m_errorMessage.reset();
    m_isTranscribing = true;
    // A meeting that is closing books its last run without transcribing it.
    const MeetingIntelligence::Cancellation cancelled = std::make_shared<std::atomic<bool>>(m_isClosing);
    m_pipelineCancellation = cancelled;
    emit changed();

    QPointer<MeetingSessionController> self(this);
    const QString folder = meetingFolder();
    std::optional<double> end;
    try {
        // If the saved audio's end cannot be determined, no file is processed; the warning uses
        // the prefix so the next pass clears it.
        end = MeetingSavedRecordings::savedMeetingAudioEnd(folder, m_session.recordingFiles, m_session.durationSeconds);
    } catch (...) {
        m_errorMessage = QString::fromUtf8("Original recording is saved. Its timing needs attention: ") + meetingErrorText(std::current_exception());
        save();
    }
    if (end) {
        MeetingSession timed = m_session;
        timed.durationSeconds = *end;
        assignSession(std::move(timed));
        for (const QString& name : names) {
            // Checked before each file, so a cancel leaves the remaining files untranscribed and
            // the retry text shown.
            if (cancelled->load()) {
                m_statusMessage = retryTranscriptionText;
                break;
            }
            const bool goOn = co_await transcribeRecordingSteps(folder, name, cancelled);
            if (!self)
                co_return;
            // False means cancelled or unable to save; the pass stops.
            if (!goOn)
                break;
        }
    }
    // Cleared only if no newer pass has replaced the flag.
    if (m_pipelineCancellation == cancelled)
        m_pipelineCancellation.reset();
    m_isTranscribing = false;
    emit changed();
    refreshFacilitatorGuidance(false);
    scheduleAutomaticDiscussionPlan();
}

// Three steps for one track, each skipped if already done: transcribe it, rewrite the transcript
// file, and hand it to History. It returns false to stop the whole pass when cancelled or when a
// save fails. It returns true to go on, including after a failure it has reported for this track.
QCoro::Task<bool> MeetingSessionController::transcribeRecordingSteps(QString folder, QString name, MeetingIntelligence::Cancellation cancelled)
{
    QPointer<MeetingSessionController> self(this);
    std::exception_ptr failure;
    const std::optional<QString> path = MeetingSavedRecordings::recordingPath(folder, name);
    if (!path)
        failure = std::make_exception_ptr(MeetingAudioError(QString::fromUtf8("The saved audio filename is invalid.")));

    // Tracks already transcribed are skipped, so a retry resumes at the History step.
    if (!failure && !m_session.transcribedRecordingFiles.value_or(QList<QString>()).contains(name)) {
        m_statusMessage = QString::fromUtf8("Transcribing the saved recording locally…");
        emit changed();
        QList<MeetingTranscriptSegment> segments;
        try {
            if (!m_settings.transcribeRecording)
                throw MeetingAudioError(QString::fromUtf8("On-device transcription is not available."));
            segments = co_await m_settings.transcribeRecording(folder, QStringList(name), cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        // Stopped before its end: the recording stays untranscribed, and the pass ends without a
        // warning. (A transcript that came in time is kept.)
        if (failure && cancelled->load()) {
            m_statusMessage = retryTranscriptionText;
            emit changed();
            co_return false;
        }
        if (!failure) {
            MeetingSession transcribed = m_session;
            transcribed.transcript.append(segments);
            // A stable sort keeps the existing order for equal starts, so segments that begin
            // together stay as they came.
            std::stable_sort(transcribed.transcript.begin(), transcribed.transcript.end(),
                             [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) { return left.startTime < right.startTime; });
            QList<QUuid> ids;
            for (const MeetingTranscriptSegment& segment : segments)
                ids.append(segment.id);
            // Ids are stored under this track's name, so the History text and a later rebuild know
            // which segments came from it.
            QMap<QString, QList<QUuid>> idMap = transcribed.recordingTranscriptIDs.value_or(QMap<QString, QList<QUuid>>());
            idMap.insert(name, ids);
            transcribed.recordingTranscriptIDs = idMap;
            QList<QString> done = transcribed.transcribedRecordingFiles.value_or(QList<QString>());
            done.append(name);
            transcribed.transcribedRecordingFiles = done;
            assignSession(std::move(transcribed));
            if (!save())
                co_return false;
        }
    }

    if (!failure) {
        try {
            // The transcript file is rebuilt from the whole session transcript each time.
            writeTranscriptFile();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // A track already in History only marks the meeting completed.
    if (!failure && m_session.historySavedRecordingFiles.value_or(QList<QString>()).contains(name)) {
        MeetingSession completed = m_session;
        completed.status = QLatin1String(MeetingSession::statusCompleted);
        assignSession(std::move(completed));
        if (!save())
            co_return false;
        m_statusMessage = savedToHistoryText;
        emit changed();
        co_return true;
    }

    std::optional<double> duration;
    if (!failure) {
        // History needs the track's length, read from the file itself.
        duration = meetingtrack::durationSeconds(*path);
        if (!duration)
            failure = std::make_exception_ptr(MeetingAudioError(QString::fromUtf8("The saved recording could not be opened to read its length.")));
    }

    if (!failure) {
        // The History text joins this track's segments in transcript order, separated by spaces.
        const QList<QUuid> ids = m_session.recordingTranscriptIDs.value_or(QMap<QString, QList<QUuid>>()).value(name);
        QStringList texts;
        for (const MeetingTranscriptSegment& segment : m_session.transcript) {
            if (ids.contains(segment.id))
                texts.append(segment.text);
        }
        const QString text = texts.join(QLatin1Char(' '));
        QMap<QString, QUuid> historyIDs = m_session.recordingHistoryIDs.value_or(QMap<QString, QUuid>());
        // An existing id is reused, and a new one is saved before the call, so a retry files under
        // the same History entry.
        const QUuid historyID = historyIDs.value(name, QUuid::createUuid());
        historyIDs.insert(name, historyID);
        MeetingSession withID = m_session;
        withID.recordingHistoryIDs = historyIDs;
        assignSession(std::move(withID));
        if (!save())
            co_return false;

        bool audioKept = false;
        try {
            if (!m_settings.saveHistoryRecording)
                throw MeetingAudioError(QString::fromUtf8("The History is not available."));
            // The boolean returned is whether History kept the audio as well as the text; false
            // shows the notice about audio retention below.
            audioKept = co_await m_settings.saveHistoryRecording(historyID, text, *path, *duration, m_session.title);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (!failure) {
            MeetingSession saved = m_session;
            QList<QString> inHistory = saved.historySavedRecordingFiles.value_or(QList<QString>());
            inHistory.append(name);
            saved.historySavedRecordingFiles = inHistory;
            saved.status = QLatin1String(MeetingSession::statusCompleted);
            if (!audioKept)
                m_errorMessage = QString::fromUtf8("The transcript is in History. Audio retention is off in Preferences; the meeting's original audio is still available in Files.");
            assignSession(std::move(saved));
            if (!save())
                co_return false;
            m_statusMessage = savedToHistoryText;
            emit changed();
            co_return true;
        }
    }

    // Every failure of the steps above ends here with failure set. The track's audio stays in
    // Files, and true lets the pass go on with the next track.
    m_errorMessage = QString::fromUtf8("Original recording is saved. Transcription or History needs attention: ") + meetingErrorText(failure);
    m_statusMessage = retryTranscriptionText;
    logRecordingNeedsAttention(*m_errorMessage);
    emit changed();
    save();
    co_return true;
}

void MeetingSessionController::writeTranscriptFile()
{
    // The title, the company, a blank line, then the plain transcript.
    const QString text = m_session.title + QLatin1Char('\n') + m_session.company + QString::fromUtf8("\n\n") + m_session.plainTranscript();
    meetingfiles::writeAtomically(QDir(meetingFolder()).filePath(transcriptFileName), text.toUtf8());
}

// ---- Background documents

QCoro::Task<> MeetingSessionController::importDocuments(QStringList filePaths)
{
    // Refused while busy; nothing is imported.
    if (m_isBusy) {
        m_errorMessage = QStringLiteral("Wait for the current action to finish, then add your documents again.");
        emit changed();
        co_return;
    }
    setBusy(true);
    QPointer<MeetingSessionController> self(this);
    const QString folder = meetingFolder();
    QStringList failures;
    for (const QString& path : filePaths) {
        std::optional<MeetingDocument> document;
        std::exception_ptr failure;
        try {
            // Each file is read in the background with the shared stop flag. A failure is
            // collected and the next file is tried; each success is added and saved on its own.
            QCoro::Task<MeetingDocument> reading = meetingdocuments::importFileInBackground(path, folder, m_documentImportStop);
            document = co_await reading;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            failures.append(meetingErrorText(failure));
            continue;
        }
        MeetingSession withDocument = m_session;
        withDocument.documents.append(*document);
        assignSession(std::move(withDocument));
        save();
    }
    if (!failures.isEmpty())
        m_errorMessage = failures.join(QLatin1Char('\n'));
    // The count covers all the meeting's documents, not just those added now.
    m_statusMessage = QString::number(m_session.documents.size()) + QStringLiteral(" document(s) ready for this meeting");
    setBusy(false);
}

std::optional<QString> MeetingSessionController::storedDocumentPath(const QString& folder, const QString& storedFileName)
{
    // Uses the same name check as recordings, which gives no path for a name that leads outside
    // the meeting folder.
    return MeetingSavedRecordings::recordingPath(folder, storedFileName);
}

namespace {

void logRefusedDocumentName(const QString& name)
{
    qCWarning(lcMeeting) << "A removed document names its copy" << name << "outside the meeting folder; no file was deleted";
}

void logIndexNotDeleted(const QString& path, const QString& reason)
{
    qCInfo(lcMeeting) << "The page index" << path << "of a removed document was not deleted:" << reason;
}

} // namespace

void MeetingSessionController::removeDocument(const QUuid& documentID)
{
    const auto found = std::find_if(m_session.documents.cbegin(), m_session.documents.cend(),
                                    [&](const MeetingDocument& document) { return document.id == documentID; });
    if (found == m_session.documents.cend())
        return;
    const MeetingDocument removed = *found;

    MeetingSession withoutDocument = m_session;
    withoutDocument.documents.removeIf([&](const MeetingDocument& document) { return document.id == documentID; });
    assignSession(std::move(withoutDocument));
    // References to the document are removed from each point, one publish for each point.
    for (qsizetype index = 0; index < m_session.topics.size(); ++index) {
        MeetingSession uncited = m_session;
        uncited.topics[index].references.removeIf([&](const MeetingReference& reference) { return reference.documentID == documentID; });
        assignSession(std::move(uncited));
    }
    if (!save())
        return; // the meeting on disk still lists the document, so its files stay
    // Files are deleted only when the saved meeting no longer lists the document.
    if (!m_lastSaved
        || std::any_of(m_lastSaved->documents.cbegin(), m_lastSaved->documents.cend(),
                       [&](const MeetingDocument& document) { return document.id == documentID; }))
        return;

    const QString folder = meetingFolder();
    const std::optional<QString> copy = storedDocumentPath(folder, removed.storedFileName);
    if (!copy) {
        logRefusedDocumentName(removed.storedFileName);
        return;
    }
    QFile copyFile(*copy);
    if (!copyFile.remove()) {
        m_errorMessage = QStringLiteral("The document was removed from the meeting, but its local copy could not be deleted: ") + copyFile.errorString();
        emit changed();
    }
    QFile index(QDir(folder).filePath(MeetingLibrary::indexFileName(documentID)));
    // A page index that cannot be deleted is only logged; the user sees an error only for the
    // document copy.
    if (!index.remove())
        logIndexNotDeleted(index.fileName(), index.errorString());
}

// ---- The current discussion point and coverage

void MeetingSessionController::selectTopic(const QUuid& topicID, bool announce)
{
    const auto found = std::find_if(m_session.topics.cbegin(), m_session.topics.cend(), [&](const MeetingTopic& topic) { return topic.id == topicID; });
    if (found == m_session.topics.cend())
        return;
    const MeetingTopic topic = *found;
    // The log entry and the "Continue with" guidance appear only when the point actually changes.
    if (m_session.currentTopicID != topicID) {
        logActivity(QStringLiteral("You selected: ") + topic.title, QStringLiteral("Moving to a question does not mark it covered."));
        MeetingSession guided = m_session;
        guided.guidance = QStringLiteral("Continue with: ") + topic.question;
        assignSession(std::move(guided));
    }
    MeetingSession current = m_session;
    current.currentTopicID = topicID;
    assignSession(std::move(current));
    // Selecting a pending point puts it in progress; covered and in-progress points keep their
    // status.
    if (topic.status == MeetingTopicStatus::pending) {
        MeetingSession started = m_session;
        for (MeetingTopic& candidate : started.topics) {
            if (candidate.id == topicID) {
                candidate.status = MeetingTopicStatus::inProgress;
                break;
            }
        }
        assignSession(std::move(started));
    }
    if (announce)
        saveInBackground();
}

void MeetingSessionController::showPreviousTopic()
{
    const QList<MeetingTopic>& topics = m_session.topics;
    if (topics.isEmpty())
        return;
    const auto current = std::find_if(topics.cbegin(), topics.cend(),
                                      [&](const MeetingTopic& topic) { return m_session.currentTopicID && topic.id == *m_session.currentTopicID; });
    // With no current point the first is chosen; from the first point it stays at index 0.
    const qsizetype index = current == topics.cend() ? 0 : std::max<qsizetype>(current - topics.cbegin() - 1, 0);
    selectTopic(topics[index].id, true);
}

void MeetingSessionController::showNextTopic()
{
    const QList<MeetingTopic>& topics = m_session.topics;
    if (topics.isEmpty())
        return;
    const auto current = std::find_if(topics.cbegin(), topics.cend(),
                                      [&](const MeetingTopic& topic) { return m_session.currentTopicID && topic.id == *m_session.currentTopicID; });
    // Clamped to the last point, so Next on the last point stays there.
    const qsizetype index = current == topics.cend() ? 0 : std::min<qsizetype>(current - topics.cbegin() + 1, topics.size() - 1);
    selectTopic(topics[index].id, true);
}

void MeetingSessionController::setTopic(const QUuid& topicID, bool covered)
{
    MeetingSession changed = m_session;
    const auto found = std::find_if(changed.topics.begin(), changed.topics.end(), [&](const MeetingTopic& topic) { return topic.id == topicID; });
    if (found == changed.topics.end())
        return;
    // Reopening always sets pending, even for a point that was in progress.
    found->status = covered ? MeetingTopicStatus::covered : MeetingTopicStatus::pending;
    const QString title = found->title;
    assignSession(std::move(changed));
    logActivity((covered ? QStringLiteral("You marked covered: ") : QStringLiteral("You reopened: ")) + title,
                QStringLiteral("Manual coverage change by the facilitator."));
    saveInBackground();
}

// ---- Private guidance for the current point

QString MeetingSessionController::currentFacilitatorFingerprint() const
{
    // Cached until sessionDidChange resets it after a context change.
    if (!m_facilitatorContextFingerprint)
        m_facilitatorContextFingerprint = m_fingerprinter.fingerprint(m_session);
    return *m_facilitatorContextFingerprint;
}

std::optional<QString> MeetingSessionController::currentStoredGuidance() const
{
    // Only guidance saved with a fingerprint can be current: a point without any needs no
    // fingerprint of the meeting, which for a long transcript takes a while the first time.
    const std::optional<MeetingTopic> topic = m_session.currentTopic();
    if (!topic || !topic->facilitatorGuidanceFingerprint || !topic->facilitatorGuidance || topic->facilitatorGuidance->trimmed().isEmpty())
        return std::nullopt;
    return MeetingFacilitatorGuidance::storedGuidance(m_session, currentFacilitatorFingerprint());
}

QString MeetingSessionController::facilitatorGuidanceText() const
{
    // Guidance that matches the current fingerprint comes first. When the cloud is on, older AI
    // text for the point comes next, and the local outline is used last.
    if (const std::optional<QString> stored = currentStoredGuidance())
        return *stored;
    const std::optional<MeetingTopic> topic = m_session.currentTopic();
    if (m_session.cloudGuidanceEnabled && topic && topic->facilitatorGuidance && !topic->facilitatorGuidance->trimmed().isEmpty())
        return *topic->facilitatorGuidance;
    return MeetingFacilitatorGuidance::localGuidance(m_session);
}

void MeetingSessionController::setFacilitatorGuidanceStatus(const QString& status)
{
    m_facilitatorGuidanceStatus = status;
    emit changed();
}

void MeetingSessionController::cancelFacilitatorGuidanceRequest()
{
    // A new request id makes any running or debounced request treat itself as replaced.
    m_facilitatorRequestID = QUuid::createUuid();
    if (m_facilitatorCancellation)
        m_facilitatorCancellation->store(true);
    m_facilitatorCancellation.reset();
    m_facilitatorRequestedFingerprint.reset();
    m_isPreparingFacilitatorGuidance = false;
}

void MeetingSessionController::finishFacilitatorGuidanceRequest(const QUuid& requestID)
{
    if (m_facilitatorRequestID != requestID)
        return;
    m_isPreparingFacilitatorGuidance = false;
    m_facilitatorCancellation.reset();
    m_facilitatorRequestedFingerprint.reset();
    emit changed();
}

void MeetingSessionController::refreshFacilitatorGuidance(bool force)
{
    const std::optional<MeetingTopic> topic = m_session.currentTopic();
    if (m_isClosing || !topic) {
        cancelFacilitatorGuidanceRequest();
        setFacilitatorGuidanceStatus(QStringLiteral("Add a discussion point to prepare its facilitator notes"));
        return;
    }
    // Checked in this order: no point, already prepared, AI off, recording work under way; each
    // stops a pending request and shows its status.
    if (!force && currentStoredGuidance()) {
        cancelFacilitatorGuidanceRequest();
        setFacilitatorGuidanceStatus(QStringLiteral("Prepared for this discussion point"));
        return;
    }
    if (!m_settings.automaticAssistanceEnabled || !m_session.cloudGuidanceEnabled) {
        cancelFacilitatorGuidanceRequest();
        setFacilitatorGuidanceStatus(QStringLiteral("Preparation outline · enable AI in Setup for tailored notes"));
        return;
    }
    if (m_isStarting || m_isStopping || m_isTranscribing) {
        cancelFacilitatorGuidanceRequest();
        setFacilitatorGuidanceStatus(QStringLiteral("Notes will refresh after the recording is saved and transcribed"));
        return;
    }
    const QString fingerprint = currentFacilitatorFingerprint();
    // A fingerprint that already failed or is already being requested is not sent again unless
    // forced, so a failure does not retry in a loop.
    if (!force && (m_facilitatorFailedFingerprint == fingerprint || m_facilitatorRequestedFingerprint == fingerprint))
        return;

    cancelFacilitatorGuidanceRequest();
    const QUuid requestID = QUuid::createUuid();
    m_facilitatorRequestID = requestID;
    m_facilitatorRequestedFingerprint = fingerprint;
    m_isPreparingFacilitatorGuidance = true;
    const auto cancellation = std::make_shared<std::atomic<bool>>(false);
    m_facilitatorCancellation = cancellation;
    setFacilitatorGuidanceStatus(topic->facilitatorGuidance ? QStringLiteral("Updating the previous brief for your latest topic, files and transcript…")
                                                            : QStringLiteral("Preparing detailed prompts from your files and saved transcript…"));
    // The debounce: a newer refresh in the meantime replaces the request id, and this one ends
    // without sending anything.
    const QUuid topicID = topic->id;
    m_scheduler.callAfter(m_settings.facilitatorDebounceMs, this, [this, requestID, fingerprint, topicID, cancellation] {
        static_cast<void>(runFacilitatorGuidanceRequest(requestID, fingerprint, topicID, cancellation));
    });
}

void MeetingSessionController::failFacilitatorGuidanceRequest(const QUuid& requestID, const QString& fingerprint, const QString& reason)
{
    if (m_facilitatorRequestID != requestID)
        return;
    // The failed fingerprint blocks automatic retries until the context changes or Refresh forces
    // one.
    m_facilitatorFailedFingerprint = fingerprint;
    const std::optional<MeetingTopic> topic = m_session.currentTopic();
    // What is shown instead, then why: the same error text chat, plan and final document show.
    setFacilitatorGuidanceStatus((topic && topic->facilitatorGuidance
                                      ? QStringLiteral("AI refresh unavailable · previous brief shown; use Refresh to retry")
                                      : QStringLiteral("AI notes unavailable · preparation outline shown; use Refresh to retry"))
                                 + QLatin1Char('\n') + reason);
}

QCoro::Task<> MeetingSessionController::runFacilitatorGuidanceRequest(QUuid requestID, QString fingerprint, QUuid topicID,
                                                                      MeetingIntelligence::Cancellation cancellation)
{
    QPointer<MeetingSessionController> self(this);
    // Current means the same request id and an unchanged context fingerprint; it is checked both
    // before sending and after the answer.
    auto stillCurrent = [&] { return m_facilitatorRequestID == requestID && currentFacilitatorFingerprint() == fingerprint; };
    std::exception_ptr failure;
    try {
        if (cancellation->load() || m_isClosing)
            throw MeetingRequestCancelled();
        if (!m_session.cloudGuidanceEnabled)
            throw MeetingIntelligenceError::cloudDisabled();
        // A recording start, stop or transcription that began during the debounce drops the
        // request without an error; the notes are refreshed after that work.
        if (!stillCurrent() || m_isStarting || m_isStopping || m_isTranscribing) {
            finishFacilitatorGuidanceRequest(requestID);
            co_return;
        }
        if (!m_settings.prepareFacilitatorGuidance)
            throw MeetingIntelligenceError::cloudDisabled();
        QCoro::Task<QString> preparing = m_settings.prepareFacilitatorGuidance(m_session, cancellation);
        const QString reply = co_await preparing;
        if (!self)
            co_return;
        if (cancellation->load() || m_isClosing)
            throw MeetingRequestCancelled();
        if (!m_session.cloudGuidanceEnabled)
            throw MeetingIntelligenceError::cloudDisabled();
        const std::optional<MeetingTopic> current = m_session.currentTopic();
        const bool pointStillThere = std::any_of(m_session.topics.cbegin(), m_session.topics.cend(),
                                                 [&](const MeetingTopic& topic) { return topic.id == topicID; });
        // The answer is stored only if the point it was made for is still current and still
        // exists.
        if (!stillCurrent() || !current || current->id != topicID || !pointStillThere) {
            finishFacilitatorGuidanceRequest(requestID);
            co_return;
        }
        // The reply is cut to 12000 graphemes; an empty reply counts as an invalid response.
        const QString text = GraphemeText::prefix(reply.trimmed(), 12000);
        if (text.isEmpty())
            throw MeetingIntelligenceError::invalidResponse();

        // Three changes, each published on its own, all to the point the request was made for.
        auto storeInPoint = [&](const std::function<void(MeetingTopic&)>& write) {
            MeetingSession stored = m_session;
            for (MeetingTopic& topic : stored.topics) {
                if (topic.id == topicID) {
                    write(topic);
                    break;
                }
            }
            assignSession(std::move(stored));
        };
        storeInPoint([&](MeetingTopic& topic) { topic.facilitatorGuidance = text; });
        storeInPoint([&](MeetingTopic& topic) { topic.facilitatorGuidanceFingerprint = fingerprint; });
        storeInPoint([&](MeetingTopic& topic) { topic.facilitatorGuidanceUpdatedAt = now(); });
        m_facilitatorFailedFingerprint.reset();
        setFacilitatorGuidanceStatus(QStringLiteral("Prepared from your files, notes and completed recordings"));
        save();
    } catch (const MeetingRequestCancelled&) {
        // Cancelled or superseded: nothing changes.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure shows its status only while this request is current; the finish that follows
    // likewise does nothing for a replaced request.
    if (failure)
        failFacilitatorGuidanceRequest(requestID, fingerprint, meetingErrorText(failure));
    finishFacilitatorGuidanceRequest(requestID);
}

#include "moc_MeetingSessionController.cpp"
