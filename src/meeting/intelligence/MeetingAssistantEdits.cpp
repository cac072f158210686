/*
 * Checks the plan edits a chat reply returns against the facilitator's own request, then applies
 * them. applyEdits first refuses a message that is not an edit request and a session that no
 * longer matches its snapshot. It then turns the reply's action into add, update and remove edits.
 * Each edit kind must be asked for by the request's wording, and every field must stay within its
 * limits. All work is done on a copy of the topics, and the session is assigned only after every
 * check has passed, so any thrown ActionError leaves it as it was. Refusals carry numbered reasons
 * that index a fixed list of texts.
 */
#include "meeting/intelligence/MeetingAssistantEdits.h"

#include "meeting/intelligence/MeetingAssistantActions.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace MeetingAssistantActions {

namespace {

// Alternations passed to containsUnnegatedTerm; "split" counts both as an add and as an update.
const QString addTerms = QStringLiteral("add|create|insert|append|include|split");
const QString updateTerms = QStringLiteral("update|change|edit|revise|rewrite|reword|rephrase|rename|shorten|expand|summarise|summarize|"
                                           "improve|tidy|make|put|set|split|merge|apply");
const QString removalTerms = QStringLiteral("remove|delete|drop");
const QString orderTerms = QStringLiteral("order|reorder|reverse|move|organise|organize|reorganise|reorganize|sort|arrange|sequence|group|"
                                          "structure");

const QStringList& reasons()
{
    // Numbered from 1: refuse(n) and invalidReason(n) use entry n - 1.
    static const QStringList texts = {
        QStringLiteral("the existing plan contains repeated slide identifiers"),
        QStringLiteral("the requested editing action was not recognised"),
        QStringLiteral("the edit list is empty or too large"),
        QStringLiteral("the requested update to all discussion points omitted one or more points; please retry the complete update"),
        QStringLiteral("an edit refers to an unknown or repeated slide"),
        QStringLiteral("a removed slide also contains conflicting content edits"),
        QStringLiteral("a slide update contains no changed fields"),
        QStringLiteral("a slide field is empty or exceeds its size limit"),
        QStringLiteral("a new slide has an invalid or repeated temporary identifier"),
        QStringLiteral("a new slide needs a heading"),
        QStringLiteral("an unsupported slide operation was returned"),
        QStringLiteral("the plan would exceed 100 slides"),
        QStringLiteral("the slide order contains an unknown identifier"),
        QStringLiteral("the slide order must contain every remaining slide exactly once"),
        QStringLiteral("a changed slide order was not requested"),
    };
    return texts;
}

[[noreturn]] void refuse(int reason)
{
    // Always throws; callers rely on this to stop at the refusal.
    throw ActionError::invalid(invalidReason(reason));
}

qsizetype indexOf(const QList<MeetingTopic>& topics, const QUuid& id)
{
    for (qsizetype index = 0; index < topics.size(); ++index) {
        if (topics[index].id == id)
            return index;
    }
    return -1;
}

QList<QUuid> idsOf(const QList<MeetingTopic>& topics)
{
    QList<QUuid> ids;
    ids.reserve(topics.size());
    for (const MeetingTopic& topic : topics)
        ids.append(topic.id);
    return ids;
}

// A trimmed optional field within its limit (may be empty).
QString boundedField(const QString& text, int limit)
{
    const QString trimmed = text.trimmed();
    // Length is measured with GraphemeText::length, not in UTF-16 units; an empty result is
    // allowed.
    if (GraphemeText::length(trimmed) > limit)
        refuse(8);
    return trimmed;
}

QString countedPart(const QString& verb, int count)
{
    // "updated 1 slide", "added 3 slides".
    return verb + QString::number(count) + (count == 1 ? QStringLiteral(" slide") : QStringLiteral(" slides"));
}

// The edits an action stands for; the reply's own edits only for "edit_topics".
QList<MeetingAssistantEdit> editsOf(const MeetingChatResponse& reply)
{
    // A reply without an action falls through to refusal 2.
    const QString action = reply.action.value_or(QString());
    if (action == QLatin1String("edit_topics")) {
        const QList<MeetingAssistantEdit> edits = reply.edits.value_or(QList<MeetingAssistantEdit>());
        // An empty edit list is accepted only when the reply carries a new order.
        if (edits.size() > maximumEdits || (edits.isEmpty() && !reply.order))
            refuse(3);
        return edits;
    }
    if (action == QLatin1String("add_topic"))
        return {MeetingAssistantEdit{QStringLiteral("add"), std::nullopt, reply.title, reply.question, std::nullopt}};
    if (action == QLatin1String("revise_topic"))
        return {MeetingAssistantEdit{QStringLiteral("update"), reply.topicID, reply.title, reply.question, std::nullopt}};
    // refuse never returns, so no value is needed after it.
    refuse(2);
}

} // namespace

