#include "meeting/intelligence/MeetingGroundedReport.h"

#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingSession.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString notStated = QStringLiteral("Not stated");

const QStringList factCategories{QStringLiteral("process"), QStringLiteral("system"), QStringLiteral("pain"), QStringLiteral("volume"),
                                 QStringLiteral("decision")};
const QStringList painWords{QStringLiteral("slow"),      QStringLiteral("time consuming"), QStringLiteral("error"),
                            QStringLiteral("mistake"),   QStringLiteral("bottleneck"),     QStringLiteral("frustrat"),
                            QStringLiteral("difficult"), QStringLiteral("problem"),        QStringLiteral("inefficien"),
                            QStringLiteral("too long"),  QStringLiteral("takes too")};
const QStringList decisionWords{QStringLiteral("agreed"), QStringLiteral("decided"), QStringLiteral("decision")};
const QStringList nextStepPhrases{QStringLiteral("next step"), QStringLiteral("we will"),  QStringLiteral("i will"),   QStringLiteral("we ll"),
                                  QStringLiteral("i ll"),      QStringLiteral("we should"), QStringLiteral("i should"), QStringLiteral("lets"),
                                  QStringLiteral("let us"),    QStringLiteral("agreed"),   QStringLiteral("action"),   QStringLiteral("need to"),
                                  QStringLiteral("going to")};
const QStringList deniedDecisionPhrases{QStringLiteral("no decision"),   QStringLiteral("no agreement"),   QStringLiteral("never agreed"),
                                        QStringLiteral("never decided"), QStringLiteral("haven t agreed"), QStringLiteral("haven t decided")};
const QStringList deniedActionPhrases{QStringLiteral("will not"),     QStringLiteral("won t"),        QStringLiteral("shall not"),
                                      QStringLiteral("is not responsible"), QStringLiteral("not responsible"), QStringLiteral("not assigned"),
                                      QStringLiteral("no owner"),     QStringLiteral("not the owner"), QStringLiteral("no action")};
const QSet<QString> stopWords{QStringLiteral("next"),  QStringLiteral("step"),  QStringLiteral("steps"), QStringLiteral("will"),
                              QStringLiteral("shall"), QStringLiteral("should"), QStringLiteral("need"), QStringLiteral("going"),
                              QStringLiteral("action"), QStringLiteral("agreed"), QStringLiteral("that"), QStringLiteral("this"),
                              QStringLiteral("with"),  QStringLiteral("from"),  QStringLiteral("have"),  QStringLiteral("been"),
                              QStringLiteral("taken")};
const QStringList firstPersonCommitments{QStringLiteral("i will "), QStringLiteral("i ll "), QStringLiteral("i am going to ")};
const QStringList deniedDeadlinePhrases{QStringLiteral("not by"),  QStringLiteral("not on"),      QStringLiteral("no deadline"),
                                        QStringLiteral("not due"), QStringLiteral("no due date"), QStringLiteral("not set")};
const QStringList questionOpeners{QStringLiteral("could "), QStringLiteral("how "),   QStringLiteral("what "), QStringLiteral("where "),
                                  QStringLiteral("which "), QStringLiteral("would "), QStringLiteral("can ")};
const QStringList claimPhrases{QStringLiteral("no existing"),   QStringLiteral("no automation"), QStringLiteral("no tools"),
                               QStringLiteral("not currently"), QStringLiteral("error prone"),   QStringLiteral("time consuming"),
                               QStringLiteral("costly"),        QStringLiteral("inefficient")};

bool containsAny(const QString& text, const QStringList& phrases)
{
    return std::any_of(phrases.cbegin(), phrases.cend(), [&](const QString& phrase) { return text.contains(phrase); });
}

// \b, \w and \s over every script, as the ICU engine the rules were written for reads them.
bool matchesPattern(const QString& pattern, const QString& text, QRegularExpression::PatternOptions options = {})
{
    const QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    return expression.isValid() && expression.match(text).hasMatch();
}

// A negation, denial or doubt as normalised text spells it ("isn't" reads "isn t", "I don't
// think" holds "don t", "no one" holds "no", "I doubt", "it is doubtful"). It denies what follows
// it anywhere in its clause: "nobody in this room has ever agreed", "it is not true at all that we
// decided". "Doubtless" affirms.
const QString negation =
    QStringLiteral("(?:not|no|never|nothing|nobody|none|neither|nor|cannot|\\w+n t|doubt(?:s|ed|ing|ful|fully)?\\b)");
