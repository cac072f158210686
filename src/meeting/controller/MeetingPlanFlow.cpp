// The controller's discussion plan: the automatic first preparation once a new meeting has a
// brief, the facilitator's "Prepare discussion points", the merge that only adds points, the
// reset, and a point typed by hand.
#include "meeting/controller/MeetingSessionController.h"

#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingRunSheetMerge.h"
#include "meeting/model/GraphemeText.h"
#include "platform/Scheduler.h"

#include <QPointer>

// Used to hold back both the automatic plan and a manual request. Closing and a running
// facilitator request are not counted here.
bool MeetingSessionController::isAnyWorkRunning() const
{
    return m_isBusy || m_isPreparingDiscussionPlan || m_isRecording || m_isStarting || m_isStopping || m_isTranscribing;
}

// Needs the cloud to be on. It then either passes the merge's own test for a first plan, or the
// brief has changed since the last plan and has an objective that is not blank.
bool MeetingSessionController::shouldPrepareDiscussionPlanAutomatically() const
{
    if (!m_session.cloudGuidanceEnabled)
        return false;
    if (MeetingRunSheetMerge::isReadyForInitialPlan(m_session))
        return true;
    // sessionDidChange sets m_discussionBriefNeedsPreparation when the objective or the documents
    // change; a successful plan or a reset clears it.
    return m_discussionBriefNeedsPreparation && !m_session.objective.trimmed().isEmpty();
}

void MeetingSessionController::cancelInitialPlanAttempt()
{
    // Zero matches no scheduled attempt, because attempts are numbered from 1, so a pending
    // delayed run finds itself stale and returns.
    m_initialPlanAttempt = 0;
}

void MeetingSessionController::scheduleAutomaticDiscussionPlan()
{
    // Any earlier schedule is dropped first, so only the newest can run.
    cancelInitialPlanAttempt();
    if (!m_settings.automaticAssistanceEnabled || m_isClosing || isAnyWorkRunning() || !shouldPrepareDiscussionPlanAutomatically())
        return;
    // A brief that was already tried, whether with success or failure, is not tried again
    // automatically; only a different fingerprint starts a new attempt.
    const QString key = m_briefFingerprinter.fingerprint(m_session);
    if (m_lastInitialPlanAttemptKey == key)
        return;
    // The counter only grows, so an attempt number is never reused and a stale callback can never
    // match.
    const quint64 attempt = ++m_initialPlanAttempts;
    m_initialPlanAttempt = attempt;
    // The scheduler runs nothing for a controller that is gone.
    m_scheduler.callAfter(initialPlanDelayMs, this,
                          [this, attempt, snapshot = m_session, key] { runInitialPlanAttempt(attempt, snapshot, key); });
}

// Runs after the delay and goes ahead only if it is still the newest attempt, nothing else is
// running, and the preparation context still matches the snapshot taken when it was scheduled.
void MeetingSessionController::runInitialPlanAttempt(quint64 attempt, MeetingSession snapshot, QString key)
{
    if (m_initialPlanAttempt != attempt || m_isClosing)
        return;
    if (isAnyWorkRunning() || !shouldPrepareDiscussionPlanAutomatically()
        || !MeetingRunSheetMerge::hasSamePreparationContext(snapshot, m_session))
        return;
    m_initialPlanAttempt = 0;
    // Stored before the request: a failed attempt is not repeated for the same brief.
    m_lastInitialPlanAttemptKey = key;
    // The returned task is not awaited here.
    static_cast<void>(prepareDiscussionPoints(true));
}

