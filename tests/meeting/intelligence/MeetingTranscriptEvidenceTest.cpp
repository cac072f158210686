/*
 * Tests how transcript segments and document excerpts become prompt text. Each segment becomes a
 * "[mm:ss] speaker; segmentID: id" header line followed by its text. Passages are ordered by start
 * time, blank ones are dropped, and long ones are split. When the whole text fits the limit it is
 * returned bare. Otherwise a 64-grapheme label is prefixed and recent, then query-matching,
 * passages are chosen within the limit. Lengths are measured in graphemes through `GraphemeText`.
 */
#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a one-second segment with a chosen start time and speaker.
MeetingTranscriptSegment segment(const QString& text, double start, const QString& speaker = QStringLiteral("Me"))
{
    MeetingTranscriptSegment result;
    result.speaker = speaker;
    result.text = text;
    result.startTime = start;
    result.endTime = start + 1;
    return result;
}

// Expected header line for a segment, minus its text. The clock text is passed literally so each
// test pins the format.
QString line(const MeetingTranscriptSegment& segment, const char* time)
{
    return QLatin1Char('[') + QLatin1String(time) + QStringLiteral("] ") + segment.speaker + QStringLiteral("; segmentID: ")
        + meetingjson::uuidText(segment.id);
}

// Prefix marking a bounded selection. The `LinesAndTimeOrder` test checks that it is 64 graphemes,
// with the dash counted as one.
const QString label = QStringLiteral("BOUNDED TRANSCRIPT EXCERPTS — some saved passages are omitted.\n\n");

// Grapheme length is the unit in which the tests state limits.
qsizetype length(const QString& text)
{
    return GraphemeText::length(text);
}

} // namespace

TEST(MeetingTranscriptEvidenceTest, LinesAndTimeOrder)
{
    const QList<MeetingTranscriptSegment> segments = {
        segment(QStringLiteral("late"), 4530),       segment(QStringLiteral("first"), 0.5),
        segment(QStringLiteral("almost"), 59.9),     segment(QStringLiteral("minute"), 61),
        segment(QStringLiteral("twin one"), 61),     segment(QStringLiteral("negative"), -3),
        segment(QStringLiteral("  \n "), 70),        segment(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()),
    };
    // The limit is large enough to keep everything. Negative and NaN starts both print 00:00; -3
    // sorts before NaN, which sorts before 0.5. The two segments at 61 keep their input order. The
    // whitespace-only segment disappears. 4530 seconds prints as 75:30, so minutes are not carried
    // into hours.
    const QString evidence = MeetingIntelligence::transcriptEvidence(segments, QString(), 100000);
    // A start time that is not a number counts as 0.
    EXPECT_EQ(evidence, QStringList({line(segments[5], "00:00") + QStringLiteral("\nnegative"), line(segments[7], "00:00") + QStringLiteral("\nnan"),
                                     line(segments[1], "00:00") + QStringLiteral("\nfirst"), line(segments[2], "00:59") + QStringLiteral("\nalmost"),
                                     line(segments[3], "01:01") + QStringLiteral("\nminute"), line(segments[4], "01:01") + QStringLiteral("\ntwin one"),
                                     line(segments[0], "75:30") + QStringLiteral("\nlate")})
                            .join(QStringLiteral("\n\n")));
    // No segments gives empty text even with a query.
    EXPECT_EQ(MeetingIntelligence::transcriptEvidence({}, QStringLiteral("anything"), 0), QString());
    EXPECT_EQ(length(label), 64);
}

TEST(MeetingTranscriptEvidenceTest, AnExactFitIsWholeAndOneCharacterLessIsBounded)
{
    const QList<MeetingTranscriptSegment> segments = {segment(QStringLiteral("Invoices are typed in by hand."), 10),
                                                      segment(QStringLiteral("We close the month on day five."), 20)};
    const QString whole = MeetingIntelligence::transcriptEvidence(segments, QString(), 100000);
    const int size = static_cast<int>(length(whole));
    // A limit equal to the whole length returns the unlabelled whole.
    EXPECT_EQ(MeetingIntelligence::transcriptEvidence(segments, QString(), size), whole);
    // One grapheme less switches to the labelled, bounded form.
    const QString bounded = MeetingIntelligence::transcriptEvidence(segments, QString(), size - 1);
    EXPECT_TRUE(bounded.startsWith(label));
    EXPECT_LE(length(bounded), size - 1);
    // A limit of 63 cannot hold even the 64-grapheme label, so nothing is returned.
    EXPECT_EQ(MeetingIntelligence::transcriptEvidence(segments, QString(), 63), QString());
}

TEST(MeetingTranscriptEvidenceTest, LongSegmentsBecomeSeveralPassages)
{
    // 4000 characters split into passages of 1600, 1600 and 800, and each passage repeats the
    // header. The blank segment adds nothing.
    const MeetingTranscriptSegment longOne = segment(QString(4000, QLatin1Char('x')), 5);
    const MeetingTranscriptSegment blank = segment(QStringLiteral("   "), 6);
    const QString evidence = MeetingIntelligence::transcriptEvidence({longOne, blank}, QString(), 100000);
    const QString header = line(longOne, "00:05") + QLatin1Char('\n');
    EXPECT_EQ(evidence, header + QString(1600, QLatin1Char('x')) + QStringLiteral("\n\n") + header + QString(1600, QLatin1Char('x'))
                            + QStringLiteral("\n\n") + header + QString(800, QLatin1Char('x')));
}