ActionError::ActionError(Kind kind, QString reason)
    : m_kind(kind)
    , m_reason(std::move(reason))
{
    // The UTF-8 form of the description is built once here, when the error is constructed.
    m_utf8 = localizedDescription().toUtf8();
}

ActionError ActionError::invalid(const QString& reason)
{
    return ActionError(Kind::invalid, reason);
}

ActionError ActionError::notRequested()
{
    return ActionError(Kind::notRequested, QString());
}

ActionError ActionError::stale()
{
    return ActionError(Kind::stale, QString());
}

QString ActionError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalid:
        return QStringLiteral("No discussion points were changed: ") + m_reason + QLatin1Char('.');
    case Kind::notRequested:
        return QStringLiteral("No discussion points were changed. Ask explicitly for the edit you want.");
    case Kind::stale:
        break;
    }
    // Only the stale kind reaches this line.
    return QStringLiteral("The meeting changed while I was preparing those edits. Nothing was changed; ask again using the current slides.");
}

QString invalidReason(int number)
{
    // An out-of-range number, including 0, gives an empty reason.
    return reasons().value(number - 1);
}

QString validatedField(const QString& text, int limit, bool required)
{
    const QString trimmed = text.trimmed();
    // Shares refusal 8 with boundedField; a required field must also be non-empty after trimming.
    if (GraphemeText::length(trimmed) > limit || (required && trimmed.isEmpty()))
        refuse(8);
    return trimmed;
}

