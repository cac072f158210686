/*
 * Reads a facilitator's chat message with fixed regular expressions over normalised text and
 * decides whether it asks for a plan edit, which kind, whether it confirms a proposal, and which
 * discussion point a navigation phrase names. The edit tests strip polite openers, reject negated,
 * question-like or suggestion-only wording, and only then look for an action verb.
 * containsUnnegatedTerm backs several of them by checking the few words before each match.
 * navigationTarget resolves a "go to …" phrase to a topic id: by exact title first, then by title
 * without a kind word, then by last, next or previous, then by ordinal word or number.
 */
#include "meeting/intelligence/MeetingAssistantActions.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/model/MeetingDocumentPreparation.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The patterns run over normalised text; Unicode properties keep \b and \w right for letters
// outside ASCII.
QRegularExpression pattern(const QString& source)
{
    // A new expression is built on every call, so each test compiles its patterns again each time
    // it runs.
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

bool matches(const QString& text, const QString& source)
{
    return pattern(source).match(text).hasMatch();
}

QString withoutMatch(QString text, const QString& source)
{
    // QString::replace with an expression removes every match; the anchored patterns passed here
    // can match only once.
    return text.replace(pattern(source), QString());
}

// Matches when a negation word is followed by at most two more words and then the end of the
// string. It is run over the last four words before a term, so in "do not ever change" the words
// before "change" are "do not ever", which match.
const QString negatedOccurrence = QStringLiteral("(?:^| )(?:not|dont|don t|never|without|avoid)(?: \\w+){0,2}$");

} // namespace

