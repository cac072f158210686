/*
 * Checks that MeetingCitations marks each file, page, recording time or quotation that the sample
 * meeting cannot back, and leaves everything else unchanged. A helper builds one session with two
 * documents and a two-passage transcript. Each table pairs an input with its expected output and
 * feeds it through MeetingCitations::checked, and through checkedGuidance in the second test,
 * which must give the same result. The first test uses the sourced mode, the second adds topics,
 * chat and more speech and uses every mode, and the third checks how checkedGuidance relabels a
 * heading that the model wrote itself.
 */
#include "meeting/intelligence/MeetingCitations.h"

#include <gtest/gtest.h>

namespace {

// Builds a transcript segment with only speaker, text and start and end seconds set; every other
// field keeps what MeetingTranscriptSegment's default constructor gives it.
MeetingTranscriptSegment passage(const QString& speaker, const QString& text, double start, double end)
{
    MeetingTranscriptSegment segment;
    segment.speaker = speaker;
    segment.text = text;
    segment.startTime = start;
    segment.endTime = end;
    return segment;
}

// A three-page PDF, a Markdown file and a 72-second recording in two passages.
MeetingSession meeting()
{
    MeetingSession session = MeetingSession::newDraft();
    MeetingDocument briefing;
    briefing.name = QStringLiteral("Q3 briefing.pdf");
    // Page 2 breaks its sentence with a newline, yet the case quoting "Approvals wait for two
    // SIGNATURES" is left unchanged, so line breaks and letter case do not stop a quotation
    // matching. Page 3 is the last page, so any citation of p. 7 is marked.
    briefing.pages = {{1, QStringLiteral("Quarterly briefing for the finance team.")},
                      {2, QStringLiteral("Approvals wait for\ntwo signatures before payment.")},
                      {3, QStringLiteral("Appendix: vendor list.")}};
    MeetingDocument notes;
    notes.name = QStringLiteral("notes.md");
    // notes.md has only page 1, which is why "(notes.md, p. 2)" gets the mark while a bare mention
    // of notes.md does not.
    notes.pages = {{1, QStringLiteral("The ledger is replaced after the audit.")}};
    session.documents = {briefing, notes};
    // The passages cover 0.4–30 s and 30.5–71.6 s. For example, 00:45 is 45 s, inside the Teams
    // passage, so it stands; 12:34 is 754 s and 1:02:03 is 3723 s, past the end, so both are
    // marked. A quotation said by Teams at 00:35 is found, but the same words placed at 00:12 fall
    // in the Me passage, which does not contain them.
    session.transcript = {passage(QStringLiteral("Me"), QStringLiteral("We process invoices by hand every week."), 0.4, 30),
                          passage(QStringLiteral("Teams"), QStringLiteral("The ledger stays until the audit is done."), 30.5, 71.6)};
    return session;
}

// Expected strings write `^` where this mark must appear, so the tables never depend on the mark's
// exact wording.
const QString mark = QString::fromUtf8(MeetingCitations::notFoundMark);

} // namespace