EditOutcome applyEdits(const MeetingChatResponse& reply, MeetingSession& session, const QString& request, const MeetingSession& snapshot)
{
    // Checked first, so a message that is not an edit request is reported as not requested even
    // when the meeting has also changed.
    if (!isEditRequest(request))
        throw ActionError::notRequested();
    if (!hasSameEditContext(snapshot, session))
        throw ActionError::stale();
    {
        // Lookups below take the first point with an id, so a plan with duplicate ids is refused
        // outright.
        QSet<QUuid> ids;
        for (const MeetingTopic& topic : session.topics) {
            if (ids.contains(topic.id))
                refuse(1);
            ids.insert(topic.id);
        }
    }

    const QList<MeetingAssistantEdit> edits = editsOf(reply);
    // Every current point needs an update edit. Ids that cannot be parsed are skipped here and
    // refused in the loop below.
    if (isAllPointsUpdateRequest(request)) {
        QSet<QUuid> updated;
        for (const MeetingAssistantEdit& edit : edits) {
            if (edit.operation != QLatin1String("update") || !edit.topicID)
                continue;
            if (const std::optional<QUuid> id = meetingjson::parseUuid(*edit.topicID))
                updated.insert(*id);
        }
        for (const MeetingTopic& topic : session.topics) {
            if (!updated.contains(topic.id))
                refuse(4);
        }
    }

    // A removal verb that does not remove whole points, as in "remove the jargon from the slides",
    // counts as asking for an update.
    const bool updateAsked = containsUnnegatedTerm(request, updateTerms)
        || (!isRemovalRequest(request) && containsUnnegatedTerm(request, removalTerms));
    QList<MeetingTopic> plan = session.topics;
    QHash<QString, QUuid> temporaryIDs;
    // Ids already edited, so a point cannot be updated twice, or updated and then removed; a point
    // removed earlier also fails the lookup in the plan.
    QSet<QUuid> named;
    int updated = 0;
    int added = 0;
    int removed = 0;
    for (qsizetype position = 0; position < edits.size(); ++position) {
        const MeetingAssistantEdit& edit = edits[position];
        if (edit.operation == QLatin1String("update") || edit.operation == QLatin1String("remove")) {
            const std::optional<QUuid> id = edit.topicID ? meetingjson::parseUuid(*edit.topicID) : std::nullopt;
            const qsizetype index = id ? indexOf(plan, *id) : -1;
            // index is -1 when the id is missing or cannot be parsed; the duplicate test is
            // reached only when a point was found.
            if (index < 0 || named.contains(*id))
                refuse(5);
            named.insert(*id);
            if (edit.operation == QLatin1String("remove")) {
                if (!isRemovalRequest(request))
                    throw ActionError::notRequested();
                if (edit.title || edit.question || edit.detail)
                    refuse(6);
                // Later lookups go by id, so shifting positions after a removal does no harm.
                plan.removeAt(index);
                ++removed;
                continue;
            }
            if (!updateAsked)
                throw ActionError::notRequested();
            if (!edit.title && !edit.question && !edit.detail)
                refuse(7);
            MeetingTopic& topic = plan[index];
            const MeetingTopic before = topic;
            if (edit.title)
                topic.title = validatedField(*edit.title, titleLimit, true);
            if (edit.question)
                topic.question = boundedField(*edit.question, questionLimit);
            if (edit.detail)
                topic.detail = boundedField(*edit.detail, detailLimit);
            // Only real changes are counted, and only they clear guidance written for the old
            // content. An update that repeats the same values passes and can end as "unchanged".
            if (topic.title != before.title || topic.question != before.question || topic.detail != before.detail) {
                topic.facilitatorGuidance.reset();
                topic.facilitatorGuidanceFingerprint.reset();
                topic.facilitatorGuidanceUpdatedAt.reset();
                ++updated;
            }
        } else if (edit.operation == QLatin1String("add")) {
            if (!containsUnnegatedTerm(request, addTerms))
                throw ActionError::notRequested();
            // Without an id, an add at position 0 becomes "new-1".
            const QString temporary = edit.topicID.value_or(QStringLiteral("new-") + QString::number(position + 1));
            if (!temporary.startsWith(QLatin1String("new-")) || GraphemeText::length(temporary) > 80 || temporaryIDs.contains(temporary))
                refuse(9);
            if (!edit.title)
                refuse(10);
            MeetingTopic topic;
            topic.title = validatedField(*edit.title, titleLimit, true);
            topic.question = boundedField(edit.question.value_or(QString()), questionLimit);
            topic.detail = boundedField(edit.detail.value_or(QString()), detailLimit);
            // The point's own id is registered, so the order list can refer to the new point by
            // its temporary name.
            temporaryIDs.insert(temporary, topic.id);
            plan.append(std::move(topic));
            ++added;
        } else {
            refuse(11);
        }
    }
    // Checked only after every edit, so removals in the same reply can make room for additions.
    if (plan.size() > maximumSlides)
        refuse(12);

    const QList<QUuid> edited = idsOf(plan);
    if (reply.order) {
        QList<qsizetype> positions;
        positions.reserve(reply.order->size());
        for (const QString& entry : *reply.order) {
            std::optional<QUuid> id;
            // Temporary names are looked up before an entry is parsed as a UUID.
            if (const auto temporary = temporaryIDs.constFind(entry); temporary != temporaryIDs.cend())
                id = *temporary;
            else
                id = meetingjson::parseUuid(entry);
            const qsizetype index = id ? indexOf(plan, *id) : -1;
            if (index < 0)
                refuse(13);
            positions.append(index);
        }
        // Equal counts with no repeated index means every remaining slide appears exactly once.
        if (positions.size() != plan.size() || QSet<qsizetype>(positions.cbegin(), positions.cend()).size() != positions.size())
            refuse(14);
        QList<MeetingTopic> ordered;
        ordered.reserve(plan.size());
        for (const qsizetype index : positions)
            ordered.append(plan[index]);
        plan = std::move(ordered);
    }
    // Compared with the order after the edits, so adding or removing points alone is not a
    // reorder, and an order list that changes nothing needs no ordering words.
    const bool reordered = idsOf(plan) != edited;
    if (reordered && !containsUnnegatedTerm(request, orderTerms))
        refuse(15);

    if (updated == 0 && added == 0 && removed == 0 && !reordered)
        return {false, QStringLiteral("Your discussion plan is unchanged.")};

    // The point current at the start stays current; a removed one gives way to the point now at
    // its position (or the new last one).
    qsizetype startPosition = 0;
    std::optional<QUuid> startCurrent;
    if (session.currentTopicID) {
        const qsizetype index = indexOf(session.topics, *session.currentTopicID);
        if (index >= 0) {
            startCurrent = session.currentTopicID;
            startPosition = index;
        }
    }
    MeetingSession result = session;
    result.topics = plan;
    if (!startCurrent || indexOf(plan, *startCurrent) < 0)
        result.currentTopicID = plan.isEmpty() ? std::nullopt : std::optional<QUuid>(plan[std::min(startPosition, plan.size() - 1)].id);
    result.hasPreparedDiscussionPlan = true;
    session = std::move(result);

    QStringList parts;
    if (updated > 0)
        parts.append(countedPart(QStringLiteral("updated "), updated));
    if (added > 0)
        parts.append(countedPart(QStringLiteral("added "), added));
    if (removed > 0)
        parts.append(countedPart(QStringLiteral("removed "), removed));
    if (reordered)
        parts.append(QStringLiteral("reorganised the slide order"));
    // The parts keep the order updated, added, removed, reorganised, joined by commas.
    return {true, QStringLiteral("I\u2019ve ") + parts.join(QStringLiteral(", "))
                      + QStringLiteral(". Your private notes, recordings and coverage on retained slides are unchanged.")};
}

} // namespace MeetingAssistantActions