QCoro::Task<> MeetingSessionController::prepareDiscussionPoints(bool automatic)
{
    // Silent while other work runs; the automatic schedule tries again when that work ends.
    if (isAnyWorkRunning())
        co_return;
    // A close is reported with the cancellation text, and otherwise the cloud-disabled text is
    // shown.
    if (m_isClosing || !m_session.cloudGuidanceEnabled) {
        m_errorMessage = m_isClosing ? meetingErrorText(std::make_exception_ptr(MeetingRequestCancelled()))
                                     : MeetingIntelligenceError::cloudDisabled().localizedDescription();
        emit changed();
        co_return;
    }
    cancelInitialPlanAttempt();
    const MeetingSession snapshot = m_session;
    // cancelDiscussionPlanPreparation replaces this id, which is how the answer to an older
    // request is recognised and ignored.
    const QUuid requestID = QUuid::createUuid();
    m_discussionPlanRequestID = requestID;
    m_isPreparingDiscussionPlan = true;
    m_statusMessage = snapshot.topics.isEmpty() ? QStringLiteral("Preparing discussion points from your brief and documents\u2026")
                                                : QStringLiteral("Looking for useful additional discussion points\u2026");
    const QUuid operationID = beginAIOperation(QStringLiteral("Preparing discussion suggestions"),
                                               QStringLiteral("Existing discussion points, edits, coverage and notes stay unchanged."));
    m_discussionPlanOperationID = operationID;
    const auto cancellation = std::make_shared<std::atomic<bool>>(false);
    m_discussionPlanCancellation = cancellation;
    emit changed();
    co_await runDiscussionPlanRequest(snapshot, requestID, operationID, automatic, cancellation);
}

