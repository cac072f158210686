/*
 * Answers "which point are we on?" without the chat model. The question is normalised and matched
 * against two patterns anchored at its start. Whatever follows the match has trailing brevity
 * phrases stripped and must then be a question about the documents, or nothing is returned and the
 * chat model gets the message. A bare question yields the current point's position, title and
 * question. A follow-up also adds up to three distinct document passages, ranked by how many of
 * the point's words they share.
 */
#include "meeting/intelligence/MeetingLocalAnswer.h"

#include "meeting/intelligence/MeetingAssistantActions.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingDocumentExcerpt.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The character budget handed to MeetingDocumentExcerpt::search for the whole document search.
constexpr int searchBudget = 18000;
// The length handed to MeetingDocumentExcerpt::chunks when each excerpt is cut into scorable
// pieces.
constexpr int passageLength = 600;
// Words shorter than this are not used as query words: "cost" counts, "tax" does not.
constexpr qsizetype shortestQueryWord = 4;
constexpr int quotedPassages = 3;
// Each pass removes at most one trailing phrase, so up to three stacked phrases go. A fourth would
// remain and make the follow-up fail to match.
constexpr int brevityPasses = 3;

QRegularExpression pattern(const QString& source)
{
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

const QSet<QString>& excerptStopWords()
{
    static const QSet<QString> words = {
        QStringLiteral("what"),      QStringLiteral("which"),   QStringLiteral("this"),       QStringLiteral("that"),
        QStringLiteral("with"),      QStringLiteral("from"),    QStringLiteral("have"),       QStringLiteral("does"),
        QStringLiteral("your"),      QStringLiteral("currently"), QStringLiteral("current"),  QStringLiteral("question"),
        QStringLiteral("point"),     QStringLiteral("topic"),   QStringLiteral("discussion"), QStringLiteral("identify"),
        QStringLiteral("used"),      QStringLiteral("please"),  QStringLiteral("would"),      QStringLiteral("could"),
        QStringLiteral("about"),     QStringLiteral("into"),    QStringLiteral("they"),       QStringLiteral("their"),
    };
    return words;
}

// Spaces and tabs only; line breaks stay.
QString trimmedOfBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString strippingBrevitySuffix(const QString& text)
{
    static const QRegularExpression brevitySuffix =
        pattern(QStringLiteral("(?:^| )(?:please|briefly|keep (?:the |your )?(?:reply|answer|response) (?:brief|short))$"));
    QString stripped = trimmedOfBlanks(text);
    for (int pass = 0; pass < brevityPasses; ++pass)
        stripped = trimmedOfBlanks(stripped.replace(brevitySuffix, QString()));
    return stripped;
}

QSet<QString> excerptQueryWords(const QString& text)
{
    // A set, so a word repeated in the point's title and question counts only once.
    QSet<QString> words;
    for (const QString& word : MeetingAssistantActions::normalizedText(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (GraphemeText::length(word) >= shortestQueryWord && !excerptStopWords().contains(word))
            words.insert(word);
    }
    return words;
}

// A candidate quotation: where it came from, its text, and how many distinct query words it
// contains.
struct ScoredExcerptPassage {
    MeetingReference reference;
    QString text;
    int score = 0;
};

} // namespace

std::optional<QString> localMeetingAnswer(const QString& question, const MeetingSession& session)
{
    // Both patterns must start at the beginning of the message. The lookahead makes the key phrase
    // end at a space or at the end, so "which point is openly" does not match. The "is|s"
    // alternative also accepts the form "what s".
    static const QList<QRegularExpression> currentPointQuestionPatterns = {
        pattern(QStringLiteral("^(?:please )?(?:which|what) (?:discussion |agenda )?(?:point|topic|question|section|item) "
                               "(?:is (?:currently )?open|(?:are we|am i) (?:currently )?on|are we discussing)(?= |$)")),
        pattern(QStringLiteral("^(?:please )?what (?:is|s) (?:the |our )?(?:current|open|selected) (?:discussion |agenda )?"
                               "(?:point|topic|question|section|item)(?= |$)")),
    };
    static const QRegularExpression documentFollowUpPattern =
        pattern(QStringLiteral("^(?:and )?what (?:do|does) (?:the |my |our |attached |background )?(?:documents?|files?) (?:actually )?"
                               "(?:say|state|show|contain) about (?:it|this|that|this (?:question|point|topic)|the (?:current )?"
                               "(?:question|point|topic))$"));

    const QString normalized = MeetingAssistantActions::normalizedText(question);
    qsizetype questionEnd = -1;
    for (const QRegularExpression& currentPointQuestion : currentPointQuestionPatterns) {
        const QRegularExpressionMatch match = currentPointQuestion.match(normalized);
        if (match.hasMatch()) {
            // Everything after the match, including its leading space, becomes the follow-up text
            // examined below.
            questionEnd = match.capturedEnd();
            break;
        }
    }
    if (questionEnd < 0)
        return std::nullopt;
    const QString followUp = strippingBrevitySuffix(normalized.mid(questionEnd));
    // Any other remainder, such as "and who owns it", returns nothing so the chat model answers
    // the message.
    if (!followUp.isEmpty() && !documentFollowUpPattern.match(followUp).hasMatch())
        return std::nullopt;
    const bool quotesAsked = !followUp.isEmpty();

    const std::optional<MeetingTopic> topic = session.currentTopic();
    // The current point is located by ID in the topic list to get its position. A current point
    // that is absent from the list gets the same "no current point" reply.
    const auto position = topic ? std::find_if(session.topics.cbegin(), session.topics.cend(),
                                               [&](const MeetingTopic& candidate) { return candidate.id == topic->id; })
                                : session.topics.cend();
    if (position == session.topics.cend())
        return QStringLiteral("There is no current discussion point yet. Add a point or prepare a discussion plan in Setup.");

    // The position is 1-based: the third of five points reads "You’re on point 3 of 5: Budget."
    QString statement = QStringLiteral("You’re on point ") + QString::number(position - session.topics.cbegin() + 1) + QStringLiteral(" of ")
        + QString::number(session.topics.size()) + QStringLiteral(": ") + topic->title + QLatin1Char('.');
    if (!topic->question.trimmed().isEmpty())
        statement += QStringLiteral("\n\nQuestion: ") + topic->question;
    if (!quotesAsked)
        return statement;
    if (session.documents.isEmpty())
        return statement + QStringLiteral("\n\nNo background files are attached to this meeting yet.");

    // The query combines the point's title, question and detail, so document passages are ranked
    // against all three.
    const QString query = QStringList{topic->title, topic->question, topic->detail}.join(QLatin1Char(' '));
    const QSet<QString> queryWords = excerptQueryWords(query);
    QList<ScoredExcerptPassage> passages;
    for (const MeetingDocumentExcerpt& excerpt : MeetingDocumentExcerpt::search(session.documents, query, searchBudget)) {
        for (const QString& piece : MeetingDocumentExcerpt::chunks(excerpt.text, passageLength)) {
            const QStringList words = MeetingAssistantActions::normalizedText(piece).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QSet<QString> distinct(words.cbegin(), words.cend());
            // The score is the number of distinct query words in the piece. A piece that repeats
            // "budget" five times and mentions nothing else of the query scores 1.
            const int score = static_cast<int>(std::count_if(distinct.cbegin(), distinct.cend(), [&](const QString& word) { return queryWords.contains(word); }));
            if (score > 0)
                passages.append(ScoredExcerptPassage{excerpt.reference, piece, score});
        }
    }
    // Ordered from highest score down. Being stable, it keeps the search's own order among pieces
    // with equal scores.
    std::stable_sort(passages.begin(), passages.end(), [](const ScoredExcerptPassage& left, const ScoredExcerptPassage& right) {
        return left.score > right.score;
    });

    QStringList lines;
    QSet<QString> taken;
    for (const ScoredExcerptPassage& passage : passages) {
        // Pieces whose normalised text is identical, for instance the same paragraph found in two
        // documents, are quoted only once.
        const QString key = MeetingAssistantActions::normalizedText(passage.text);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        // The page suffix appears only when the reference carries a page.
        lines.append(QStringLiteral("“") + passage.text + QStringLiteral("” [") + passage.reference.documentName
                     + (passage.reference.page ? QStringLiteral(", p. ") + QString::number(*passage.reference.page) : QString())
                     + QStringLiteral("]"));
        if (lines.size() == quotedPassages)
            break;
    }
    // Every piece scored 0, or the search returned no excerpts.
    if (lines.isEmpty())
        return statement + QStringLiteral("\n\nI couldn’t find a matching background-file passage for this point. Ask a more specific question to "
                                          "explore the documents further.");
    return statement + QStringLiteral("\n\nRelevant source excerpts (quoted directly):\n\n") + lines.join(QStringLiteral("\n\n"));
}