TEST(MeetingCitations, EverySourceTheMeetingCannotBackIsMarked)
{
    struct Case {
        const char* text;
        const char* expected; // "=" when unchanged; `^` stands for the mark
    };
    // Cases follow the groups in their comments. An unknown file is marked with or without a page,
    // a page may come before or after the file name, and a clock time, a requested file or a page
    // with no file is never treated as a source.
    const QList<Case> cases{
        // Files and pages.
        {"See [Q3 briefing.pdf, p. 2] for the approval rule.", "="},
        {"See Q3 briefing.pdf page 3 and notes.md.", "="},
        {"See p. 3 of Q3 briefing.pdf.", "="},
        {"See [Q3 briefing.pdf, p. 7] for the plan.", "See [Q3 briefing.pdf, p. 7]^ for the plan."},
        {"See (notes.md, p. 2).", "See (notes.md, p. 2)^."},
        {"See [budget.xlsx, p. 1] and [budget.pdf].", "See [budget.xlsx, p. 1]^ and [budget.pdf]^."},
        // Times on the recording.
        {"The transcript at 00:45 shows the ledger stays.", "="},
        {"The transcript at 12:34 shows a new ledger.", "The transcript at 12:34^ shows a new ledger."},
        {"Invoices are typed [00:12] Me, and [1:02:03] Teams.", "Invoices are typed [00:12] Me, and [1:02:03]^ Teams."},
        // Quotations given with a source.
        {"As the CFO said, \u201Cwe will replace the ledger next year\u201D [Q3 briefing.pdf, p. 7].",
         "As the CFO said, \u201Cwe will replace the ledger next year\u201D [Q3 briefing.pdf, p. 7]^."},
        {"\u201CApprovals wait for two SIGNATURES\u201D (Q3 briefing.pdf, p. 2)", "="},
        {"\u201CApprovals wait for two signatures\u201D (Q3 briefing.pdf, p. 1)", "\u201CApprovals wait for two signatures\u201D (Q3 briefing.pdf, p. 1)^"},
        {"Background file notes.md: \u201CThe ledger is replaced after the audit.\u201D", "="},
        {"Background file notes.md: \u201CThe ledger is replaced next year.\u201D", "Background file notes.md: \u201CThe ledger is replaced next year.\u201D^"},
        {"Completed recording 00:35 (Teams): \u201CThe ledger stays until the audit\u201D", "="},
        {"Completed recording 00:12 (Me): \u201CThe ledger stays until the audit\u201D",
         "Completed recording 00:12 (Me): \u201CThe ledger stays until the audit\u201D^"},
        {"\u201Cwe process invoices by hand\u201D \u2014 [00:03] Me", "="},
        {"notes.md says that \"the ledger is replaced after the audit\".", "="},
        {"notes.md says that \"the ledger goes next year\".", "notes.md says that \"the ledger goes next year\"^."},
        // Quotations the text gives to the transcript.
        {"In the transcript someone said \u201Cwe process invoices by hand\u201D.", "="},
        {"The recording has \u201Cwe bought a new ledger\u201D.", "The recording has \u201Cwe bought a new ledger\u201D^."},
        // Not sources: a clock time, a file named as a request, a page alone, quotations given to no source.
        {"Let us meet at 10:30 tomorrow. Ask them to send budget.xlsx, see p. 7.", "="},
        {"They call it \u201Cthe queue\u201D. Someone wrote \u201Cwe will replace everything\u201D.", "="},
    };
    const MeetingSession session = meeting();
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // With "=" the expected text is the input itself. Otherwise every `^` is replaced, so one
        // case can expect several marks, as with the two unknown budget files.
        const QString expected = QLatin1String(c.expected) == QLatin1String("=") ? text : QString::fromUtf8(c.expected).replace(QLatin1Char('^'), mark);
        // Streaming the input into the assertion names the failing case in the test output.
        EXPECT_EQ(MeetingCitations::checked(text, session, MeetingCitations::Quotations::sourced), expected) << c.text;
    }
}

