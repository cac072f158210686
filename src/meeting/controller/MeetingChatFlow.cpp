// The controller's private chat: answers from the documents without the model, moves between
// points, the facilitator's yes to a proposed change, the model request and the one action its
// reply may carry, and the one-step undo of the assistant's last plan edit.
#include "meeting/controller/MeetingSessionController.h"

#include "meeting/intelligence/MeetingAssistantActions.h"
#include "meeting/intelligence/MeetingAssistantEdits.h"
#include "meeting/intelligence/MeetingCitations.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingLocalAnswer.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString userRole = QStringLiteral("user");
const QString assistantRole = QStringLiteral("assistant");

// Substring test, so a word also matches inside a longer word. The test is case-sensitive, and
// every caller lowers the text first.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text.contains(QLatin1String(word)); });
}

// The point the meeting's current id names; none when it names none.
std::optional<MeetingTopic> namedCurrentTopic(const MeetingSession& session)
{
    if (!session.currentTopicID)
        return std::nullopt;
    // Returns a copy, so later assignments of the session do not change the returned point.
    for (const MeetingTopic& topic : session.topics) {
        if (topic.id == *session.currentTopicID)
            return topic;
    }
    return std::nullopt;
}

bool isEditAction(const QString& action)
{
    // These are the three actions that change the discussion points. applyChatResponse sends any
    // of them to applyEdits, as it does a reply of any action that carries edits or an order.
    return action == QLatin1String("edit_topics") || action == QLatin1String("add_topic") || action == QLatin1String("revise_topic");
}

} // namespace

// ---- Intent tests

