/*
 * Builds the transcript evidence text for a prompt, along with the small formatters it uses.
 * Segments are put in time order and split into chunks, and each chunk becomes a passage headed by
 * its segment line and scored by how many query terms it contains. If all passages fit the limit
 * they are joined and returned; otherwise a labelled selection is made in two passes, first
 * passages of the latest segments within a capped share of the budget, then the rest by score. The
 * chosen passages are printed back in time order.
 */
#include "meeting/intelligence/MeetingIntelligence.h"

#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Prepended only to a cut selection; a limit shorter than the label gives an empty result.
const QString boundedLabel = QStringLiteral("BOUNDED TRANSCRIPT EXCERPTS — some saved passages are omitted.\n\n");
const QString passageSeparator = QStringLiteral("\n\n");
// Passages of the last eight segments in time order may be taken whatever their score.
constexpr qsizetype recentSegments = 8;
constexpr qsizetype recentBudgetCap = 5000;
constexpr qsizetype shortestTerm = 3;

struct Passage {
    qsizetype order = 0;
    QString text;
    qsizetype length = 0;
    int score = 0;
    qsizetype segmentIndex = 0;
};

// The query's lower-cased runs of letters, marks and digits of at least three characters that
// are not stop words.
QSet<QString> queryTerms(const QString& query)
{
    QSet<QString> terms;
    const QSet<QString> stopWords(MeetingIntelligence::evidenceStopWords().cbegin(), MeetingIntelligence::evidenceStopWords().cend());
    auto keep = [&](const QString& piece) {
        // Example: What did the team say about invoices? yields did, the, team, say and invoices,
        // while what and about are stop words.
        if (!piece.isEmpty() && GraphemeText::length(piece) >= shortestTerm && !stopWords.contains(piece))
            terms.insert(piece);
    };
    QString piece;
    for (const char32_t codePoint : query.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint)) {
            piece.append(QString::fromUcs4(&codePoint, 1));
        } else {
            keep(piece);
            piece.clear();
        }
    }
    keep(piece);
    return terms;
}

} // namespace

const QStringList& MeetingIntelligence::evidenceStopWords()
{
    static const QStringList words = {
        QStringLiteral("what"),  QStringLiteral("when"),    QStringLiteral("where"),  QStringLiteral("which"), QStringLiteral("does"),
        QStringLiteral("were"),  QStringLiteral("have"),    QStringLiteral("that"),   QStringLiteral("this"),  QStringLiteral("with"),
        QStringLiteral("about"), QStringLiteral("said"),    QStringLiteral("they"),   QStringLiteral("earlier"), QStringLiteral("please"),
        QStringLiteral("could"), QStringLiteral("would"),
    };
    return words;
}

