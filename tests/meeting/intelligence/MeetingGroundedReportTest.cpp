/*
 * Checks how MeetingGroundedReport turns chat-model extractions into a report that claims only
 * what the transcript says. Each extraction's facts, actions and suggestions cite a segment id and
 * a quote. The report constructor keeps a finding only when its quote is found word for word in
 * that segment, and it stores the segment's own spelling. It also drops denied or unsupported
 * findings and duplicates, and orders the rest by segment start time. markdown then renders the
 * kept findings, the meeting's fields and its open topics into fixed sections. One test decodes
 * findings from JSON with MeetingStrictDecoder, so the whole path from the model's reply is
 * covered.
 */
#include "meeting/intelligence/MeetingGroundedReport.h"
#include "meeting/intelligence/MeetingStrictDecoder.h"
#include "meeting/model/MeetingSession.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a segment lasting five seconds from its start, spoken by "Me" unless a speaker is named.
// Findings reach a segment only through idOf, so each test keeps the returned segment in order to
// cite it.
MeetingTranscriptSegment segment(const QString& text, double start, const QString& speaker = QStringLiteral("Me"))
{
    MeetingTranscriptSegment s;
    s.text = text;
    s.startTime = start;
    s.endTime = start + 5;
    s.speaker = speaker;
    return s;
}

// Findings cite segments by this text: the id without braces, upper-cased. A citation in any other
// form, such as "not-a-uuid" below, names no segment.
QString idOf(const MeetingTranscriptSegment& s)
{
    return s.id.toString(QUuid::WithoutBraces).toUpper();
}

// Wraps a fact list into an extraction with no actions or suggestions, so one report can be built
// from several such parts.
MeetingReportExtraction facts(const QList<MeetingReportExtraction::Fact>& list)
{
    MeetingReportExtraction extraction;
    extraction.facts = list;
    return extraction;
}

// A next step with only its segment and quote. Owner and due date stay unset unless the `with`
// helper below adds them.
MeetingReportExtraction::Action action(const MeetingTranscriptSegment& s, const QString& quote)
{
    MeetingReportExtraction::Action a;
    a.segmentID = idOf(s);
    a.quote = quote;
    return a;
}

} // namespace

TEST(MeetingGroundedReport, NormalisesAndMatchesWordsInTheSegmentsOwnSpelling)
{
    // Curly quotes and apostrophes become word breaks, letters are lower-cased and punctuation is
    // dropped. So "Haven’t" gives "haven t" and the trailing "yet!’" gives "yet".
    EXPECT_EQ(MeetingGroundedReport::normalized(QStringLiteral("\u2018Haven\u2019t AGREED, yet!\u2019")), QStringLiteral("haven t agreed yet"));
    // Accented letters and digits survive; the dash between words counts as a break and leaves a
    // single space.
    EXPECT_EQ(MeetingGroundedReport::normalized(QStringLiteral("Café – naïve 42")), QStringLiteral("café naïve 42"));
    // The returned text is the segment's own span, with its lower case and double space, although
    // the quote's capitals and newline differ.
    EXPECT_EQ(MeetingGroundedReport::verbatimMatch(QStringLiteral("the PROCESS\nis slow"), QStringLiteral("Honestly the process  is slow and manual")),
              QStringLiteral("the process  is slow"));
    // Contractions are not expanded: "it is" does not match "it's".
    EXPECT_FALSE(MeetingGroundedReport::verbatimMatch(QStringLiteral("it is slow"), QStringLiteral("it's slow")));
    // A quote cut inside a word prints the whole word; the transcript's words stay its own.
    const QString invoices = QStringLiteral("Our finance team processes twelve hundred invoices; we don\u2019t wait.");
    // The match widens to word boundaries in both directions, so a quote starting inside "finance"
    // and ending inside "twelve" prints both words whole.
    EXPECT_EQ(MeetingGroundedReport::verbatimMatch(QStringLiteral("nance team processes twel"), invoices),
              QStringLiteral("finance team processes twelve"));
    // The curly apostrophe inside the word comes from the transcript and is not normalised away in
    // the result.
    EXPECT_EQ(MeetingGroundedReport::verbatimMatch(QStringLiteral("on\u2019t wai"), invoices), QStringLiteral("don\u2019t wait"));
    EXPECT_EQ(MeetingGroundedReport::verbatimMatch(QStringLiteral("invoices; we"), invoices), QStringLiteral("invoices; we"));
    // A quote of only whitespace normalises to nothing and must never match.
    EXPECT_FALSE(MeetingGroundedReport::verbatimMatch(QStringLiteral("  \n "), QStringLiteral("anything")));
    // Regular-expression characters in a quote are plain text.
    EXPECT_EQ(MeetingGroundedReport::verbatimMatch(QStringLiteral("costs (approx.) $5*"), QStringLiteral("it costs (approx.) $5* a unit")),
              QStringLiteral("costs (approx.) $5*"));
    // Key terms keep the first five letters of each content word: "automate" gives "autom",
    // "invoice" gives "invoi" and "approvals" gives "appro". "We", "will" and "the" give no term.
    EXPECT_EQ(MeetingGroundedReport::keyTerms(QStringLiteral("We will automate the invoice approvals")),
              (QSet<QString>{QStringLiteral("autom"), QStringLiteral("invoi"), QStringLiteral("appro")}));
}