namespace MeetingAssistantActions {

QString normalizedText(const QString& text)
{
    return MeetingDocumentPreparation::normalizedKey(text);
}

bool isEditRequest(const QString& message)
{
    // An empty or symbol-only message never asks for an edit.
    QString text = normalizedText(message);
    if (text.isEmpty())
        return false;
    // Removes a whole run of openers, so "please could you explain" becomes "explain". The
    // start-anchored question test below then rejects it.
    text = withoutMatch(text, QStringLiteral("^(?:(?:please|can you|could you|would you|will you|can we|could we) )+"));
    // An explicit refusal wins over any edit verb that appears later in the same message.
    if (matches(text, QStringLiteral("\\b(?:do not|dont|don t|never) (?:change|edit|update|modify|replace|apply|make) "
                                     "(?:anything|any changes|any edits|the plan|the slides|the topics)\\b")))
        return false;
    if (matches(text, QStringLiteral("\\b(?:make|apply) no (?:changes|edits)\\b")))
        return false;
    // Questions and requests for discussion are not edits even when a verb follows: "how should we
    // change the plan" gives false.
    if (matches(text, QStringLiteral("^(?:how|why|what|when|where|explain|describe|discuss|consider|help|should|whether|is there|tell me)(?: |$)")))
        return false;
    if (matches(text, QStringLiteral("^(?:i (?:want|would like) to know|show me how|just explain|only explain)(?: |$)")))
        return false;
    // A suggestion counts only when it also asks for the result to be applied, as in "suggest
    // shorter titles and apply them".
    if (matches(text, QStringLiteral("^(?:suggest|recommend|propose)(?: |$)")))
        return matches(text, QStringLiteral("\\b(?:apply|make|do) (?:them|those changes|the changes|it)\\b"));
    if (matches(text, QStringLiteral("\\b(?:update|change|edit|revise|rewrite|reword|rephrase|rename|shorten|expand|summarise|summarize|"
                                     "improve|tidy|organise|organize|reorganise|reorganize|reorder|reverse|sort|arrange|move|add|create|"
                                     "insert|append|include|replace|remove|delete|drop|discard|split|merge|make|put|set|apply|take out|"
                                     "get rid of)\\b")))
        return true;
    // Covers phrasings without an edit verb, such as "give each slide a question".
    return matches(text, QStringLiteral("\\bgive (?:each|all|every|these|those|the slides|the topics)\\b"));
}

bool containsUnnegatedTerm(const QString& text, const QString& terms)
{
    const QString normalized = normalizedText(text);
    // The terms are inserted unescaped, so callers pass a regex alternation; a malformed one makes
    // the expression invalid, and the function then returns false.
    const QRegularExpression termPattern = pattern(QStringLiteral("\\b(?:") + terms + QStringLiteral(")\\b"));
    if (!termPattern.isValid())
        return false;
    const QRegularExpression negation = pattern(negatedOccurrence);
    QRegularExpressionMatchIterator occurrences = termPattern.globalMatch(normalized);
    while (occurrences.hasNext()) {
        const QRegularExpressionMatch occurrence = occurrences.next();
        // The words before this occurrence, taken from the normalised text so that blanks are
        // single.
        const QStringList before = normalized.left(occurrence.capturedStart()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString lastWords = before.mid(std::max<qsizetype>(0, before.size() - 4)).join(QLatin1Char(' '));
        // One clean occurrence is enough. In "dont add anything but add a title", the first "add"
        // is negated by "dont". Before the second "add", the last four words are "dont add
        // anything but"; "dont" there is followed by three words, which is too many, so the result
        // is true.
        if (!negation.match(lastWords).hasMatch())
            return true;
    }
    return false;
}

bool isRemovalRequest(const QString& message)
{
    const QString text = normalizedText(message);
    // "dont want to remove" matches, because up to two words may sit between the negation and the
    // verb.
    if (matches(text, QStringLiteral("\\b(?:do not|dont|don t|never|without|avoid) (?:\\w+ ){0,2}(?:remove|removing|delete|deleting|drop|"
                                     "dropping|discard|discarding|take out|get rid of)\\b")))
        return false;
    // The capture takes everything after the leftmost removal verb, up to the end of the text.
    const QRegularExpressionMatch removal = pattern(QStringLiteral("\\b(?:remove|delete|drop|discard|take out|get rid of) (.+)")).match(text);
    if (!removal.hasMatch())
        return false;
    const QString object = removal.captured(1);
    // A numbered target such as "remove 3" or "delete the number 2" is always a whole-point
    // removal.
    if (matches(object, QStringLiteral("^(?:the )?(?:number )?\\d+(?: |$)")))
        return true;
    const QRegularExpressionMatch noun = pattern(QStringLiteral("\\b(?:slides?|topics?|points?|items?|sections?|questions?)\\b")).match(object);
    if (!noun.hasMatch())
        return false;
    // Only the words before the first point noun are checked. "remove the jargon from the slides"
    // leaves "the jargon from the ", which holds "jargon", so the result is false. "remove the
    // pricing slide" leaves "the pricing ", so the result is true.
    return !matches(object.left(noun.capturedStart()), QStringLiteral("\\b(?:from|within|inside|word|words|wording|jargon|term|terms|phrase|"
                                                                      "phrases|mention|mentions|reference|references)\\b"));
}

bool isAllPointsUpdateRequest(const QString& message)
{
    // A removal request is never an all-points update, even if it also contains an update verb.
    if (!containsUnnegatedTerm(message, QStringLiteral("update|change|edit|revise|rewrite|reword|rephrase|rename|shorten|expand|summarise|"
                                                       "summarize|improve|tidy|make|put|set"))
        || isRemovalRequest(message))
        return false;
    const QString text = normalizedText(message);
    // Any restricting word means some points are excluded, so the request cannot cover all of
    // them.
    if (matches(text, QStringLiteral("\\b(?:except|excluding|only|selected|numbered|apart from|other than|not all|not every)\\b")))
        return false;
    // Accepts forms such as "all the slides", "every existing question" and "all slide titles".
    return matches(text, QStringLiteral("\\b(?:all (?:the |current |existing )?(?:discussion )?(?:slides|topics|points|questions|headings|titles)|"
                                        "every (?:current |existing )?(?:discussion )?(?:slide|topic|point|question|heading|title)|"
                                        "all (?:slide|topic|point) (?:titles|headings|questions|details|contexts))\\b"));
}

bool isEditProposal(const QString& answer)
{
    const QString text = normalizedText(answer);
    // The answer must invite a confirmation, mention part of the plan, and carry a change verb
    // that is not negated.
    if (!matches(text, QStringLiteral("\\b(?:please confirm|if you (?:would like|want|agree)|would you like|shall i|should i|"
                                      "let me know (?:if|whether)|once you confirm|say yes)\\b")))
        return false;
    if (!matches(text, QStringLiteral("\\b(?:slides?|topics?|discussion points?|questions?|headings?|titles?|agenda|plan)\\b")))
        return false;
    // The raw answer is passed because containsUnnegatedTerm normalises on its own.
    return containsUnnegatedTerm(answer, QStringLiteral("update|change|edit|revise|rewrite|reword|rephrase|rename|shorten|expand|improve|add|"
                                                        "create|insert|remove|delete|reorder|organise|organize|apply"));
}

std::optional<QString> confirmedProposalRequest(const QString& message, const QString& proposal)
{
    // The whole message must be one of these replies: "Yes, please." normalises to "yes please"
    // and passes, but "yes but shorter" does not.
    if (!matches(normalizedText(message), QStringLiteral("^(?:yes|yes please|yes please do|yes please do that|yes do that|yes go ahead|"
                                                         "yes apply (?:it|them|those changes)|please do|please do that|go ahead|"
                                                         "go ahead please|do it|do that|apply (?:it|them|those changes|the changes)|"
                                                         "make those changes|proceed|please proceed)$")))
        return std::nullopt;
    if (!isEditProposal(proposal))
        return std::nullopt;
    // The stored proposal is appended unchanged after the fixed instruction.
    return QStringLiteral("Apply exactly the discussion-point changes in this proposal that I now confirm. Do not make unrelated changes. "
                          "Confirmed proposal:\n")
        + proposal;
}

QList<MeetingTopic> editComparableTopics(const QList<MeetingTopic>& topics)
{
    QList<MeetingTopic> comparable = topics;
    for (MeetingTopic& topic : comparable) {
        // Guidance is cleared and in-progress points are shown as pending, so saved guidance and
        // moving between points while a request is pending do not make its edits stale.
        topic.facilitatorGuidance.reset();
        topic.facilitatorGuidanceFingerprint.reset();
        topic.facilitatorGuidanceUpdatedAt.reset();
        if (topic.status == MeetingTopicStatus::inProgress)
            topic.status = MeetingTopicStatus::pending;
    }
    return comparable;
}

bool hasSameEditContext(const MeetingSession& left, const MeetingSession& right)
{
    // Each side's topics are copied and stripped before they are compared.
    return left.id == right.id && left.title == right.title && left.company == right.company && left.objective == right.objective
        && left.documents == right.documents && left.transcript == right.transcript
        && editComparableTopics(left.topics) == editComparableTopics(right.topics);
}

} // namespace MeetingAssistantActions

// ---- Navigation

const QStringList& MeetingIntelligence::navigationOrdinals()
{
    // Each word's index plus one is the position it names, which gives twenty ordinals from
    // "first" to "twentieth".
    static const QStringList ordinals = {
        QStringLiteral("first"),       QStringLiteral("second"),     QStringLiteral("third"),      QStringLiteral("fourth"),
        QStringLiteral("fifth"),       QStringLiteral("sixth"),      QStringLiteral("seventh"),    QStringLiteral("eighth"),
        QStringLiteral("ninth"),       QStringLiteral("tenth"),      QStringLiteral("eleventh"),   QStringLiteral("twelfth"),
        QStringLiteral("thirteenth"),  QStringLiteral("fourteenth"), QStringLiteral("fifteenth"),  QStringLiteral("sixteenth"),
        QStringLiteral("seventeenth"), QStringLiteral("eighteenth"), QStringLiteral("nineteenth"), QStringLiteral("twentieth"),
    };
    return ordinals;
}

QString MeetingIntelligence::navigationKey(const QString& text)
{
    QString prepared = text;
    // "Q&A" and "Q and A" give the same key.
    prepared.replace(QLatin1Char('&'), QStringLiteral(" and "));
    // Apostrophes, typographic or plain, are dropped before normalising, so "Let's" becomes "lets"
    // rather than "let s" and matches the "lets" opener below.
    prepared.remove(QChar(0x2019));
    prepared.remove(QLatin1Char('\''));
    return MeetingAssistantActions::normalizedText(prepared);
}

namespace {

// The one point whose title reads as the target; nothing for none or several.
enum class TitleMatch { none, one, several };

TitleMatch matchTitle(const QString& target, const QList<MeetingTopic>& topics, QUuid& found)
{
    int count = 0;
    for (const MeetingTopic& topic : topics) {
        if (MeetingIntelligence::navigationKey(topic.title) == target) {
            // Only the first matching point's id is kept; with several matches the caller discards
            // it.
            if (++count == 1)
                found = topic.id;
        }
    }
    return count == 0 ? TitleMatch::none : count == 1 ? TitleMatch::one : TitleMatch::several;
}

} // namespace

std::optional<QUuid> MeetingIntelligence::navigationTarget(const QString& message, const MeetingSession& session)
{
    const QList<MeetingTopic>& topics = session.topics;
    if (topics.isEmpty())
        return std::nullopt;
    // The opener is optional and may occur only once; the rest of the key after the move verb is
    // the target.
    const QRegularExpressionMatch request =
        pattern(QStringLiteral("^(?:(?:please|can you|could you|would you|can we|could we|lets|let us) )?"
                               "(?:switch to|move to|go back to|go to|jump to|return to|select|focus on|concentrate on|discuss) (.+)$"))
            .match(navigationKey(message));
    if (!request.hasMatch())
        return std::nullopt;
    QString target = request.captured(1);
    // Run twice so that either order of trailing words goes: "pricing please now" becomes "pricing
    // please" and then "pricing".
    target = withoutMatch(target, QStringLiteral(" (?:now|please)$"));
    target = withoutMatch(target, QStringLiteral(" (?:now|please)$"));
    target = withoutMatch(target, QStringLiteral("^the "));

    QUuid found;
    // The exact title is tried before any kind word is removed, so a point literally titled
    // "Pricing topic" still wins.
    switch (matchTitle(target, topics, found)) {
    case TitleMatch::one:
        return found;
    // An ambiguous title gives nothing rather than the first match.
    case TitleMatch::several:
        return std::nullopt;
    case TitleMatch::none:
        break;
    }
    // "the pricing topic" is tried again as "pricing".
    target = withoutMatch(target, QStringLiteral(" (?:discussion point|topic|section|point)$"));
    switch (matchTitle(target, topics, found)) {
    case TitleMatch::one:
        return found;
    case TitleMatch::several:
        return std::nullopt;
    case TitleMatch::none:
        break;
    }
    // "topic 3" and "point next" become "3" and "next".
    target = withoutMatch(target, QStringLiteral("^(?:discussion point|topic|section|point) "));

    if (target == QLatin1String("last"))
        return topics.last().id;
    // current stays -1 when no point is current or the stored id no longer matches any point; next
    // and previous then give nothing.
    qsizetype current = -1;
    if (session.currentTopicID) {
        for (qsizetype index = 0; index < topics.size(); ++index) {
            if (topics[index].id == *session.currentTopicID) {
                current = index;
                break;
            }
        }
    }
    if (target == QLatin1String("next") && current >= 0 && current + 1 < topics.size())
        return topics[current + 1].id;
    if ((target == QLatin1String("previous") || target == QLatin1String("preceding")) && current > 0)
        return topics[current - 1].id;

    // 0 here means the target is not an ordinal word.
    qsizetype position = navigationOrdinals().indexOf(target) + 1;
    if (position == 0) {
        // The suffix is removed only after a digit, so "3rd" becomes "3" but "third" is left
        // alone.
        const QString digits = withoutMatch(target, QStringLiteral("(?<=\\d)(?:st|nd|rd|th)$"));
        // Only plain digits are accepted, so a sign or a space makes the target unreadable.
        const bool decimal = !digits.isEmpty()
            && std::all_of(digits.cbegin(), digits.cend(), [](QChar character) { return character >= u'0' && character <= u'9'; });
        bool readable = false;
        const qlonglong number = decimal ? digits.toLongLong(&readable) : 0;
        // toLongLong also reports overflow as unreadable, so a very long number gives nothing.
        if (!readable)
            return std::nullopt;
        // Clamped to one past the end before narrowing, so a huge number cannot wrap into range.
        // With 5 points, "12th" gives min(12, 6) = 6, which the check below rejects.
        position = static_cast<qsizetype>(std::min<qlonglong>(number, topics.size() + 1LL));
    }
    if (position >= 1 && position <= topics.size())
        return topics[position - 1].id;
    return std::nullopt;
}