QString MeetingIntelligence::minutesAndSeconds(double startTime)
{
    // Times far beyond any recording (or not numbers at all) print as the start.
    const qint64 whole = std::isfinite(startTime) && startTime >= 1 && startTime < 1e15 ? static_cast<qint64>(std::trunc(startTime)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString MeetingIntelligence::transcriptSegmentLine(const MeetingTranscriptSegment& segment)
{
    return QLatin1Char('[') + minutesAndSeconds(segment.startTime) + QStringLiteral("] ") + segment.speaker + QStringLiteral("; segmentID: ")
        + meetingjson::uuidText(segment.id);
}

QString MeetingIntelligence::documentPassages(const QList<MeetingDocumentExcerpt>& excerpts)
{
    QStringList blocks;
    blocks.reserve(excerpts.size());
    for (const MeetingDocumentExcerpt& excerpt : excerpts)
        blocks.append(excerpt.promptText());
    return blocks.join(passageSeparator);
}

QString MeetingIntelligence::transcriptEvidence(const QList<MeetingTranscriptSegment>& segments, const QString& query, int limit)
{
    const QSet<QString> terms = queryTerms(query);

    QList<qsizetype> byTime(segments.size());
    for (qsizetype index = 0; index < segments.size(); ++index)
        byTime[index] = index;
    // A start time that is not a number sorts (and prints) as the start, so the order stays strict.
    auto sortKey = [&](qsizetype index) { return std::isnan(segments[index].startTime) ? 0.0 : segments[index].startTime; };
    // Ties keep the original segment order, so equal start times stay in input order.
    std::sort(byTime.begin(), byTime.end(), [&](qsizetype left, qsizetype right) {
        const double leftKey = sortKey(left);
        const double rightKey = sortKey(right);
        if (leftKey != rightKey)
            return leftKey < rightKey;
        return left < right;
    });

    QList<Passage> passages;
    qsizetype wholeLength = 0;
    for (qsizetype segmentIndex = 0; segmentIndex < byTime.size(); ++segmentIndex) {
        const MeetingTranscriptSegment& segment = segments[byTime[segmentIndex]];
        const QString line = transcriptSegmentLine(segment) + QLatin1Char('\n');
        const qsizetype lineLength = GraphemeText::length(line);
        for (const QString& piece : MeetingDocumentExcerpt::chunks(segment.text, MeetingDocumentExcerpt::passageLength)) {
            Passage passage;
            passage.order = passages.size();
            passage.text = line + piece;
            // A line feed always ends a character, so the lengths add up.
            passage.length = lineLength + GraphemeText::length(piece);
            const QString lowered = piece.toLower();
            // The score counts distinct terms found as substrings of the chunk alone, not of its
            // header line; the term say also matches inside essay.
            passage.score = static_cast<int>(std::count_if(terms.cbegin(), terms.cend(), [&](const QString& term) { return lowered.contains(term); }));
            passage.segmentIndex = segmentIndex;
            // Two per passage after the first, for the separator, so wholeLength is the exact
            // length of all passages joined.
            wholeLength += passage.length + (passages.isEmpty() ? 0 : 2);
            passages.append(std::move(passage));
        }
    }

    auto joined = [&](const QList<qsizetype>& orders) {
        QStringList texts;
        texts.reserve(orders.size());
        for (const qsizetype order : orders)
            texts.append(passages[order].text);
        return texts.join(passageSeparator);
    };
    // When everything fits, no label is added and every passage appears in time order.
    if (wholeLength <= limit) {
        QList<qsizetype> all(passages.size());
        for (qsizetype order = 0; order < passages.size(); ++order)
            all[order] = order;
        return joined(all);
    }

    const qsizetype labelLength = GraphemeText::length(boundedLabel);
    if (limit < labelLength)
        return QString();
    qsizetype remaining = limit - labelLength;
    // Example: 2400 left after the label gives a recent budget of 800, while 30000 left would give
    // 10000, capped at 5000; what the recent pass spends also comes off remaining.
    qsizetype recentBudget = std::min(remaining / 3, recentBudgetCap);
    QList<bool> chosen(passages.size(), false);
    // With fewer than eight segments this is zero or negative, and every passage counts as recent.
    const qsizetype firstRecentSegment = byTime.size() - recentSegments;
    // Walking back from the latest passage, one that does not fit the recent budget is skipped,
    // but earlier, shorter ones may still be taken.
    for (qsizetype order = passages.size() - 1; order >= 0; --order) {
        const Passage& passage = passages[order];
        // Every chosen passage is charged two for a separator, the first one included.
        const qsizetype cost = passage.length + 2;
        if (passage.segmentIndex >= firstRecentSegment && cost <= recentBudget) {
            chosen[order] = true;
            recentBudget -= cost;
            remaining -= cost;
        }
    }

    QList<qsizetype> byScore(passages.size());
    for (qsizetype order = 0; order < passages.size(); ++order)
        byScore[order] = order;
    std::sort(byScore.begin(), byScore.end(), [&](qsizetype left, qsizetype right) {
        if (passages[left].score != passages[right].score)
            return passages[left].score > passages[right].score;
        return left < right;
    });
    for (const qsizetype order : byScore) {
        const Passage& passage = passages[order];
        const qsizetype cost = passage.length + 2;
        // Passages matching no term are never added in this pass, so a query with no terms yields
        // only recent passages.
        if (passage.score == 0 || chosen[order] || cost > remaining)
            continue;
        chosen[order] = true;
        remaining -= cost;
    }

    QList<qsizetype> taken;
    for (qsizetype order = 0; order < passages.size(); ++order) {
        if (chosen[order])
            taken.append(order);
    }
    // Chosen passages come out in time order, not by score.
    return boundedLabel + joined(taken);
}
