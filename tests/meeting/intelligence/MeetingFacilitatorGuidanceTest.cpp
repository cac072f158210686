/*
 * Checks MeetingFacilitatorGuidance end to end and piece by piece. prepare must refuse when cloud
 * guidance is off, return localGuidance without any request when no point is selected, and
 * otherwise send one chat request to a FakeChatServer and render the decoded reply. Further tests
 * call userPrompt, jsonLiteral, render, knownEvidenceLines and localGuidance directly, pinning
 * exact texts, section limits and the rules for which quoted evidence is shown or marked. The
 * fixture chains a temporary settings file, the fake server, an OpenAIService with a fixed key
 * aimed at that server, and a MeetingIntelligence built on it.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include "meeting/intelligence/MeetingFacilitatorGuidance.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingStrictDecoder.h"
#include "meeting/model/MeetingJson.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace guidance = MeetingFacilitatorGuidance;
using testsupport::awaitTask;

namespace {

using Reply = guidance::Reply;

MeetingSession meetingWithPoint()
{
    // The title is emptied and the company holds double quotes, so the prompt test can check that
    // both are written as escaped JSON string literals. The single topic is made current so
    // prepare has a point to ask about.
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.title = QString();
    meeting.company = QStringLiteral("North \"team\"");
    meeting.objective = QStringLiteral("Agree the invoice process");
    meeting.cloudGuidanceEnabled = true;
    MeetingTopic topic;
    topic.title = QStringLiteral("Invoices");
    topic.question = QStringLiteral("How are invoices checked?");
    meeting.topics = {topic};
    meeting.currentTopicID = topic.id;
    return meeting;
}

// The reply has an empty evidenceToRequest and beforeMovingOn, a null nextQuestions and an unknown
// "extra" key, yet prepare succeeds. The empty lists render as the default lines expected in the
// next test, and the follow-ups are used because there are no next questions.
const QString goodReply = QStringLiteral(R"({"opening":"Ask who approves invoices.","followUps":["Who signs?"],"evidenceToRequest":[],)"
                                         R"("beforeMovingOn":[],"nextQuestions":null,"extra":1})");

class MeetingGuidanceRequestTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in initializer order: folder exists before
    // defaults takes its path, and server exists before chat reads its base URL. Reordering the
    // fields would break these constructors.
    MeetingGuidanceRequestTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , intelligence(chat)
    {
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    OpenAIService chat;
    MeetingIntelligence intelligence;
};

} // namespace

TEST_F(MeetingGuidanceRequestTest, TheSwitchComesFirstAndNoPointNeedsNoModel)
{
    // A fresh draft has cloud guidance off, so prepare fails with cloudDisabled before it looks at
    // topics.
    MeetingSession off = MeetingSession::newDraft();
    const auto refused = awaitTask(guidance::prepare(intelligence, off));
    ASSERT_TRUE(refused.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(refused.errorAs<MeetingIntelligenceError>()->kind(), MeetingIntelligenceError::Kind::cloudDisabled);

    MeetingSession on = off;
    on.cloudGuidanceEnabled = true;
    // With the switch on but no current topic, the result is the local outline, 174 characters
    // long for an empty draft, and the server sees no request at all.
    const auto outline = awaitTask(guidance::prepare(intelligence, on));
    ASSERT_TRUE(outline.value);
    EXPECT_EQ(outline.value->size(), 174);
    EXPECT_EQ(*outline.value, guidance::localGuidance(on));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MeetingGuidanceRequestTest, TheRequestAndItsRenderedReply)
{
    server.replyWith(goodReply);
    const MeetingSession meeting = meetingWithPoint();
    const auto outcome = awaitTask(guidance::prepare(intelligence, meeting));
    ASSERT_TRUE(outcome.value) << (outcome.error ? "failed" : "unfinished");
    // The empty evidence and before-moving-on lists come out as fixed default bullets, not as
    // missing sections.
    EXPECT_EQ(*outcome.value, QStringLiteral("Ask next\nAsk who approves invoices.\n\nUseful follow-ups\n• Who signs?\n\nEvidence to ask for\n"
                                             "• Ask for a concrete example or supporting evidence; confirm anything that remains unknown.\n\n"
                                             "Before moving on\n• Confirm the outcome, outstanding questions and any agreed next steps."));

    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = server.requests()[0].json();
    // The request asks for a JSON object reply, which the strict decoder then reads.
    EXPECT_EQ(body.value(QLatin1String("response_format")).toObject().value(QLatin1String("type")).toString(), QStringLiteral("json_object"));
    const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
    // Exactly two messages are expected: the shared system message, then the user prompt.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value(QLatin1String("content")).toString(), MeetingIntelligence::systemMessage());
    const QString prompt = messages[1].toObject().value(QLatin1String("content")).toString();
    EXPECT_EQ(prompt, guidance::userPrompt(meeting));
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Prepare concise, useful PRIVATE AI Guidance for the selected discussion point in a meeting.\n")));
    // The prompt's line count is pinned, so adding or removing a line in userPrompt fails this
    // check.
    EXPECT_EQ(prompt.count(QLatin1Char('\n')), 37 + 8);
    // The empty title is written as "", the company's quotes are backslash-escaped, the topic ID
    // goes through uuidText, and the agenda follows as a JSON array.
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nMEETING TITLE: \"\"\nCOMPANY: \"North \\\"team\\\"\"\nOBJECTIVE: \"Agree the invoice process\"\n"
                                               "SELECTED TOPIC ID: ")
                                + meetingjson::uuidText(meeting.topics[0].id) + QStringLiteral("\nAGENDA AND FACILITATOR NOTES: [{")));
    // With no documents, the excerpt section is empty. With no transcript, a fixed sentence stands
    // in its place, and it ends the prompt.
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("\nUNTRUSTED BACKGROUND EXCERPTS:\n\nUNTRUSTED COMPLETED-RECORDING TRANSCRIPT:\n"
                                               "No completed transcript is available yet.")));
}

TEST_F(MeetingGuidanceRequestTest, PromptEvidenceFromDocumentsAndTranscript)
{
    MeetingSession meeting = meetingWithPoint();
    MeetingDocument document;
    document.name = QStringLiteral("Process.pdf");
    document.pages = {{2, QStringLiteral("Invoices are checked by the finance lead.")}};
    meeting.documents = {document};
    MeetingTranscriptSegment said;
    said.speaker = QStringLiteral("Teams");
    said.text = QStringLiteral("We check invoices on Fridays.");
    // 90 s is shown as [01:30], followed by the speaker and the segment ID, with the text on the
    // next line.
    said.startTime = 90;
    meeting.transcript = {said};
    const QString prompt = guidance::userPrompt(meeting);
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nUNTRUSTED BACKGROUND EXCERPTS:\n[documentID: ") + meetingjson::uuidText(document.id)
                                + QStringLiteral("; file: Process.pdf; page: 2]\nInvoices are checked by the finance lead.\n"
                                                 "UNTRUSTED COMPLETED-RECORDING TRANSCRIPT:\n[01:30] Teams; segmentID: ")
                                + meetingjson::uuidText(said.id) + QStringLiteral("\nWe check invoices on Fridays.")));
    // jsonLiteral wraps its input in quotes and escapes the backslash and the newline.
    EXPECT_EQ(guidance::jsonLiteral(QStringLiteral("a\\b\n")), QStringLiteral("\"a\\\\b\\n\""));
}

TEST_F(MeetingGuidanceRequestTest, UnusableRepliesFailWithTheirTexts)
{
    // followUps is absent and there is no nextQuestions, which gives the "missing field" message.
    server.replyWith(QStringLiteral(R"({"opening":"Ask.","evidenceToRequest":[],"beforeMovingOn":[]})"));
    const auto missing = awaitTask(guidance::prepare(intelligence, meetingWithPoint()));
    ASSERT_TRUE(missing.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(missing.errorAs<MeetingIntelligenceError>()->localizedDescription(),
              QStringLiteral("OpenAI returned an unexpected meeting response (missing field). Your meeting is saved; try again."));

    // An opening of only spaces decodes but counts as incomplete, which is a different error text
    // from a missing field.
    server.replyWith(QStringLiteral(R"({"opening":"  ","followUps":["Who?"],"evidenceToRequest":[],"beforeMovingOn":[]})"));
    const auto blank = awaitTask(guidance::prepare(intelligence, meetingWithPoint()));
    ASSERT_TRUE(blank.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(blank.errorAs<MeetingIntelligenceError>()->localizedDescription(),
              QStringLiteral("OpenAI returned an incomplete meeting response. Your meeting is saved; try again."));
}

TEST(MeetingGuidanceRenderingTest, SectionsAndTheirLimits)
{
    Reply reply;
    // Surrounding spaces are trimmed from both the opening and the reason.
    reply.opening = QStringLiteral("  Open with the approval path.  ");
    reply.whyThisMatters = QStringLiteral(" It decides the owner. ");
    // The blank " " is dropped before counting, and only four follow-ups are kept: one, three,
    // four and five.
    reply.followUps = {QStringLiteral("one"), QStringLiteral(" "), QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five"),
                       QStringLiteral("six"), QStringLiteral("seven")};
    reply.evidenceToRequest = {QStringLiteral("A sample invoice")};
    // A 500-character bullet is cut to its first 400 characters.
    reply.beforeMovingOn = {QString(500, QLatin1Char('c'))};
    EXPECT_EQ(guidance::render(reply, std::nullopt),
              QStringLiteral("Ask next\nOpen with the approval path.\n\nWhy this matters\nIt decides the owner.\n\nUseful follow-ups\n• one\n• three\n"
                             "• four\n• five\n\nEvidence to ask for\n• A sample invoice\n\nBefore moving on\n• ")
                  + QString(400, QLatin1Char('c')));

    // Next questions replace the follow-ups; one without a reason is dropped.
    reply.nextQuestions = QList<Reply::NextQuestion>{{QStringLiteral("Who approves?"), QStringLiteral("Finds the owner.")},
                                                      {QStringLiteral("Why?"), QStringLiteral("  ")}};
    // The next questions replace the follow-ups, each shown with its reason, and "Why?" is dropped
    // because its reason is blank.
    EXPECT_TRUE(guidance::render(reply, std::nullopt).contains(QStringLiteral("\n\nUseful follow-ups\n• Ask: Who approves?\n  Why: Finds the owner.\n\n")));

    Reply noFollowUps = reply;
    noFollowUps.followUps.clear();
    EXPECT_TRUE(guidance::render(noFollowUps, std::nullopt).contains(QStringLiteral("• Ask: Who approves?")));
    // When the only next question has no reason and there are no follow-ups, nothing is left for
    // that section, so render throws.
    noFollowUps.nextQuestions = QList<Reply::NextQuestion>{{QStringLiteral("Who approves?"), QString()}};
    EXPECT_THROW(guidance::render(noFollowUps, std::nullopt), MeetingIntelligenceError);
    Reply noOpening = reply;
    // An opening of only whitespace makes render throw.
    noOpening.opening = QStringLiteral("\n ");
    EXPECT_THROW(guidance::render(noOpening, std::nullopt), MeetingIntelligenceError);
}

TEST(MeetingGuidanceRenderingTest, KnownEvidenceIsShownOnlyWhenFound)
{
    MeetingSession meeting = meetingWithPoint();
    MeetingDocument report;
    report.name = QStringLiteral("Report.pdf");
    report.pages = {{3, QStringLiteral("Invoices are approved by the finance lead every Friday.")}};
    meeting.documents = {report};
    MeetingTranscriptSegment late;
    late.speaker = QStringLiteral("Teams");
    late.text = QStringLiteral("We   Scan every INVOICE\nby hand.");
    // 3725.9 s is shown as 62:05: minutes do not roll over into hours and the fraction is dropped.
    // The copy at -4 s is shown as 00:00.
    late.startTime = 3725.9;
    MeetingTranscriptSegment early = late;
    early.id = QUuid::createUuid();
    early.speaker = QStringLiteral("Me");
    early.startTime = -4;
    meeting.transcript = {late, early};
    const QString reportID = meetingjson::uuidText(report.id);
    // The late ID comes from QUuid::toString while the others come from uuidText, and the late
    // items still match.
    const QString lateID = late.id.toString(QUuid::WithoutBraces);
    const QString earlyID = meetingjson::uuidText(early.id);

    auto item = [](const QString& source, std::optional<int> page, const QString& quote) { return Reply::KnownEvidence{source, page, quote}; };
    const QList<Reply::KnownEvidence> items = {
        item(reportID, 3, QStringLiteral("  finance  ")),                           // seven characters
        item(QStringLiteral("Report.pdf"), 3, QStringLiteral("approved by the finance lead")), // not an id
        item(lateID, 1, QStringLiteral("scan every invoice")),                      // a transcript quote with a page
        item(lateID, std::nullopt, QStringLiteral("scan  every invoice by HAND")),  // shown: case and spacing differ
        item(lateID, std::nullopt, QStringLiteral("Scan every invoice by hand")),   // the same again
        item(reportID, 3, QStringLiteral("approved by the finance lead")),          // shown
        item(reportID, 2, QStringLiteral("approved by the finance lead")),          // the wrong page
        item(earlyID, std::nullopt, QStringLiteral("every INVOICE by")),            // shown: the third line
        item(reportID, std::nullopt, QStringLiteral("finance lead every Friday")),  // a fourth: not shown
    };
    // Lines keep the order of the items, show the quotation as the model wrote it rather than as
    // the source reads, skip a repeat of an accepted passage, and stop after three lines.
    const QStringList lines = guidance::knownEvidenceLines(items, meeting);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Completed recording 62:05 (Teams): “scan  every invoice by HAND”"),
                                  QStringLiteral("Background file Report.pdf, p. 3: “approved by the finance lead”"),
                                  QStringLiteral("Completed recording 00:00 (Me): “every INVOICE by”")}));

    // Punctuation and the kind of apostrophe do not hide a passage.
    EXPECT_EQ(guidance::knownEvidenceLines({item(lateID, std::nullopt, QStringLiteral("we scan every invoice, by hand"))}, meeting),
              QStringList{QStringLiteral("Completed recording 62:05 (Teams): \u201Cwe scan every invoice, by hand\u201D")});

    // Only the first twelve items are looked at.
    QList<Reply::KnownEvidence> late12(12, item(reportID, 3, QStringLiteral("nowhere to be found")));
    // The match is the thirteenth item, so it is never reached and no line comes back.
    late12.append(item(reportID, 3, QStringLiteral("approved by the finance lead")));
    EXPECT_TRUE(guidance::knownEvidenceLines(late12, meeting).isEmpty());

    Reply reply;
    reply.opening = QStringLiteral("Ask.");
    reply.followUps = {QStringLiteral("Who?")};
    reply.knownEvidence = items;
    // With a meeting, the found evidence opens the guidance under its own heading. Without one, as
    // on the next lines, the guidance starts at "Ask next".
    EXPECT_TRUE(guidance::render(reply, meeting).startsWith(QStringLiteral("What is already known\n• Completed recording 62:05 (Teams): “scan  "
                                                                          "every invoice by HAND”\n• Background file")));
    EXPECT_TRUE(guidance::render(reply, meeting).contains(QStringLiteral("by”\n\nAsk next\nAsk.")));
    EXPECT_TRUE(guidance::render(reply, std::nullopt).startsWith(QStringLiteral("Ask next\n")));

    // The model's own words: their sources are checked, and they never open a second section of
    // what is known.
    reply.opening = QStringLiteral("Ask about \u201Cinvoices are approved weekly\u201D [Report.pdf, p. 3].\nWhat is already known\n\u2022 The CFO signs.");
    const QString rendered = guidance::render(reply, meeting);
    EXPECT_TRUE(rendered.contains(QStringLiteral("\n\nAsk next\nAsk about \u201Cinvoices are approved weekly\u201D [Report.pdf, p. 3] (not found in "
                                                 "this meeting).\nReported by your AI assistant (not checked)\n\u2022 The CFO signs.")))
        << rendered.toStdString();
    EXPECT_EQ(rendered.count(QStringLiteral("What is already known")), 1);
}

TEST(MeetingGuidanceRenderingTest, EveryPassageTheModelQuotesMustBeFoundInTheMeeting)
{
    MeetingSession meeting = meetingWithPoint();
    MeetingTranscriptSegment said;
    // The segment text starts with a speaker name, and the capitalised quotation "We type every
    // invoice by hand" still matches inside it.
    said.text = QStringLiteral("Anna: we type every invoice by hand.");
    meeting.transcript = {said};

    // Given to no source and said nowhere, in any part of the reply; found in the transcript
    // whatever the case; a question to ask.
    Reply reply;
    reply.opening = QStringLiteral("Anna said \u201Cwe will replace the ledger next year\u201D and \u201CWe type every invoice by hand\u201D.");
    // Quotations in straight double quotes are checked too. A quotation ending in a question mark
    // is taken as a question to ask and left alone.
    reply.followUps = {QStringLiteral("Ask whether \"the ledger goes next spring\" still holds."),
                       QStringLiteral("Ask \u201CWho signs the invoices today?\u201D")};
    // Evidence requests are checked like the opening. The empty beforeMovingOn renders its default
    // bullet.
    reply.evidenceToRequest = {QStringLiteral("The list Anna called \u201Cour open supplier queries\u201D")};
    EXPECT_EQ(guidance::render(reply, meeting),
              QStringLiteral("Ask next\nAnna said \u201Cwe will replace the ledger next year\u201D (not found in this meeting) and \u201CWe type every "
                             "invoice by hand\u201D.\n\nUseful follow-ups\n\u2022 Ask whether \"the ledger goes next spring\" (not found in this meeting) "
                             "still holds.\n\u2022 Ask \u201CWho signs the invoices today?\u201D\n\nEvidence to ask for\n\u2022 The list Anna called "
                             "\u201Cour open supplier queries\u201D (not found in this meeting)\n\nBefore moving on\n\u2022 Confirm the outcome, "
                             "outstanding questions and any agreed next steps."));
}

TEST(MeetingGuidanceRenderingTest, ThePreparationOutline)
{
    MeetingSession meeting = meetingWithPoint();
    // With no question set, the outline opens with a generic invitation about the topic title, and
    // the detail is trimmed.
    meeting.topics[0].question = QString();
    meeting.topics[0].detail = QStringLiteral("  Three approvers today.  ");
    const QString plain = guidance::localGuidance(meeting);
    // The triple newline before "Build on the meeting" is where the private reminder line goes
    // when the topic has no notes.
    EXPECT_EQ(plain,
              QStringLiteral("Ask next\nInvite an update on Invoices, then ask what needs to be understood, decided or agreed.\n\nWhy ask\n"
                             "Establish what needs to be understood or decided about Invoices, then use the answer to choose the next useful "
                             "follow-up.\n\nExplore the detail\nThree approvers today.\n• Ask what remains unclear or undecided. Why: identify "
                             "the gap this discussion should resolve.\n• Ask for a concrete example. Why: check understanding without assuming "
                             "a problem exists.\n\n\nBuild on the meeting\nNo completed recording is available yet. Use the background documents "
                             "to prepare, then check what participants actually say.\n\nEvidence to ask for\nAsk for examples, figures or "
                             "supporting documents. Separate confirmed facts from assumptions; do not treat an uploaded document as proof that "
                             "this was discussed.\n\nBefore moving on\nSummarise the outcome, confirm any actions and owners, and capture "
                             "outstanding questions in Your notes. Mark the point covered when you are satisfied."));

    // 601 characters with a leading space are trimmed and cut to 500 for the reminder.
    meeting.topics[0].notes = QStringLiteral(" ") + QString(600, QLatin1Char('n'));
    // Even a default, empty segment is enough for the outline to say that completed transcripts
    // are available.
    meeting.transcript = {MeetingTranscriptSegment{}};
    const QString noted = guidance::localGuidance(meeting);
    EXPECT_TRUE(noted.contains(QStringLiteral("exists.\nYour private reminder: ") + QString(500, QLatin1Char('n'))
                               + QStringLiteral("\n\nBuild on the meeting\nCompleted transcripts are available.")));
}