TEST(MeetingGroundedReport, KeepsOnlyFactsItsSegmentStates)
{
    // Start times 30, 10 and 20 are out of list order, so the test can show facts sorted by start
    // time.
    const MeetingTranscriptSegment slow = segment(QStringLiteral("Honestly the process is slow and manual"), 30);
    const MeetingTranscriptSegment manual = segment(QStringLiteral("We do it by hand every week. It is very time-consuming."), 10);
    const MeetingTranscriptSegment vendor = segment(QStringLiteral("We have not yet agreed on the vendor, but we agreed to pilot it in March"), 20);
    const QList<MeetingTranscriptSegment> transcript{slow, manual, vendor};
    const auto fact = [](const QString& category, const MeetingTranscriptSegment& s, const QString& quote) {
        return MeetingReportExtraction::Fact{category, idOf(s), quote};
    };

    // Two extractions are given, as from two parts of a meeting, and duplicates are caught across
    // both. Only one of the first three process facts survives: the first two are the same quote
    // once normalised, under categories that differ only in case, and "is slow" is too short to be
    // kept. The "not-a-uuid" fact and the fact citing a fresh random id name no segment. "We have
    // not yet agreed on the vendor" is denied, and of the two pains only the second is expected.
    const MeetingGroundedReport report({facts({fact(QStringLiteral("process"), slow, QStringLiteral("the PROCESS\nis slow")),
                                               fact(QStringLiteral("Process"), slow, QStringLiteral("the process is slow")),
                                               fact(QStringLiteral("process"), slow, QStringLiteral("is slow")), // 7 characters
                                               fact(QStringLiteral("pain"), manual, QStringLiteral("We do it by hand every week")),
                                               fact(QStringLiteral("pain"), manual, QStringLiteral("It is very time-consuming")),
                                               fact(QStringLiteral("decision"), vendor, QStringLiteral("We have not yet agreed on the vendor")),
                                               fact(QStringLiteral("decision"), vendor, QStringLiteral("we agreed to pilot it in March")),
                                               fact(QStringLiteral("system"), vendor, QStringLiteral("not-a-uuid quote here")),
                                               MeetingReportExtraction::Fact{QStringLiteral("system"), QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                                             QStringLiteral("we agreed to pilot it")}}),
                                        // The same sentence from a later part: once as process, again as volume.
                                        facts({fact(QStringLiteral("process"), slow, QStringLiteral("the process is slow")),
                                               fact(QStringLiteral("volume"), slow, QStringLiteral("the process is slow"))})},
                                       transcript);

    // Each kept fact is flattened to "category:quote", so order and content are checked together.
    QStringList seen;
    for (const MeetingGroundedReport::Fact& f : report.facts)
        seen << f.category + QLatin1Char(':') + f.quote;
    // By start time: the pain (10 s), the decision (20 s), then the process facts (30 s).
    EXPECT_EQ(seen, (QStringList{QStringLiteral("pain:It is very time-consuming"), QStringLiteral("decision:we agreed to pilot it in March"),
                                 QStringLiteral("process:the process is slow"), QStringLiteral("volume:the process is slow")}));
    // A kept fact carries its whole segment, and it must equal the one cited.
    EXPECT_EQ(report.facts[2].segment, slow);
}