TEST(MeetingCitations, EveryQuotedPassageMustBeFoundInTheMeetingWhenAsked)
{
    MeetingSession session = meeting();
    session.transcript << passage(QStringLiteral("Teams"), QStringLiteral("Anna: we don’t scan the paper ones, honestly."), 72, 80)
                       << passage(QStringLiteral("Teams"), QStringLiteral("No, the approvals queue is a real problem."), 81, 84)
                       // Said on the other channel while the second passage ran.
                       << passage(QStringLiteral("Me"), QStringLiteral("I don't think invoices are a problem, but approvals are slow."), 62, 68);
    // The topic's title and notes become text that quotations can be found in, as the "Invoice
    // approval workflow" case shows.
    MeetingTopic topic;
    topic.title = QStringLiteral("Invoice approval workflow");
    topic.notes = QStringLiteral("Ask Anna about the backlog of scanned invoices");
    session.topics = {topic};
    MeetingChatMessage asked;
    asked.role = QStringLiteral("user");
    asked.text = QStringLiteral("Keep it short and about the ledger plan");
    // The assistant's reply says "The ledger goes next spring.", yet quoting "the ledger goes next
    // spring" is expected to be marked. So only the user's message backs a quotation here.
    MeetingChatMessage answered;
    answered.role = QStringLiteral("assistant");
    answered.text = QStringLiteral("The ledger goes next spring.");
    session.chat = {asked, answered};

    struct Case {
        const char* text;
        const char* expected; // "=" when unchanged; `^` stands for the mark
    };
    const QList<Case> cases{
        // Invented: said by no one, written nowhere.
        {"Anna said \u201Cwe will replace the ledger next year\u201D.", "Anna said \u201Cwe will replace the ledger next year\u201D^."},
        {"Anna said \"we bought a new ledger\", then \u201Cthe ledger goes next spring\u201D.",
         "Anna said \"we bought a new ledger\"^, then \u201Cthe ledger goes next spring\u201D^."},
        // Found, whatever the case, punctuation, apostrophes and spacing: in the transcript, a
        // document, the plan, the facilitator's notes or messages.
        {"Anna said \u201CWe process invoices by hand\u201D and \u201Cwe don't scan the paper ones honestly\u201D.", "="},
        {"The briefing has \u201Capprovals wait for two signatures, before payment\u201D.", "="},
        {"Under \u201CInvoice approval workflow\u201D you noted \u201Cask Anna about the backlog\u201D.", "="},
        {"You asked me to \u201Ckeep it short and about the ledger plan\u201D.", "="},
        // Not passages: a name of two words, a question to ask.
        {"They call it \u201Cthe queue\u201D. Ask \u201CWho signs invoices above the limit?\u201D", "="},
        // A quotation given with a source is checked by its source, as before, and found alike:
        // whatever the case, punctuation, apostrophes and spacing, in the recording, the
        // transcript, at a time or in a document.
        {"\u201CApprovals wait for two signatures\u201D (Q3 briefing.pdf, p. 1)", "\u201CApprovals wait for two signatures\u201D (Q3 briefing.pdf, p. 1)^"},
        {"In the recording, Ben said \u201Cno the approvals queue is a real problem\u201D", "="},
        {"The transcript shows \u201CI don\u2019t think invoices are a problem\u201D", "="},
        {"Ben said \u201CI don\u2019t think invoices are a problem\u201D [01:05]", "="},
        {"\u201Capprovals wait for two signatures, before payment\u201D (Q3 briefing.pdf, p. 2)", "="},
        {"In the recording, Ben said \u201Cno, the invoices queue is a real problem\u201D",
         "In the recording, Ben said \u201Cno, the invoices queue is a real problem\u201D^"},
        {"Ben said \u201Cno the approvals queue is a real problem\u201D [01:05]", "Ben said \u201Cno the approvals queue is a real problem\u201D [01:05]^"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString expected = QLatin1String(c.expected) == QLatin1String("=") ? text : QString::fromUtf8(c.expected).replace(QLatin1Char('^'), mark);
        // Both entry points must agree on every case: checkedGuidance checks quotations the way
        // every mode does.
        EXPECT_EQ(MeetingCitations::checked(text, session, MeetingCitations::Quotations::every), expected) << c.text;
        EXPECT_EQ(MeetingCitations::checkedGuidance(text, session), expected) << c.text;
    }
    // An edit proposal's own wording is left alone: only the quotations given to a source or to
    // the transcript are checked.
    const QString invented = QStringLiteral("Anna said \u201Cwe will replace the ledger next year\u201D.");
    // In sourced mode, a quotation attributed only to a person is not checked, so the invented
    // sentence comes back untouched.
    EXPECT_EQ(MeetingCitations::checked(invented, session, MeetingCitations::Quotations::sourced), invented);
}

TEST(MeetingCitations, GuidanceWrittenByTheModelNeverStandsUnderTheCheckedHeading)
{
    // The model's own heading carries a colon and cites page 7 of a three-page file. The expected
    // output replaces that heading line with the "not checked" label, marks the p. 7 citation and
    // leaves the following bullets and the "Ask next" section as written.
    const QString written = QStringLiteral("What is already known:\n\u2022 Background file Q3 briefing.pdf, p. 7: \u201Cwe will replace the ledger\u201D\n"
                                           "\u2022 The CFO owns the ledger.\n\nAsk next\nAsk who approves invoices.");
    EXPECT_EQ(MeetingCitations::checkedGuidance(written, meeting()),
              QStringLiteral("Reported by your AI assistant (not checked)\n\u2022 Background file Q3 briefing.pdf, p. 7: \u201Cwe will replace the "
                             "ledger\u201D")
                  + mark + QStringLiteral("\n\u2022 The CFO owns the ledger.\n\nAsk next\nAsk who approves invoices."));
}