// "Without" denies only what stands close to it ("without any problem"); "without the scanner,
// approvals are slow" still states a pain.
const QString nearNegation = QStringLiteral("without(?:\\s+\\w+){0,3}");
// Phrases that hold a negation or a doubt but deny nothing: "no later than Friday", "not just
// slow", "no doubt", "without a doubt", "beyond any doubt".
const QStringList affirmingPhrases{QStringLiteral("no later than"), QStringLiteral("not only"), QStringLiteral("not just"),
                                   QStringLiteral("(?:no|without(?: a| any)?|beyond(?: a| any| all| reasonable)?) doubts?")};

bool isLetterOrDigit(char32_t character)
{
    const QChar::Category category = QChar::category(character);
    return (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
           || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
}

// The code point that ends just before `position`, and the one that starts at it; 0 off the text.
char32_t codePointBefore(const QString& text, qsizetype position)
{
    if (position <= 0)
        return 0;
    if (position >= 2 && text.at(position - 1).isLowSurrogate() && text.at(position - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(position - 2), text.at(position - 1));
    return text.at(position - 1).unicode();
}

char32_t codePointAt(const QString& text, qsizetype position)
{
    if (position >= text.size())
        return 0;
    if (position + 1 < text.size() && text.at(position).isHighSurrogate() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(position), text.at(position + 1));
    return text.at(position).unicode();
}

int unitsOf(char32_t character)
{
    return QChar::requiresSurrogates(character) ? 2 : 1;
}

bool isApostrophe(char32_t character)
{
    return character == U'\'' || character == 0x2019;
}

// Whether the text is cut inside a word at `position`: a letter or digit on both sides, or an
// apostrophe between letters ("don't").
bool isInsideWord(const QString& text, qsizetype position)
{
    const char32_t before = codePointBefore(text, position);
    const char32_t after = codePointAt(text, position);
    if (isLetterOrDigit(before) && isLetterOrDigit(after))
        return true;
    if (isApostrophe(after) && isLetterOrDigit(before))
        return isLetterOrDigit(codePointAt(text, position + 1));
    if (isApostrophe(before) && isLetterOrDigit(after))
        return isLetterOrDigit(codePointBefore(text, position - 1));
    return false;
}

// The span [start, end) grown to whole words of the text at both ends.
void widenToWords(const QString& text, qsizetype& start, qsizetype& end)
{
    while (start > 0 && isInsideWord(text, start))
        start -= unitsOf(codePointBefore(text, start));
    while (end < text.size() && isInsideWord(text, end))
        end += unitsOf(codePointAt(text, end));
}

// Whether a sentence ends with the character at `index`: a line break, or ".", "!", "?", ";" or
// "…" before white space or the end of the text. A full stop after a title ("Mr. Jones") or
// before a word in lower case ("e.g. the approvals") ends nothing.
bool endsSentence(const QString& text, qsizetype index)
{
    const QChar character = text.at(index);
    if (character == QLatin1Char('\n') || character == QChar(0x2029))
        return true;
    const bool terminator = character == QLatin1Char('.') || character == QLatin1Char('!') || character == QLatin1Char('?')
                            || character == QLatin1Char(';') || character == QChar(0x2026);
    if (!terminator || (index + 1 < text.size() && !text.at(index + 1).isSpace()))
        return false;
    if (character != QLatin1Char('.'))
        return true;
    static const QStringList titles{QStringLiteral("mr"), QStringLiteral("mrs"), QStringLiteral("ms"),
                                    QStringLiteral("dr"), QStringLiteral("prof"), QStringLiteral("st")};
    qsizetype wordStart = index;
    while (wordStart > 0 && text.at(wordStart - 1).isLetter())
        --wordStart;
    if ((wordStart == 0 || !text.at(wordStart - 1).isLetterOrNumber()) && titles.contains(text.mid(wordStart, index - wordStart).toLower()))
        return false;
    qsizetype next = index + 1;
    while (next < text.size() && text.at(next).isSpace())
        ++next;
    return next == text.size() || !text.at(next).isLower();
}

// [start, end) of a text.
struct TextSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The clauses of a text, in order: its sentences, each cut again where "but", "however",
// "although", "though" or "whereas" turns to another statement (the turning word belongs to
// neither side). A denial is weighed only within its clause.
QList<TextSpan> clausesOf(const QString& text)
{
    static const QRegularExpression turn(QStringLiteral("\\b(?:but|however|although|though|whereas)\\b"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<TextSpan> cuts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (endsSentence(text, i))
            cuts.append({i + 1, i + 1});
    QRegularExpressionMatchIterator turns = turn.globalMatch(text);
    while (turns.hasNext()) {
        const QRegularExpressionMatch match = turns.next();
        cuts.append({match.capturedStart(), match.capturedEnd()});
    }
    std::sort(cuts.begin(), cuts.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    QList<TextSpan> clauses;
    qsizetype start = 0;
    for (const TextSpan& cut : cuts) {
        clauses.append({start, cut.start});
        start = cut.end;
    }
    clauses.append({start, text.size()});
    return clauses;
}

// Whether `position` opens a sentence of the text: only white space and opening quotation marks
// or brackets stand between it and the start of the text or the end of the sentence before.
bool opensSentence(const QString& text, qsizetype position)
{
    static const QString opening = QStringLiteral("\"'([\u2018\u201C\u201E\u00AB");
    qsizetype start = position;
    while (start > 0 && (text.at(start - 1).isSpace() || opening.contains(text.at(start - 1))))
        --start;
    return start == 0 || endsSentence(text, start - 1);
}

// The text without the "no"s that answer: a "No" that opens its sentence before a comma, a colon,
// an exclamation mark or a dash ("No, we agreed"). Anywhere else a "no" denies: "there was no, I
// repeat no, problem".
QString withoutAnsweringNo(const QString& text)
{
    static const QRegularExpression answer(QStringLiteral("\\bno\\s*[,:!\u2013\u2014]"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString result;
    qsizetype kept = 0;
    QRegularExpressionMatchIterator matches = answer.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (!opensSentence(text, match.capturedStart()))
            continue;
        result.append(QStringView(text).sliced(kept, match.capturedStart() - kept)).append(QLatin1Char(' '));
        kept = match.capturedEnd();
    }
    return result.append(QStringView(text).sliced(kept));
}

// Whether a negation stands before one of `targets` (a pattern) in the text: "not a problem",
// "isn't slow", "I don't think invoices are a problem", "nobody said approvals were a problem".
// A "no" that answers ("No, we agreed") denies nothing, nor do the phrases above.
bool isGovernedByNegation(const QString& text, const QString& targets)
{
    QString words = MeetingGroundedReport::normalized(withoutAnsweringNo(text));
    for (const QString& phrase : affirmingPhrases)
        words.replace(QRegularExpression(QStringLiteral("\\b") + phrase + QStringLiteral("\\b")), QStringLiteral("_"));
    return matchesPattern(QStringLiteral("\\b(?:") + negation + QStringLiteral("\\b(?:\\s+\\w+)*?|") + nearNegation + QStringLiteral(")\\s+") + targets,
                          words);
}

QString alternatives(const QStringList& words)
{
    QStringList escaped;
    for (const QString& word : words)
        escaped << QRegularExpression::escape(word).replace(QLatin1String("\\ "), QLatin1String("\\s+"));
    return QStringLiteral("(?:") + escaped.join(QLatin1Char('|')) + QLatin1Char(')');
}

// At least 8 characters once trimmed.
bool isLongEnough(const QString& text)
{
    return GraphemeText::length(text.trimmed()) >= 8;
}

// A start time to sort by: one that is not a number sorts last, so the order stays strict.
double sortKey(const MeetingTranscriptSegment& segment)
{
    return std::isnan(segment.startTime) ? std::numeric_limits<double>::infinity() : segment.startTime;
}

template<typename Finding>
void sortBySegmentStart(QList<Finding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return sortKey(a.segment) < sortKey(b.segment); });
}

void sortByStart(QList<MeetingTranscriptSegment>& segments)
{
    std::stable_sort(segments.begin(), segments.end(),
                     [](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return sortKey(a) < sortKey(b); });
}

// The segments by id, the first of a shared id winning.
class SegmentLookup {
public:
    explicit SegmentLookup(const QList<MeetingTranscriptSegment>& transcript)
    {
        for (const MeetingTranscriptSegment& segment : transcript)
            if (!m_segments.contains(segment.id))
                m_segments.insert(segment.id, &segment);
    }

    // The cited segment when the id is a UUID that names one.
    const MeetingTranscriptSegment* find(const QString& id) const
    {
        const std::optional<QUuid> uuid = meetingjson::parseUuid(id);
        return uuid ? m_segments.value(*uuid, nullptr) : nullptr;
    }
    const MeetingTranscriptSegment* find(const std::optional<QString>& id) const { return id ? find(*id) : nullptr; }

private:
    QHash<QUuid, const MeetingTranscriptSegment*> m_segments;
};

// Where a quote stands in its segment, grown to whole words.
std::optional<TextSpan> verbatimSpan(const QString& quote, const QString& segmentText)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = quote.split(whiteSpace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    QStringList escaped;
    escaped.reserve(words.size());
    for (const QString& word : words)
        escaped.append(QRegularExpression::escape(word));
    const QRegularExpression pattern(escaped.join(QStringLiteral("\\s+")),
                                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(segmentText);
    if (!match.hasMatch())
        return std::nullopt;
    TextSpan span{match.capturedStart(), match.capturedEnd()};
    widenToWords(segmentText, span.start, span.end);
    return span;
}

// A quote found in its segment: the segment's own words for it, and where they stand.
struct GroundedQuote {
    QString quote;
    TextSpan span;
};

// The quote in the segment when the quote is long enough and occurs there.
std::optional<GroundedQuote> groundedQuote(const QString& quote, const MeetingTranscriptSegment& segment)
{
    if (!isLongEnough(quote))
        return std::nullopt;
    const std::optional<TextSpan> span = verbatimSpan(quote, segment.text);
    if (!span)
        return std::nullopt;
    return GroundedQuote{segment.text.mid(span->start, span->end - span->start), *span};
}

// Whether the quote holds one of `words` in a clause of its segment that `denies` finds no denial
// in, the clause read whole whatever part of it is quoted. "No. We agreed to keep the paper
// archive" states a decision in its second clause; "I don't think invoices are a problem, but
// approvals are slow" a pain in its second; the quote "it was agreed to move approvals" of "We
// never said it was agreed to move approvals" states none.
bool statesUndenied(const GroundedQuote& quote, const QString& segmentText, const QStringList& words, bool (*denies)(const QString&))
{
    const QList<TextSpan> clauses = clausesOf(segmentText);
    return std::any_of(clauses.cbegin(), clauses.cend(), [&](const TextSpan& clause) {
        const qsizetype from = std::max(quote.span.start, clause.start);
        const qsizetype to = std::min(quote.span.end, clause.end);
        return from < to && containsAny(MeetingGroundedReport::normalized(segmentText.mid(from, to - from)), words)
               && !denies(segmentText.mid(clause.start, clause.end - clause.start));
    });
}

QString groundedOwner(const MeetingReportExtraction::Action& action, const QString& exactQuote, const SegmentLookup& segments)
{
    const QString owner = action.owner.value_or(QString()).trimmed();
    const MeetingTranscriptSegment* segment = segments.find(action.ownerSegmentID);
    if (owner.isEmpty() || !segment || !action.ownerQuote || !groundedQuote(*action.ownerQuote, *segment))
        return notStated;
    if (!MeetingGroundedReport::isRelated(exactQuote, *action.ownerQuote)
        || !MeetingGroundedReport::isOwnerGrounded(owner, *action.ownerQuote, segment->speaker))
        return notStated;
    return owner;
}

QString groundedDueDate(const MeetingReportExtraction::Action& action, const QString& exactQuote, const SegmentLookup& segments)
{
    const QString dueDate = action.dueDate.value_or(QString()).trimmed();
    const MeetingTranscriptSegment* segment = segments.find(action.dateSegmentID);
    if (dueDate.isEmpty() || !segment || !action.dateQuote || !groundedQuote(*action.dateQuote, *segment))
        return notStated;
    if (!MeetingGroundedReport::isRelated(exactQuote, *action.dateQuote) || !MeetingGroundedReport::isDueDateGrounded(dueDate, *action.dateQuote))
        return notStated;
    return dueDate;
}

} // namespace

MeetingGroundedReport::MeetingGroundedReport(const QList<MeetingReportExtraction>& extractions, const QList<MeetingTranscriptSegment>& transcript)
{
    const SegmentLookup segments(transcript);
    QSet<QString> seenFacts;
    QSet<QString> seenActions;
    QSet<QString> seenQuestions;

    for (const MeetingReportExtraction& extraction : extractions) {
        for (const MeetingReportExtraction::Fact& fact : extraction.facts) {
            if (!factCategories.contains(fact.category))
                continue;
            const MeetingTranscriptSegment* segment = segments.find(fact.segmentID);
            const std::optional<GroundedQuote> quote = segment ? groundedQuote(fact.quote, *segment) : std::nullopt;
            if (!quote)
                continue;
            // The words must be in the quote, in a clause that does not deny them.
            if (fact.category == QLatin1String("pain") && !statesUndenied(*quote, segment->text, painWords, &isNegatedPain))
                continue;
            if (fact.category == QLatin1String("decision") && !statesUndenied(*quote, segment->text, decisionWords, &isNegatedDecision))
                continue;
            const QString words = normalized(quote->quote);
            const QString key = fact.category + QLatin1Char(':') + words;
            if (seenFacts.contains(key))
                continue;
            seenFacts.insert(key);
            facts.append({fact.category, *segment, quote->quote});
        }

        for (const MeetingReportExtraction::Action& action : extraction.actions) {
            const MeetingTranscriptSegment* segment = segments.find(action.segmentID);
            const std::optional<GroundedQuote> quote = segment ? groundedQuote(action.quote, *segment) : std::nullopt;
            if (!quote)
                continue;
            const QString words = normalized(quote->quote);
            if (!statesUndenied(*quote, segment->text, nextStepPhrases, &isNegatedAction) || seenActions.contains(words))
                continue;
            seenActions.insert(words);
            actions.append({*segment, quote->quote, groundedOwner(action, quote->quote, segments), groundedDueDate(action, quote->quote, segments)});
        }

        for (const MeetingReportExtraction::Suggestion& suggestion : extraction.suggestions) {
            const MeetingTranscriptSegment* segment = segments.find(suggestion.segmentID);
            const std::optional<GroundedQuote> quote = segment ? groundedQuote(suggestion.quote, *segment) : std::nullopt;
            if (!quote)
                continue;
            const QString question = suggestion.question.trimmed();
            if (!question.endsWith(QLatin1Char('?')))
                continue;
            const QString asked = normalized(question);
            if (!std::any_of(questionOpeners.cbegin(), questionOpeners.cend(), [&](const QString& opener) { return asked.startsWith(opener); }))
                continue;
            // A question may only carry a claim its evidence makes.
            const QString evidence = normalized(suggestion.quote);
            if (!std::all_of(claimPhrases.cbegin(), claimPhrases.cend(),
                             [&](const QString& claim) { return !asked.contains(claim) || evidence.contains(claim); }))
                continue;
            if (seenQuestions.contains(asked))
                continue;
            seenQuestions.insert(asked);
            suggestions.append({question, *segment, quote->quote});
        }
    }

    sortBySegmentStart(facts);
    sortBySegmentStart(actions);
}

QString MeetingGroundedReport::normalized(const QString& text)
{
    QString lowered = text.toLower();
    lowered.replace(QChar(0x2019), QLatin1Char('\''));
    QString result;
    result.reserve(lowered.size());
    bool pendingSpace = false;
    const QList<uint> codePoints = lowered.toUcs4();
    for (const uint codePoint : codePoints) {
        const QChar::Category category = QChar::category(codePoint);
        const bool alphanumeric = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                                  || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (!alphanumeric) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace)
            result.append(QLatin1Char(' '));
        pendingSpace = false;
        const char32_t character = codePoint;
        result.append(QString::fromUcs4(&character, 1));
    }
    return result;
}

std::optional<QString> MeetingGroundedReport::verbatimMatch(const QString& quote, const QString& segmentText)
{
    const std::optional<TextSpan> span = verbatimSpan(quote, segmentText);
    if (!span)
        return std::nullopt;
    return segmentText.mid(span->start, span->end - span->start);
}

bool MeetingGroundedReport::isNegatedDecision(const QString& text)
{
    const QString words = normalized(text);
    return containsAny(words, deniedDecisionPhrases) || matchesPattern(QStringLiteral("\\bnot(?:\\s+\\w+){0,2}\\s+(?:agreed|decided)\\b"), words)
           || isGovernedByNegation(text, QStringLiteral("(?:agre|decid|decision)"));
}

bool MeetingGroundedReport::isNegatedPain(const QString& text)
{
    return isGovernedByNegation(text, QStringLiteral("\\w*") + alternatives(painWords));
}

bool MeetingGroundedReport::isNegatedAction(const QString& text)
{
    return isNegatedDecision(text) || containsAny(normalized(text), deniedActionPhrases)
           || isGovernedByNegation(text, alternatives(nextStepPhrases) + QStringLiteral("\\b"));
}

QSet<QString> MeetingGroundedReport::keyTerms(const QString& text)
{
    QSet<QString> terms;
    const QStringList words = normalized(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const GraphemeText characters(word);
        if (characters.count() <= 3 || stopWords.contains(word))
            continue;
        terms.insert(characters.count() >= 6 ? characters.slice(0, 5).toString() : word);
    }
    return terms;
}

bool MeetingGroundedReport::isRelated(const QString& first, const QString& second)
{
    const QSet<QString> terms = keyTerms(first);
    if (terms.isEmpty())
        return false;
    const qsizetype shared = QSet<QString>(terms).intersect(keyTerms(second)).size();
    const qsizetype needed = terms.size() > 1 ? 2 : 1;
    return shared >= needed && double(shared) / double(terms.size()) >= 0.4;
}

bool MeetingGroundedReport::isOwnerGrounded(const QString& owner, const QString& quote, const QString& speaker)
{
    if (isNegatedAction(quote))
        return false;
    const QString spoken = normalized(quote);
    const QString name = normalized(owner);
    if (name == QLatin1String("me") && speaker == QLatin1String("Me") && containsAny(spoken, firstPersonCommitments))
        return true;
    const QString escaped = QRegularExpression::escape(name);
    if (escaped.isEmpty())
        return false;
    return matchesPattern(QStringLiteral("\\b") + escaped
                       + QStringLiteral("\\s+(?:will|shall|must|is responsible for|has agreed to|agreed to|is assigned to|is going to|to)\\b"),
                   spoken)
           || matchesPattern(QStringLiteral("\\b(?:assigned to|owner is|owner|responsible person is)\\s+") + escaped + QStringLiteral("\\b"), spoken);
}

bool MeetingGroundedReport::isDueDateGrounded(const QString& dueDate, const QString& quote)
{
    const QString escaped = QRegularExpression::escape(normalized(dueDate));
    if (escaped.isEmpty() || isNegatedAction(quote))
        return false;
    const QString spoken = normalized(quote);
    if (containsAny(spoken, deniedDeadlinePhrases))
        return false;
    return matchesPattern(QStringLiteral("\\b(?:by|on|before|due|deadline is)\\s+") + escaped + QStringLiteral("\\b"), spoken);
}

// --- the Markdown document -----------------------------------------------------------------------

QString MeetingGroundedReport::markdownEscaped(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The backslash first, so the ones added for the other characters are not doubled.
    for (const QChar special : {u'\\', u'|', u'*', u'_', u'[', u']', u'<', u'>', u'`'})
        result.replace(special, QStringLiteral("\\") + special);
    return result;
}

QString MeetingGroundedReport::sourceLabel(const MeetingTranscriptSegment& segment)
{
    // Whole seconds; a time below one second, or one that is not a number, reads as 0, and one
    // beyond a 64-bit count of seconds as the largest such count.
    const double start = segment.startTime;
    qint64 seconds = 0;
    if (start >= 9.2e18)
        seconds = std::numeric_limits<qint64>::max();
    else if (start >= 1)
        seconds = qint64(start);
    return QStringLiteral("[%1:%2] %3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(markdownEscaped(segment.speaker));
}

namespace {

QString findingLine(const QString& quote, const MeetingTranscriptSegment& segment)
{
    return QStringLiteral("- \u201C") + MeetingGroundedReport::markdownEscaped(quote) + QStringLiteral("\u201D \u2014 ")
           + MeetingGroundedReport::sourceLabel(segment);
}

void appendHeading(QStringList& lines, const QString& title)
{
    lines << QString() << QStringLiteral("## ") + title << QString();
}

} // namespace

void MeetingGroundedReport::appendFactSection(const QString& title, const QStringList& categories, QStringList& lines) const
{
    appendHeading(lines, title);
    const qsizetype before = lines.size();
    for (const Fact& fact : facts)
        if (categories.contains(fact.category))
            lines << findingLine(fact.quote, fact.segment);
    if (lines.size() == before)
        lines << QStringLiteral("Not stated.");
}

QString MeetingGroundedReport::markdown(const MeetingSession& meeting, const QLocale& locale) const
{
    QStringList lines;
    const QDateTime created = meeting.createdAt.toLocalTime();
    // The company and the date are paragraphs of their own: Markdown joins lines that follow each
    // other into one, so without the empty line between them they would read as one line.
    lines << QStringLiteral("# ") + markdownEscaped(meeting.title) << QString()
          << QStringLiteral("**Company:** ") + (meeting.company.isEmpty() ? notStated : markdownEscaped(meeting.company)) << QString()
          << QStringLiteral("**Date:** ") + locale.toString(created.date(), QLocale::LongFormat) + QStringLiteral(", ")
                 + locale.toString(created.time(), QLocale::ShortFormat)
          << QString() << QStringLiteral("## Summary") << QString();

    if (!facts.isEmpty()) {
        for (qsizetype i = 0; i < std::min<qsizetype>(facts.size(), 4); ++i)
            lines << findingLine(facts[i].quote, facts[i].segment);
    } else {
        QList<MeetingTranscriptSegment> opening = meeting.transcript;
        sortByStart(opening);
        for (qsizetype i = 0; i < std::min<qsizetype>(opening.size(), 3); ++i)
            lines << findingLine(opening[i].text, opening[i]);
    }

    appendFactSection(QStringLiteral("Processes and volumes"), {QStringLiteral("process"), QStringLiteral("volume")}, lines);
    appendFactSection(QStringLiteral("Systems and automation"), {QStringLiteral("system")}, lines);
    appendFactSection(QStringLiteral("Explicitly stated challenges"), {QStringLiteral("pain")}, lines);
    appendFactSection(QStringLiteral("Decisions explicitly stated"), {QStringLiteral("decision")}, lines);

    appendHeading(lines, QStringLiteral("Next steps mentioned"));
    if (actions.isEmpty()) {
        lines << QStringLiteral("Not stated.");
    } else {
        lines << QStringLiteral("| Next step \u2014 exact transcript evidence | Owner | Due date | Source |")
              << QStringLiteral("| --- | --- | --- | --- |");
        for (const Action& action : actions)
            lines << QStringLiteral("| %1 | %2 | %3 | %4 |")
                         .arg(markdownEscaped(action.quote), markdownEscaped(action.owner), markdownEscaped(action.dueDate), sourceLabel(action.segment));
    }

    appendHeading(lines, QStringLiteral("Suggestions to explore"));
    if (suggestions.isEmpty())
        lines << QStringLiteral("No suggestions generated.");
    for (const Suggestion& suggestion : suggestions)
        lines << QStringLiteral("- **Exploration question:** ") + markdownEscaped(suggestion.question)
              << QStringLiteral("  Evidence: \u201C") + markdownEscaped(suggestion.quote) + QStringLiteral("\u201D \u2014 ")
                     + sourceLabel(suggestion.segment);

    // A point is listed by its question, or by its title when it has none; a point with neither
    // would only be an empty bullet.
    QStringList open;
    for (const MeetingTopic& topic : meeting.topics) {
        if (topic.status == MeetingTopicStatus::covered)
            continue;
        const QString asked = topic.question.trimmed().isEmpty() ? topic.title : topic.question;
        if (!asked.trimmed().isEmpty())
            open << QStringLiteral("- ") + markdownEscaped(asked);
    }
    if (!open.isEmpty()) {
        appendHeading(lines, QStringLiteral("Open discussion points"));
        lines << open;
    }

    appendHeading(lines, QStringLiteral("Source transcript"));
    lines << QStringLiteral("The complete timestamped transcript and original audio are saved with this meeting in Quillvoice.");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