TEST(MeetingGroundedReport, ADenialAnywhereBeforeItsWordInTheQuotesClauseKeepsTheFindingOutOfTheDocument)
{
    // One sentence per case, turned into its own one-segment transcript.
    struct Case {
        const char* sentence;
        const char* category; // a fact category, or "action" for a next step
        const char* quote;
        bool kept;
    };
    // Each case expects either exactly one kept finding or none, and the same answer from the
    // rendered document.
    const QList<Case> cases{
        {"We never said it was agreed to move approvals to a shared queue.", "decision", "it was agreed to move approvals to a shared queue", false},
        {"We never said it was agreed to move approvals to a shared queue.", "action", "it was agreed to move approvals to a shared queue", false},
        {"Approvals by email are not a problem for us at all.", "pain", "Approvals by email are not a problem", false},
        {"Approvals by email are not a problem for us at all.", "pain", "a problem for us at all", false},
        {"Honestly, it isn’t time-consuming any more.", "pain", "time-consuming any more", false},
        {"We are not going to move the approvals this year.", "action", "going to move the approvals this year", false},
        {"Nothing has been formally decided about the vendor.", "decision", "formally decided about the vendor", false},
        // Denials and doubts farther from their word, across commas.
        {"I don't think invoices are a problem, but approvals are slow.", "pain", "invoices are a problem", false},
        {"It is not true at all that we decided to buy a new scanner.", "decision", "we decided to buy a new scanner", false},
        {"Nobody in this room has ever agreed to close the Leeds office.", "decision", "agreed to close the Leeds office", false},
        {"Nobody in this room has ever agreed to close the Leeds office.", "action", "agreed to close the Leeds office", false},
        {"Scanning has honestly never been much of a problem here.", "pain", "much of a problem here", false},
        {"Nobody said approvals were a problem.", "pain", "approvals were a problem", false},
        {"No one, as far as I know, has decided to replace the ledger.", "decision", "decided to replace the ledger", false},
        {"I doubt that the approvals are really the bottleneck.", "pain", "the approvals are really the bottleneck", false},
        {"We approve them without any real difficulty.", "pain", "any real difficulty", false},
        // A "no" inside its sentence denies, whatever stands after it.
        {"There was no, I repeat no, problem with the scanner.", "pain", "problem with the scanner", false},
        {"There was no \u2014 really no \u2014 bottleneck at the scanner.", "pain", "bottleneck at the scanner", false},
        {"There is no, I repeat no, need to move the approvals.", "action", "need to move the approvals", false},
        // Statements the denial does not reach: another sentence, a turn with "but" or "however",
        // a word before the denial, or words that hold a negation but deny nothing.
        {"It was agreed to move approvals to a shared queue.", "decision", "agreed to move approvals to a shared queue", true},
        {"It was agreed to move approvals to a shared queue.", "action", "agreed to move approvals to a shared queue", true},
        {"Email is not a problem. The approvals are slow.", "pain", "The approvals are slow", true},
        {"No, the approvals queue is a real problem for us.", "pain", "the approvals queue is a real problem", true},
        {"Is email fine? \u201CNo \u2014 the approvals queue is a real problem.\u201D", "pain", "the approvals queue is a real problem", true},
        {"Invoices aren’t slow, but the approvals are slow.", "pain", "the approvals are slow", true},
        {"Invoices aren’t slow, but the approvals are slow.", "pain", "Invoices aren’t slow", false},
        {"I don't think invoices are a problem, but approvals are slow.", "pain", "approvals are slow", true},
        {"Nobody complained about invoices, however the approvals are a problem.", "pain", "the approvals are a problem", true},
        {"Approvals are slow and nobody disputes it.", "pain", "Approvals are slow", true},
        {"We agreed not to renew the scanner contract.", "decision", "We agreed not to renew the scanner contract", true},
        {"No later than Friday we will send the summary to finance.", "action", "we will send the summary to finance", true},
        {"It is not just slow, it is a real bottleneck.", "pain", "it is a real bottleneck", true},
        {"Without the new scanner, the approvals are slow.", "pain", "the approvals are slow", true},
        // Words about doubt that affirm.
        {"Without a doubt the scanner is the bottleneck.", "pain", "Without a doubt the scanner is the bottleneck", true},
        {"Beyond doubt, the scanner is the bottleneck.", "pain", "the scanner is the bottleneck", true},
        {"I have no doubts the scanner is the bottleneck.", "pain", "the scanner is the bottleneck", true},
        {"Doubtless the scanner is the bottleneck.", "pain", "Doubtless the scanner is the bottleneck", true},
        {"Undoubtedly the scanner is the bottleneck.", "pain", "Undoubtedly the scanner is the bottleneck", true},
        // A denial is weighed within the clause of the finding's word, however much the quote
        // spans. (The quotes of whole sentences stop short of the final full stop: without a
        // finding, the summary lists the transcript itself, which must not pass for one.)
        {"No. We agreed to keep the paper archive until June.", "decision", "No. We agreed to keep the paper archive until June", true},
        {"No; we agreed to move the archive to the cloud.", "decision", "No; we agreed to move the archive to the cloud", true},
        {"No; we agreed to move the archive to the cloud.", "action", "No; we agreed to move the archive to the cloud", true},
        {"I don't think invoices are a problem, but approvals are slow.", "pain", "I don't think invoices are a problem, but approvals are slow",
         true},
        // ... and still counts there: the word stands only in a denied clause, or the full stop of
        // a title ends no sentence.
        {"No. We never agreed to keep the paper archive.", "decision", "No. We never agreed to keep the paper archive", false},
        {"Email is not a problem; the approvals are quick.", "pain", "Email is not a problem; the approvals are quick", false},
        {"I don't think Mr. Jones is the bottleneck.", "pain", "I don't think Mr. Jones is the bottleneck", false},
    };
    // One session is reused. Its transcript is replaced on every pass, so markdown sees only that
    // case's segment.
    MeetingSession meeting;
    for (const Case& c : cases) {
        const MeetingTranscriptSegment s = segment(QString::fromUtf8(c.sentence), 1);
        const QString quote = QString::fromUtf8(c.quote);
        // Next steps carry no category, so "action" selects the "actions" array instead of naming
        // a fact category.
        const bool isAction = QLatin1String(c.category) == QLatin1String("action");
        // The extraction reply as the chat model sends it.
        QJsonObject finding{{QStringLiteral("segmentID"), idOf(s)}, {QStringLiteral("quote"), quote}};
        if (!isAction)
            finding.insert(QStringLiteral("category"), QString::fromUtf8(c.category));
        // The reply holds a single finding under "actions" or "facts". It is serialised and then
        // decoded by MeetingStrictDecoder, as a real reply would be.
        const QJsonObject reply{{isAction ? QStringLiteral("actions") : QStringLiteral("facts"), QJsonArray{finding}}};
        const MeetingGroundedReport report({MeetingStrictDecoder::decodeReportExtraction(QString::fromUtf8(QJsonDocument(reply).toJson()))}, {s});
        // The count covers facts and actions together, since a case yields at most one of them.
        EXPECT_EQ(report.facts.size() + report.actions.size(), c.kept ? 1 : 0) << c.sentence << " / " << c.category << " / " << quote.toStdString();
        meeting.transcript = {s};
        // A next step appears as a table cell "| quote |", and a fact appears as the quote in
        // curly quotes followed by " —" before its source. Checking the document catches findings
        // that the lists keep but the rendering loses or changes, and the reverse.
        const QString line = isAction ? QStringLiteral("| ") + quote + QStringLiteral(" |") : QStringLiteral("\u201C") + quote + QStringLiteral("\u201D \u2014");
        EXPECT_EQ(report.markdown(meeting).contains(line), c.kept) << c.sentence << " / " << c.category << " / " << quote.toStdString();
    }
}