TEST(MeetingTranscriptEvidenceTest, ABoundedSelectionFavoursRecentThenMatchingPassages)
{
    // Twenty segments of 1000 characters; the query matches segments 2 (two terms) and 5 (one).
    QList<MeetingTranscriptSegment> segments;
    for (int index = 0; index < 20; ++index) {
        // 142 copies of "filler " are 994 characters; with "tailNN" each text is 1000.
        QString text = QStringLiteral("filler ").repeated(142) + QStringLiteral("tail%1").arg(index, 2, 10, QLatin1Char('0'));
        if (index == 2)
            text.replace(0, 20, QStringLiteral("Invoices are in sap "));
        if (index == 5)
            text.replace(0, 20, QStringLiteral("invoices everywhere "));
        segments.append(segment(text, index * 60.0));
    }
    // Out of order on purpose.
    segments.swapItemsAt(0, 19);
    // Every passage has the same length, since headers share one format and all texts are 1000
    // characters.
    const qsizetype passage = length(line(segments[0], "00:00") + QLatin1Char('\n') + segments[0].text);
    const QString query = QStringLiteral("What did they say about invoices in SAP?");

    // remaining = 3 * (passage + 2) + 100: the recent budget (a third) takes exactly one passage,
    // the newest; the rest takes the best match (segment 2), then segment 5 when it fits.
    const int limit = static_cast<int>(64 + 3 * (passage + 2) + 100);
    const QString evidence = MeetingIntelligence::transcriptEvidence(segments, query, limit);
    ASSERT_TRUE(evidence.startsWith(label));
    EXPECT_LE(length(evidence), limit);
    const QStringList parts = evidence.mid(label.size()).split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("tail02")));
    EXPECT_TRUE(parts[1].endsWith(QStringLiteral("tail05")));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("tail19")));

    // The recent share never exceeds 5000 characters: with a huge limit (but below the whole)
    // only four recent passages fit, then the two matches; nothing unmatched and old.
    const QString large = MeetingIntelligence::transcriptEvidence(segments, query, 19000);
    const QStringList largeParts = large.mid(label.size()).split(QStringLiteral("\n\n"));
    QStringList tails;
    for (const QString& part : largeParts)
        tails.append(part.right(2));
    EXPECT_EQ(tails, QStringList({QStringLiteral("02"), QStringLiteral("05"), QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"),
                                  QStringLiteral("19")}));
}

TEST(MeetingTranscriptEvidenceTest, OnlyTheLastEightSegmentsCountAsRecent)
{
    // A long first segment makes the whole too big; the recent budget would hold nine short
    // passages, but the ninth from the end is not among the last eight segments.
    QList<MeetingTranscriptSegment> segments = {segment(QString(4800, QLatin1Char('x')), 0)};
    for (int index = 1; index <= 9; ++index)
        segments.append(segment(QStringLiteral("short passage %1 ").arg(index).repeated(5).trimmed(), index * 10.0));
    const QString evidence = MeetingIntelligence::transcriptEvidence(segments, QString(), 6000);
    ASSERT_TRUE(evidence.startsWith(label));
    const QStringList parts = evidence.mid(label.size()).split(QStringLiteral("\n\n"));
    // Only segments 2 to 9, the last eight, are kept; short passage 1 and the long passages are
    // left out.
    ASSERT_EQ(parts.size(), 8);
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("short passage 2")));
    EXPECT_TRUE(parts[7].endsWith(QStringLiteral("short passage 9")));
}

// Paged excerpts show their page number, and unpaged ones show "page: text". Blocks are joined by
// a blank line.
TEST(MeetingTranscriptEvidenceTest, DocumentBlocks)
{
    MeetingDocumentExcerpt paged;
    paged.reference.documentID = QUuid::createUuid();
    paged.reference.documentName = QStringLiteral("Report.pdf");
    paged.reference.page = 4;
    paged.text = QStringLiteral("Budget set quarterly.");
    MeetingDocumentExcerpt plain = paged;
    plain.reference.page.reset();
    plain.reference.documentName = QStringLiteral("notes.md");
    EXPECT_EQ(MeetingIntelligence::documentPassages({paged, plain}),
              QStringLiteral("[documentID: ") + meetingjson::uuidText(paged.reference.documentID)
                  + QStringLiteral("; file: Report.pdf; page: 4]\nBudget set quarterly.\n\n[documentID: ")
                  + meetingjson::uuidText(paged.reference.documentID) + QStringLiteral("; file: notes.md; page: text]\nBudget set quarterly."));
    // No excerpts give empty text.
    EXPECT_EQ(MeetingIntelligence::documentPassages({}), QString());
}