QCoro::Task<> MeetingSessionController::runDiscussionPlanRequest(MeetingSession snapshot, QUuid requestID, QUuid operationID, bool automatic,
                                                                 MeetingIntelligence::Cancellation cancelled)
{
    QPointer<MeetingSessionController> self(this);
    std::exception_ptr failure;
    try {
        // A missing preparer is reported as the cloud being off.
        if (!m_settings.prepareDiscussionPlan)
            throw MeetingIntelligenceError::cloudDisabled();
        QCoro::Task<MeetingAIRunSheet> preparing = m_settings.prepareDiscussionPlan(snapshot, cancelled);
        const MeetingAIRunSheet runSheet = co_await preparing;
        if (!self)
            co_return;
        // Cancellation is checked first, so a cancelled request ends silently even when it has
        // also been replaced.
        if (cancelled->load())
            throw MeetingRequestCancelled();
        // Replaced by a newer request. finishDiscussionPlanRequest does nothing for an id that is
        // not current, so the newer request's state is left as it is.
        if (m_discussionPlanRequestID != requestID) {
            finishDiscussionPlanRequest(requestID, operationID);
            co_return;
        }
        if (m_isClosing)
            throw MeetingRequestCancelled();
        if (!m_session.cloudGuidanceEnabled)
            throw MeetingIntelligenceError::cloudDisabled();
        // The brief, files or transcript changed while the request ran. The answer is dropped, the
        // existing points stay, and the facilitator is asked to prepare again.
        if (!MeetingRunSheetMerge::hasSamePreparationContext(snapshot, m_session)) {
            m_statusMessage = QStringLiteral(
                "The brief, files or transcript changed. Existing discussion points are preserved; prepare again for the latest context.");
            emit changed();
            finishDiscussionPlanRequest(requestID, operationID);
            co_return;
        }

        const QList<MeetingTopic> prepared = MeetingIntelligence::topics(runSheet.topics, m_session.documents);
        // An empty answer is an error only when there were no points before; with existing points
        // it simply adds none.
        if (prepared.isEmpty() && snapshot.topics.isEmpty())
            throw MeetingIntelligenceError::emptyRunSheet();
        MeetingSession merged = m_session;
        // The merge only adds points to the copy and returns how many it added; existing points,
        // edits and coverage stay.
        const int added = MeetingRunSheetMerge::merge(prepared, snapshot, merged);
        assignSession(std::move(merged));
        if (m_session.topics.isEmpty())
            throw MeetingIntelligenceError::emptyRunSheet();
        // Cleared only after a usable plan, so a failure leaves the brief marked for preparation.
        m_discussionBriefNeedsPreparation = false;
        MeetingSession marked = m_session;
        marked.hasPreparedDiscussionPlan = true;
        assignSession(std::move(marked));

        const QString number = QString::number(added);
        // For example, 1 gives "1 discussion point added …" and 3 gives "3 discussion points added
        // …"; 0 reports the plan as unchanged.
        m_statusMessage = added > 0 ? number + QStringLiteral(" discussion point") + (added == 1 ? QString() : QStringLiteral("s"))
                                          + QStringLiteral(" added \u2014 existing edits and notes preserved")
                                    : QStringLiteral("No additional points needed \u2014 your discussion plan is unchanged");
        logActivity(QStringLiteral("Discussion plan prepared"),
                    added > 0 ? QStringLiteral("Added ") + number + QStringLiteral(" points without replacing your plan.")
                              : QStringLiteral("Your existing discussion points are unchanged."));
        save();
        refreshFacilitatorGuidance(false);
    } catch (const MeetingRequestCancelled&) {
        // Cancelled or superseded: nothing changes.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure is reported only while this is still the current request. An automatic attempt
    // sets no error message; it changes only the status and the log.
    if (failure && m_discussionPlanRequestID == requestID) {
        const QString text = meetingErrorText(failure);
        if (!automatic)
            m_errorMessage = text;
        m_statusMessage = QStringLiteral("Meeting saved; preparation needs attention");
        finishAIOperation(operationID, QStringLiteral("Question preparation needs attention"));
        logActivity(QStringLiteral("Question preparation failed"), text);
    }
    finishDiscussionPlanRequest(requestID, operationID);
}

// Only the current request may clear the preparing state. It then schedules the next automatic
// plan, which the fingerprint key keeps from repeating for the same brief.
void MeetingSessionController::finishDiscussionPlanRequest(const QUuid& requestID, const QUuid& operationID)
{
    if (m_discussionPlanRequestID != requestID)
        return;
    m_isPreparingDiscussionPlan = false;
    m_discussionPlanCancellation.reset();
    m_discussionPlanOperationID.reset();
    finishAIOperation(operationID, std::nullopt);
    scheduleAutomaticDiscussionPlan();
    refreshFacilitatorGuidance(false);
    emit changed();
}

// Stops every AI task that reads or writes the points before clearing them, so no late answer can
// refill the list.
void MeetingSessionController::resetDiscussionPoints()
{
    cancelInitialPlanAttempt();
    cancelDiscussionPlanPreparation();
    cancelFacilitatorGuidanceRequest();
    cancelChatTask();
    m_assistantPendingProposal.reset();
    // The brief flag is cleared and the plan is marked prepared, so the brief-change trigger stays
    // off until the objective or documents change again.
    m_discussionBriefNeedsPreparation = false;
    MeetingSession reset = m_session;
    reset.topics.clear();
    reset.currentTopicID.reset();
    reset.guidance.clear();
    reset.hasPreparedDiscussionPlan = true;
    assignSession(std::move(reset));
    m_statusMessage = QStringLiteral("Discussion points reset. Choose Prepare discussion points to create a new plan.");
    emit changed();
    save();
}

void MeetingSessionController::addTopic(const QString& title, const QString& question)
{
    const QString trimmedTitle = title.trimmed();
    // A title that is blank after trimming adds nothing.
    if (trimmedTitle.isEmpty())
        return;
    MeetingTopic topic;
    // The title is cut to 180 graphemes and the question to 1800.
    topic.title = GraphemeText::prefix(trimmedTitle, 180);
    topic.question = GraphemeText::prefix(question.trimmed(), 1800);

    // Marking the plan prepared, appending the point and choosing it as current are published one
    // by one, as in the other flows.
    MeetingSession changedSession = m_session;
    changedSession.hasPreparedDiscussionPlan = true;
    assignSession(std::move(changedSession));
    changedSession = m_session;
    changedSession.topics.append(topic);
    assignSession(std::move(changedSession));
    // The new point becomes current only when no point is current yet.
    if (!m_session.currentTopicID) {
        changedSession = m_session;
        changedSession.currentTopicID = topic.id;
        assignSession(std::move(changedSession));
    }
    save();
}