TEST(MeetingGroundedReport, FindingsQuoteWholeWordsOfTheirSegment)
{
    // The quote cuts "finance" at its start and ends on a whole word.
    const MeetingTranscriptSegment s = segment(QStringLiteral("Our finance team processes twelve hundred invoices a month."), 4);
    const MeetingGroundedReport report({facts({MeetingReportExtraction::Fact{QStringLiteral("volume"), idOf(s),
                                                                             QStringLiteral("nance team processes twelve hundred")}})},
                                       {s});
    ASSERT_EQ(report.facts.size(), 1);
    // The stored quote is the widened, whole-word text, not the model's fragment.
    EXPECT_EQ(report.facts[0].quote, QStringLiteral("finance team processes twelve hundred"));
}

TEST(MeetingGroundedReport, NextStepsKeepOnlyTheOwnersAndDatesTheTranscriptAssigns)
{
    // The same promise in the first person, once from the local speaker "Me" at 5 s and once from
    // the remote "Teams" channel at 6 s.
    const MeetingTranscriptSegment mine = segment(QStringLiteral("Right. I will send the summary by Friday."), 5, QStringLiteral("Me"));
    const MeetingTranscriptSegment theirs = segment(QStringLiteral("I will send the summary"), 6, QStringLiteral("Teams"));
    // One long segment holds an owner and a date, their denials, an unrelated task, a denied step
    // and a closing courtesy, so each case picks different evidence from the same text.
    const MeetingTranscriptSegment analyst =
        segment(QStringLiteral("The analyst is going to send the summary to finance by Friday. The analyst is not responsible for the summary. "
                               "We will send the summary by Friday. We will send the summary, but not by Friday. The analyst is going to "
                               "book the venue. I will not send the summary. Thanks for your time today."),
                8, QStringLiteral("Teams"));
    const QList<MeetingTranscriptSegment> transcript{mine, theirs, analyst};

    struct Case {
        const char* name;
        MeetingReportExtraction::Action action;
        bool kept;
        QString owner;
        QString dueDate;
    };
    // Fills in owner and date with their evidence; a null segment pointer leaves that citation
    // empty.
    const auto with = [](MeetingReportExtraction::Action a, std::optional<QString> owner, const MeetingTranscriptSegment* ownerSegment,
                         std::optional<QString> ownerQuote, std::optional<QString> due = std::nullopt,
                         const MeetingTranscriptSegment* dateSegment = nullptr, std::optional<QString> dateQuote = std::nullopt) {
        a.owner = owner;
        a.ownerQuote = ownerQuote;
        if (ownerSegment)
            a.ownerSegmentID = idOf(*ownerSegment);
        a.dueDate = due;
        a.dateQuote = dateQuote;
        if (dateSegment)
            a.dateSegmentID = idOf(*dateSegment);
        return a;
    };
    const QString analystStep = QStringLiteral("The analyst is going to send the summary to finance by Friday");
    // The text the report stores for an owner or due date it cannot support from the transcript.
    const QString stated = QStringLiteral("Not stated");
    // Every kept case keeps the step itself; only the owner and the date vary. First person counts
    // as the local speaker only when the owner quote comes from a "Me" segment, and the date is
    // "Not stated" there because none is given. The named owner is stored without its surrounding
    // spaces. A denied owner or deadline, or an owner quote about another task, clears that field
    // but not the step.
    const QList<Case> cases{
        {"my own step", with(action(mine, QStringLiteral("I will send the summary by Friday")), QStringLiteral("Me"), &mine,
                             QStringLiteral("I will send the summary")),
         true, QStringLiteral("Me"), stated},
        {"first person from the remote channel", with(action(mine, QStringLiteral("I will send the summary by Friday")), QStringLiteral("Me"),
                                                      &theirs, QStringLiteral("I will send the summary")),
         true, stated, stated},
        {"named owner and date", with(action(analyst, analystStep), QStringLiteral(" The analyst "), &analyst,
                                      QStringLiteral("The analyst is going to send the summary to finance"), QStringLiteral("Friday"), &analyst,
                                      QStringLiteral("We will send the summary by Friday")),
         true, QStringLiteral("The analyst"), QStringLiteral("Friday")},
        {"denied owner and deadline", with(action(analyst, analystStep), QStringLiteral("The analyst"), &analyst,
                                           QStringLiteral("The analyst is not responsible for the summary"), QStringLiteral("Friday"), &analyst,
                                           QStringLiteral("We will send the summary, but not by Friday")),
         true, stated, stated},
        {"owner quote about something else", with(action(analyst, analystStep), QStringLiteral("The analyst"), &analyst,
                                                  QStringLiteral("The analyst is going to book the venue")),
         true, stated, stated},
        {"denied step", action(analyst, QStringLiteral("I will not send the summary")), false, {}, {}},
        {"no next-step phrase", action(analyst, QStringLiteral("Thanks for your time today")), false, {}, {}},
    };
    for (const Case& c : cases) {
        MeetingReportExtraction extraction;
        extraction.actions = {c.action};
        const MeetingGroundedReport report({extraction}, transcript);
        // ASSERT ends the test on a wrong count before the checks below index the first action.
        ASSERT_EQ(report.actions.size(), c.kept ? 1 : 0) << c.name;
        if (!c.kept)
            continue;
        EXPECT_EQ(report.actions[0].owner, c.owner) << c.name;
        EXPECT_EQ(report.actions[0].dueDate, c.dueDate) << c.name;
    }
}