bool MeetingSessionController::isQuestionOrDeclinedRequest(const QString& text)
{
    // A negation followed within at most two words by a navigation or edit verb declines the
    // action. "please don't switch to it" and "without really changing it" both match this
    // anywhere in the text.
    static const QRegularExpression declined(
        QStringLiteral("\\b(?:do not|don't|dont|never|without)\\s+(?:\\w+\\s+){0,2}?(?:switch(?:ing)?|mov(?:e|ing)|open(?:ing)?|"
                       "select(?:ing)?|focus(?:ing)?|go(?:ing)?|show(?:ing)?|jump(?:ing)?|return(?:ing)?|chang(?:e|ing)|updat(?:e|ing)|"
                       "edit(?:ing)?|revis(?:e|ing)|rewrit(?:e|ing)|replac(?:e|ing)|prepar(?:e|ing)|steer(?:ing)?)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Leading politeness phrases, repeated any number of times, are removed before the question
    // test. "could you please explain it" then starts with "explain".
    static const QRegularExpression openers(QStringLiteral("^(?:(?:please|can you|could you|would you|will you|can we|could we)\\s+)+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // The question word must stand whole at the start: "what is next" passes, "whatever happens"
    // does not.
    static const QRegularExpression question(
        QStringLiteral("^(?:what|why|how|when|where|which|explain|describe|discuss|consider|help|tell me)(?:\\s|$)"),
        QRegularExpression::UseUnicodePropertiesOption);

    QString lowered = text.toLower();
    // The typographic apostrophe becomes a plain one, so "don’t" matches the declined pattern as
    // "don't" does.
    lowered.replace(QChar(0x2019), QLatin1Char('\''));
    lowered = lowered.trimmed();
    // A declined action counts wherever it appears, while question words count only at the start
    // once the openers are gone.
    if (declined.match(lowered).hasMatch())
        return true;
    // The pattern is anchored at the start, so only the leading openers are removed.
    lowered.remove(openers);
    return question.match(lowered).hasMatch();
}

bool MeetingSessionController::isGuidanceUpdateRequest(const QString& text)
{
    const QString lowered = text.toLower();
    // Questions and declined requests never count as requests to act, so "why change the guidance"
    // returns false.
    if (isQuestionOrDeclinedRequest(lowered))
        return false;
    // Both a change verb and a target word are required. "focus" and "steer" are in both lists, so
    // "steer us" alone passes.
    return containsAny(lowered, {"update", "change", "revise", "rewrite", "edit", "replace", "prepare", "focus", "steer"})
        && containsAny(lowered, {"guidance", "discussion notes", "facilitator", "follow-up", "follow up", "prompt", "focus", "steer"});
}

bool MeetingSessionController::isTopicSelectionRequest(const QString& text)
{
    const QString lowered = text.toLower();
    if (isQuestionOrDeclinedRequest(lowered))
        return false;
    // Any of these words anywhere in the text passes. Which point is meant is checked separately,
    // against the reply's topic id in applyChatResponse.
    return containsAny(lowered, {"switch", "go to", "go back", "move to", "jump", "return to", "select", "open", "show", "focus", "take me",
                                 "next", "previous"});
}

// ---- Sending a message

void MeetingSessionController::appendChatMessage(const QString& role, const QString& text)
{
    MeetingChatMessage message;
    message.role = role;
    message.text = text;
    message.createdAt = now();
    // The session is copied, extended and assigned whole. The message is not written to disk until
    // the caller calls save().
    MeetingSession withMessage = m_session;
    withMessage.chat.append(message);
    assignSession(std::move(withMessage));
}

QCoro::Task<> MeetingSessionController::sendChatMessage(QString message)
{
    const QString trimmed = message.trimmed();
    // A message sent while a chat request runs or while closing is dropped, not queued. Returning
    // here leaves a pending proposal in place.
    if (trimmed.isEmpty() || m_isChatBusy || m_isClosing)
        co_return;
    // A proposal waits for exactly one message, whatever it turns out to be.
    const std::optional<PendingProposal> proposal = std::exchange(m_assistantPendingProposal, std::nullopt);

    // Answers drawn from the meeting's own documents come first. They need no model and no cloud
    // setting, and the proposal taken above is dropped.
    if (const std::optional<QString> answer = localMeetingAnswer(trimmed, m_session)) {
        // The busy flag spans only the appends and the save, which run with no suspension point.
        m_isChatBusy = true;
        appendChatMessage(userRole, trimmed);
        appendChatMessage(assistantRole, *answer);
        save();
        m_isChatBusy = false;
        emit changed();
        co_return;
    }

    // A navigation phrase comes next. A target that is no longer among the points falls through to
    // the model request.
    if (const std::optional<QUuid> target = MeetingIntelligence::navigationTarget(trimmed, m_session)) {
        const auto found = std::find_if(m_session.topics.cbegin(), m_session.topics.cend(), [&](const MeetingTopic& topic) { return topic.id == *target; });
        if (found != m_session.topics.cend()) {
            // The point is copied before selectTopic assigns a new session, because the iterator
            // points into the session being replaced.
            const MeetingTopic topic = *found;
            m_isChatBusy = true;
            appendChatMessage(userRole, trimmed);
            selectTopic(topic.id, true);
            MeetingSession guided = m_session;
            guided.guidance = QStringLiteral("Continue with: ") + topic.question;
            assignSession(std::move(guided));
            appendChatMessage(assistantRole, QStringLiteral("Switched to \u201c") + topic.title + QStringLiteral("\u201d."));
            save();
            m_isChatBusy = false;
            emit changed();
            co_return;
        }
    }

    QString requestText = trimmed;
    if (proposal) {
        // Only a message that confirms the proposal is replaced by the proposal's confirmed
        // request. Any other message goes to the model as typed.
        if (const std::optional<QString> confirmation = MeetingAssistantActions::confirmedProposalRequest(trimmed, proposal->text)) {
            // The confirmation is refused when the edit context or the current point changed since
            // the proposal was made. The exchange is saved and no model call is made, and the
            // proposal is already consumed.
            if (!MeetingAssistantActions::hasSameEditContext(proposal->snapshot, m_session)
                || proposal->snapshot.currentTopicID != m_session.currentTopicID) {
                appendChatMessage(userRole, trimmed);
                appendChatMessage(assistantRole, QStringLiteral("The discussion changed since that proposal. Please ask for the changes again "
                                                                "against the current points; nothing has been changed."));
                save();
                co_return;
            }
            requestText = *confirmation;
        }
    }

    // With cloud guidance off, the message is not appended; only the error is shown. A pending
    // proposal has still been consumed.
    if (!m_session.cloudGuidanceEnabled) {
        m_errorMessage = MeetingIntelligenceError::cloudDisabled().localizedDescription();
        emit changed();
        co_return;
    }

    m_isChatBusy = true;
    appendChatMessage(userRole, trimmed);
    save();
    // The snapshot and guidance revision taken at send time let applyChatResponse judge the reply
    // against the session as it was asked.
    const MeetingSession snapshot = m_session;
    const int revision = m_guidanceRevision;
    const QUuid operationID = beginAIOperation(QStringLiteral("Answering your private chat"),
                                               QStringLiteral("Checking relevant meeting transcript and document context."));
    // Each request gets a fresh flag. cancelChatTask sets it, and finishChatRequest compares
    // pointers to know whether this request is still the current one.
    const auto cancellation = std::make_shared<std::atomic<bool>>(false);
    m_chatCancellation = cancellation;
    m_chatOperationID = operationID;
    emit changed();
    co_await runChatRequest(requestText, snapshot, revision, operationID, cancellation);
}

QCoro::Task<> MeetingSessionController::runChatRequest(QString text, MeetingSession snapshot, int revision, QUuid operationID,
                                                       MeetingIntelligence::Cancellation cancelled)
{
    // The QPointer turns null if the controller is destroyed during the await. After that, no
    // member is touched.
    QPointer<MeetingSessionController> self(this);
    std::exception_ptr failure;
    try {
        // A missing answer callback is reported like disabled cloud guidance.
        if (!m_settings.answerMeetingChat)
            throw MeetingIntelligenceError::cloudDisabled();
        QCoro::Task<MeetingChatResponse> answering = m_settings.answerMeetingChat(text, snapshot, cancelled);
        const MeetingChatResponse reply = co_await answering;
        if (!self)
            co_return;
        // Cancellation is checked only once the reply is in. A cancelled reply is discarded and
        // nothing is appended.
        if (cancelled->load() || m_isClosing)
            throw MeetingRequestCancelled();
        // Cloud guidance switched off while the request ran also discards the reply, with an
        // error.
        if (!m_session.cloudGuidanceEnabled)
            throw MeetingIntelligenceError::cloudDisabled();

        QString assistantText;
        try {
            // The last argument is true only when the guidance revision is still the one captured
            // at send time.
            assistantText = applyChatResponse(reply, text, snapshot, m_guidanceRevision == revision);
        } catch (...) {
            // A reply that cannot be applied becomes the assistant's message, not an error, so the
            // chat still records an answer and the operation ends normally.
            assistantText = QStringLiteral("I couldn\u2019t apply that change: ") + meetingErrorText(std::current_exception())
                + QStringLiteral(" Your latest discussion points and notes are unchanged.");
        }
        const QString action = reply.action.value_or(QString());
        // A plain answer with no edits or order that reads as an edit proposal is held for the
        // next message only. It is held only while the edit context still matches the snapshot it
        // was made against.
        if ((action.isEmpty() || action == QLatin1String("answer")) && (!reply.edits || reply.edits->isEmpty()) && !reply.order
            && MeetingAssistantActions::isEditProposal(assistantText) && MeetingAssistantActions::hasSameEditContext(snapshot, m_session))
            m_assistantPendingProposal = PendingProposal{assistantText, snapshot};
        appendChatMessage(assistantRole, assistantText);
        logActivity(QStringLiteral("AI assistant answered"), QStringLiteral("The reply is available in AI assistant."));
        save();
    } catch (const MeetingRequestCancelled&) {
        // Cancelled: only the end step below.
    } catch (...) {
        // Other failures are kept so the end step below runs for every outcome but the
        // controller's destruction.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The error is reported only while this request's operation is still the running AI operation.
    if (failure && m_aiOperationID == operationID) {
        const QString errorText = meetingErrorText(failure);
        m_errorMessage = errorText;
        finishAIOperation(operationID, QStringLiteral("Private chat needs attention"));
        logActivity(QStringLiteral("Private chat needs attention"), errorText);
    }
    finishChatRequest(cancelled, operationID);
}

void MeetingSessionController::finishChatRequest(const MeetingIntelligence::Cancellation& cancelled, const QUuid& operationID)
{
    // A request ended early by cancelChatTask() has had its end step already.
    if (m_chatCancellation != cancelled)
        return;
    // This clears the busy state and the cancellation pair together. The error path above has
    // already finished the operation with its own title.
    m_isChatBusy = false;
    m_chatCancellation.reset();
    m_chatOperationID.reset();
    finishAIOperation(operationID, std::nullopt);
    emit changed();
}

void MeetingSessionController::cancelChatTask()
{
    // Does nothing when no chat request is running.
    if (!m_chatCancellation)
        return;
    // A local copy keeps the flag alive, because finishChatRequest resets the member it would
    // otherwise be compared against.
    const MeetingIntelligence::Cancellation cancelled = m_chatCancellation;
    // The running request sees this only after its reply arrives. It then throws
    // MeetingRequestCancelled, and its finishChatRequest returns early because the member no
    // longer matches.
    cancelled->store(true);
    finishChatRequest(cancelled, m_chatOperationID.value_or(QUuid()));
}

// ---- A reply's action

QString MeetingSessionController::applyChatResponse(const MeetingChatResponse& reply, const QString& request, const MeetingSession& snapshot,
                                                    bool revisionMatches)
{
    // A reply with no action counts as a plain answer.
    const QString action = reply.action.value_or(QStringLiteral("answer"));
    // Edits take precedence over the action name. Any edit action, any non-empty edit list or any
    // order goes to applyEdits, even under "answer".
    if (isEditAction(action) || (reply.edits && !reply.edits->isEmpty()) || reply.order) {
        const MeetingSession before = m_session;
        // While set, invalidateAssistantUndoIfChanged returns at once, so assigning this edit
        // cannot clear the undo state.
        m_isApplyingAssistantChange = true;
        MeetingSession working = m_session;
        std::exception_ptr refused;
        MeetingAssistantActions::EditOutcome outcome;
        try {
            outcome = MeetingAssistantActions::applyEdits(reply, working, request, snapshot);
        } catch (...) {
            refused = std::current_exception();
        }
        // A refused edit leaves the working copy as it was.
        assignSession(std::move(working));
        // Undo is armed only when the edit changed something. Both sides are kept so
        // undoLastAssistantEdit can check that nobody changed the points since.
        if (!refused && outcome.changed) {
            m_assistantUndoBefore = before;
            m_assistantUndoAfter = m_session;
            m_canUndoAssistantEdit = true;
            refreshFacilitatorGuidance(false);
        }
        m_isApplyingAssistantChange = false;
        emit changed();
        // The refusal is rethrown only after the flag is cleared and the change signalled.
        // runChatRequest then turns it into the assistant's message.
        if (refused)
            std::rethrow_exception(refused);
        return outcome.summary;
    }
    // The model's own words name sources the meeting may not hold, and quote words nobody may
    // have said: each is checked before the text is shown or kept. A proposal to change the plan
    // quotes the wording it proposes, which is new by design, and is sent back as written once
    // confirmed: only its sources are checked.
    if (action == QLatin1String("answer") || action.isEmpty()) {
        const bool proposes = MeetingAssistantActions::isEditProposal(reply.answer);
        return MeetingCitations::checked(reply.answer, m_session,
                                         proposes ? MeetingCitations::Quotations::sourced : MeetingCitations::Quotations::every);
    }
    if (action == QLatin1String("update_guidance")) {
        // Guidance is stored only when all of these hold: the revision is unchanged since sending,
        // the user's own words ask for a guidance update, the guidance is not blank and a point is
        // current. Failing any of them throws.
        if (!revisionMatches)
            throw MeetingAssistantError(QStringLiteral("The discussion changed while I was preparing the guidance."));
        const std::optional<MeetingTopic> current = namedCurrentTopic(m_session);
        if (isGuidanceUpdateRequest(request) && reply.guidance && !reply.guidance->trimmed().isEmpty() && current) {
            // Stored without saving, because runChatRequest saves after appending the reply.
            storeAssistantGuidance(MeetingCitations::checkedGuidance(*reply.guidance, m_session), false);
            return QStringLiteral("Updated the private discussion guidance for \u201c") + current->title + QStringLiteral("\u201d.");
        }
        throw MeetingAssistantError(QStringLiteral("Please explicitly ask to update the private discussion guidance."));
    }
    if (action == QLatin1String("select_topic")) {
        if (!revisionMatches)
            throw MeetingAssistantError(QStringLiteral("The selected discussion point changed while I was answering."));
        // An unparseable id and an unknown id both end in the error below, as does a request that
        // did not ask to move.
        const std::optional<QUuid> id = reply.topicID ? meetingjson::parseUuid(*reply.topicID) : std::nullopt;
        const auto found = id ? std::find_if(m_session.topics.cbegin(), m_session.topics.cend(), [&](const MeetingTopic& topic) { return topic.id == *id; })
                              : m_session.topics.cend();
        if (isTopicSelectionRequest(request) && found != m_session.topics.cend()) {
            // The title is copied before selectTopic replaces the session the iterator points
            // into.
            const QString title = found->title;
            selectTopic(*id, false);
            return QStringLiteral("Opened \u201c") + title + QStringLiteral("\u201d.");
        }
        throw MeetingAssistantError(QStringLiteral("I could not identify a requested discussion point to open."));
    }
    // Every other action name is refused.
    throw MeetingAssistantError(QStringLiteral("That response included an unsupported meeting action."));
}

void MeetingSessionController::storeAssistantGuidance(const QString& guidance, bool saveNow)
{
    // The text is trimmed and cut to 12000 by GraphemeText::prefix. Blank text or no current point
    // stores nothing and leaves any guidance request running.
    const QString text = GraphemeText::prefix(guidance.trimmed(), 12000);
    if (text.isEmpty())
        return;
    const std::optional<MeetingTopic> current = namedCurrentTopic(m_session);
    if (!current)
        return;
    // Any running facilitator guidance request is cancelled before the point is written.
    cancelFacilitatorGuidanceRequest();
    // The id is taken once, and each write below finds the point again by it in a fresh copy of
    // the session.
    const QUuid topicID = current->id;
    // Each write copies the session, changes the one matching point and assigns the copy whole.
    // The three fields are set in three separate assignments, in this order.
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
    storeInPoint([&](MeetingTopic& topic) { topic.facilitatorGuidanceFingerprint = currentFacilitatorFingerprint(); });
    storeInPoint([&](MeetingTopic& topic) { topic.facilitatorGuidanceUpdatedAt = now(); });
    setFacilitatorGuidanceStatus(QStringLiteral("Updated from your AI assistant request"));
    if (saveNow)
        save();
}

// ---- Undo

QList<MeetingFacilitatorGuidance::TopicContent> MeetingSessionController::undoComparableTopics(const QList<MeetingTopic>& topics)
{
    QList<MeetingTopic> comparable = topics;
    for (MeetingTopic& topic : comparable) {
        // Any status other than covered compares as pending. A change among those statuses alone
        // keeps the undo available, while covering or uncovering a point, or any other difference
        // topicContents shows, does not.
        if (topic.status != MeetingTopicStatus::covered)
            topic.status = MeetingTopicStatus::pending;
    }
    return MeetingFacilitatorGuidance::topicContents(comparable);
}

void MeetingSessionController::invalidateAssistantUndoIfChanged()
{
    // Returns during the assistant's own edit or undo, and when no undo is armed.
    if (m_isApplyingAssistantChange || !m_assistantUndoAfter)
        return;
    if (undoComparableTopics(m_assistantUndoAfter->topics) == undoComparableTopics(m_session.topics))
        return;
    m_assistantUndoBefore.reset();
    m_assistantUndoAfter.reset();
    m_canUndoAssistantEdit = false;
}

bool MeetingSessionController::undoLastAssistantEdit()
{
    // Refused when nothing is armed or the points differ from right after the edit. The flag is
    // cleared so the undo control stops offering it.
    if (!m_assistantUndoBefore || !m_assistantUndoAfter
        || undoComparableTopics(m_assistantUndoAfter->topics) != undoComparableTopics(m_session.topics)) {
        m_canUndoAssistantEdit = false;
        emit changed();
        return false;
    }
    m_isApplyingAssistantChange = true;
    const std::optional<QUuid> noted = m_session.currentTopicID;
    // Statuses are carried onto the restored points by id. A point covered after the edit stays
    // covered after the undo, and a point absent now keeps its status from before the edit.
    QHash<QUuid, MeetingTopicStatus> statuses;
    for (const MeetingTopic& topic : m_session.topics)
        statuses.insert(topic.id, topic.status);

    QList<MeetingTopic> restored = m_assistantUndoBefore->topics;
    for (MeetingTopic& topic : restored)
        topic.status = statuses.value(topic.id, topic.status);
    MeetingSession undone = m_session;
    undone.topics = restored;
    assignSession(std::move(undone));

    // The current point becomes, in order: the one current now if it was restored, else the one
    // current before the edit, else the first restored point, else none for an empty list.
    auto holds = [&](const std::optional<QUuid>& id) {
        return id && std::any_of(restored.cbegin(), restored.cend(), [&](const MeetingTopic& topic) { return topic.id == *id; });
    };
    undone = m_session;
    if (holds(noted))
        undone.currentTopicID = noted;
    else if (holds(m_assistantUndoBefore->currentTopicID))
        undone.currentTopicID = m_assistantUndoBefore->currentTopicID;
    else
        undone.currentTopicID = restored.isEmpty() ? std::nullopt : std::optional<QUuid>(restored.first().id);
    assignSession(std::move(undone));
    undone = m_session;
    // An undone plan is marked as prepared whatever it was before.
    undone.hasPreparedDiscussionPlan = true;
    assignSession(std::move(undone));

    m_assistantUndoBefore.reset();
    m_assistantUndoAfter.reset();
    m_canUndoAssistantEdit = false;
    appendChatMessage(assistantRole,
                      QStringLiteral("Undid the last AI assistant edit. Your previous discussion content and order have been restored."));
    m_statusMessage = QStringLiteral("Last AI assistant edit undone");
    refreshFacilitatorGuidance(false);
    save();
    // The flag is cleared only after the save, so none of the undo's own assignments clears the
    // undo state.
    m_isApplyingAssistantChange = false;
    emit changed();
    return true;
}