TEST(MeetingGroundedReport, QuestionsMustAskAndClaimNoMoreThanTheirEvidence)
{
    // Evidence for the suggestions; "costly" appears only in its second clause.
    const MeetingTranscriptSegment s = segment(QStringLiteral("Approvals are checked by hand and the checks are costly for us"), 3);
    const auto suggestion = [&](const QString& question, const QString& quote) {
        return MeetingReportExtraction::Suggestion{question, idOf(s), quote};
    };
    MeetingReportExtraction extraction;
    // Two are kept, in order: the first question, trimmed, and the fifth. Dropped are a bare
    // phrase with a question mark and a question ending in a full stop. Also dropped is a question
    // adding "costly" and "manual", which its quote "Approvals are checked by hand" does not
    // state, and the last, which repeats the first but for case.
    extraction.suggestions = {suggestion(QStringLiteral(" Could the approval step be automated? "), QStringLiteral("Approvals are checked by hand")),
                              suggestion(QStringLiteral("Automate approvals?"), QStringLiteral("Approvals are checked by hand")),
                              suggestion(QStringLiteral("Could we automate approvals."), QStringLiteral("Approvals are checked by hand")),
                              suggestion(QStringLiteral("Could we replace the costly manual checks?"), QStringLiteral("Approvals are checked by hand")),
                              suggestion(QStringLiteral("Could we replace the costly checks?"), QStringLiteral("the checks are costly for us")),
                              suggestion(QStringLiteral("could the approval step be automated?"), QStringLiteral("Approvals are checked by hand"))};
    const MeetingGroundedReport report({extraction}, {s});
    // ASSERT guards the indexing below.
    ASSERT_EQ(report.suggestions.size(), 2);
    EXPECT_EQ(report.suggestions[0].question, QStringLiteral("Could the approval step be automated?"));
    EXPECT_EQ(report.suggestions[1].question, QStringLiteral("Could we replace the costly checks?"));
}

TEST(MeetingGroundedReport, MarkdownOfAReportWithoutFindings)
{
    MeetingSession meeting;
    // Markdown characters in the title are escaped in the heading.
    meeting.title = QStringLiteral("Q3 *plan*");
    // An empty company renders as "Not stated".
    meeting.company.clear();
    meeting.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30));
    // Segments are stored out of time order. Without findings, the summary quotes the first three
    // by start time, so "fourth" at 4000 s is left out. Times show whole minutes and seconds with
    // the fraction dropped: 0.4 s gives [00:00], 754.9 s gives [12:34], and 3725 s gives [62:05],
    // with minutes not carried into hours. The pipe is escaped and the newline flattened to a
    // space.
    meeting.transcript = {segment(QStringLiteral("third"), 3725, QStringLiteral("Remote_1")), segment(QStringLiteral("first a | b\nc"), 0.4),
                          segment(QStringLiteral("second"), 754.9), segment(QStringLiteral("fourth"), 4000)};
    MeetingTopic pending;
    pending.question = QStringLiteral("What is the budget?");
    MeetingTopic inProgress;
    inProgress.question = QStringLiteral("Who signs off?");
    inProgress.status = MeetingTopicStatus::inProgress;
    MeetingTopic covered;
    covered.question = QStringLiteral("Covered already?");
    covered.status = MeetingTopicStatus::covered;
    MeetingTopic headline; // a heading without a question is listed by its title
    headline.title = QStringLiteral("Budget *owners*");
    headline.question = QStringLiteral("  ");
    MeetingTopic blank; // nothing to list
    // Open points keep the topics' order: pending and in-progress topics are listed, the covered
    // one is skipped, the heading falls back to its title because its question is blank, and the
    // empty topic is skipped.
    meeting.topics = {pending, covered, inProgress, headline, blank};

    // A fixed locale, so the expected date text does not follow the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QString date = english.toString(QDate(2026, 3, 4), QLocale::LongFormat) + QStringLiteral(", ") + english.toString(QTime(9, 30), QLocale::ShortFormat);
    // Every empty section still renders its heading and "Not stated.", suggestions have their own
    // message, and the document ends with a newline.
    const QString expected = QStringList{
        QStringLiteral("# Q3 \\*plan\\*"), QString(), QStringLiteral("**Company:** Not stated"), QString(), QStringLiteral("**Date:** ") + date, QString(),
        QStringLiteral("## Summary"), QString(),
        QStringLiteral("- \u201Cfirst a \\| b c\u201D \u2014 [00:00] Me"),
        QStringLiteral("- \u201Csecond\u201D \u2014 [12:34] Me"),
        QStringLiteral("- \u201Cthird\u201D \u2014 [62:05] Remote\\_1"),
        QString(), QStringLiteral("## Processes and volumes"), QString(), QStringLiteral("Not stated."),
        QString(), QStringLiteral("## Systems and automation"), QString(), QStringLiteral("Not stated."),
        QString(), QStringLiteral("## Explicitly stated challenges"), QString(), QStringLiteral("Not stated."),
        QString(), QStringLiteral("## Decisions explicitly stated"), QString(), QStringLiteral("Not stated."),
        QString(), QStringLiteral("## Next steps mentioned"), QString(), QStringLiteral("Not stated."),
        QString(), QStringLiteral("## Suggestions to explore"), QString(), QStringLiteral("No suggestions generated."),
        QString(), QStringLiteral("## Open discussion points"), QString(), QStringLiteral("- What is the budget?"), QStringLiteral("- Who signs off?"),
        QStringLiteral("- Budget \\*owners\\*"),
        QString(), QStringLiteral("## Source transcript"), QString(),
        QStringLiteral("The complete timestamped transcript and original audio are saved with this meeting in Quillvoice."),
    }.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // A default-constructed report has no findings.
    EXPECT_EQ(MeetingGroundedReport().markdown(meeting, english), expected);
}

TEST(MeetingGroundedReport, MarkdownListsFindingsSummaryFirstFourAndTheStepsTable)
{
    MeetingSession meeting;
    meeting.title = QStringLiteral("Discovery");
    meeting.company = QStringLiteral("Acme");
    QList<MeetingTranscriptSegment> transcript;
    MeetingReportExtraction extraction;
    for (int i = 0; i < 6; ++i) {
        // Segment i starts at 60 × (6 − i) s, so number 5 starts first, at 60 s, and number 0
        // last, at 360 s.
        transcript << segment(QStringLiteral("Invoices take ages, process number %1").arg(i), 60.0 * (6 - i));
        extraction.facts << MeetingReportExtraction::Fact{QStringLiteral("process"), idOf(transcript.last()),
                                                           QStringLiteral("process number %1").arg(i)};
    }
    // A remote next step at 1 s with a pipe in its text, which the table must escape.
    transcript << segment(QStringLiteral("We will send the | summary"), 1, QStringLiteral("Teams"));
    extraction.actions << action(transcript.last(), QStringLiteral("We will send the | summary"));
    meeting.transcript = transcript;

    // Splitting into lines lets the test find sections by their heading and check fixed offsets
    // from it.
    const QStringList lines = MeetingGroundedReport({extraction}, transcript).markdown(meeting).split(QLatin1Char('\n'));
    const qsizetype summary = lines.indexOf(QStringLiteral("## Summary"));
    // The first four by start time: numbers 5, 4, 3, 2.
    EXPECT_EQ(lines.mid(summary + 2, 5), (QStringList{QStringLiteral("- \u201Cprocess number 5\u201D \u2014 [01:00] Me"),
                                                       QStringLiteral("- \u201Cprocess number 4\u201D \u2014 [02:00] Me"),
                                                       QStringLiteral("- \u201Cprocess number 3\u201D \u2014 [03:00] Me"),
                                                       QStringLiteral("- \u201Cprocess number 2\u201D \u2014 [04:00] Me"), QString()}));
    // The processes section lists all six facts, not four. After the heading and a blank line the
    // facts fill offsets 2 to 7, number 0 last, and a blank line closes the list.
    const qsizetype processes = lines.indexOf(QStringLiteral("## Processes and volumes"));
    EXPECT_EQ(lines[processes + 8], QString());
    EXPECT_TRUE(lines[processes + 7].startsWith(QStringLiteral("- \u201Cprocess number 0")));
    const qsizetype steps = lines.indexOf(QStringLiteral("## Next steps mentioned"));
    // Owner and due date fall back to "Not stated", and the source column holds the segment's
    // label, [00:01] Teams.
    EXPECT_EQ(lines.mid(steps + 2, 3), (QStringList{QStringLiteral("| Next step \u2014 exact transcript evidence | Owner | Due date | Source |"),
                                                     QStringLiteral("| --- | --- | --- | --- |"),
                                                     QStringLiteral("| We will send the \\| summary | Not stated | Not stated | [00:01] Teams |")}));
    // With no topics, the open-points section is left out entirely.
    EXPECT_FALSE(lines.contains(QStringLiteral("## Open discussion points")));
    EXPECT_TRUE(lines.contains(QStringLiteral("**Company:** Acme")));

    // A start time that is not a number, or too large for whole seconds, still gets a label.
    MeetingTranscriptSegment odd = segment(QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN());
    // A start time that is not a number counts as zero seconds.
    EXPECT_EQ(MeetingGroundedReport::sourceLabel(odd), QStringLiteral("[00:00] Me"));
    odd.startTime = std::numeric_limits<double>::infinity();
    // Infinity clamps to the largest signed 64-bit count of seconds: 153722867280912930 minutes ×
    // 60 + 7 = 9223372036854775807.
    EXPECT_TRUE(MeetingGroundedReport::sourceLabel(odd).startsWith(QStringLiteral("[153722867280912930:07]")));
}
