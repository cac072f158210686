/*
 * Checks MeetingIntelligence's final-document path. finalDocumentParts cuts the transcript into
 * start-ordered parts under a size bound, reportExtractionPrompt builds one prompt per part, and
 * makeFinalDocument sends one request per part, keeps only reply quotations found in their
 * segments and assembles a Markdown document. The fixture's live() hands makeFinalDocument two
 * callbacks that read the closing and cloud flags each time they are called. A server handler can
 * therefore flip a flag partway through a run and observe which requests are still sent. Request
 * counts on the fake server add up across calls within one test.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using testsupport::awaitTask;

namespace {

MeetingTranscriptSegment segment(const QString& text, double start)
{
    // Every segment lasts one second and is spoken by "Me", so the rendered timestamps and speaker
    // labels are predictable.
    MeetingTranscriptSegment s;
    s.speaker = QStringLiteral("Me");
    s.text = text;
    s.startTime = start;
    s.endTime = start + 1;
    return s;
}

// Words of four letters and a space, `length` characters in all.
QString words(int length)
{
    // The result always has exactly `length` characters. words(12) is "word word wo". words(10)
    // cuts to "word word ", trims that to 9 characters and pads it to "word wordx".
    return QStringLiteral("word ").repeated(length / 5 + 1).left(length).trimmed().leftJustified(length, QLatin1Char('x'));
}

// Reduces each part to its segment count, so expectations read as lists such as {1, 1}.
QList<int> partSizes(const QList<QList<MeetingTranscriptSegment>>& parts)
{
    QList<int> sizes;
    for (const auto& part : parts)
        sizes << int(part.size());
    return sizes;
}

class MeetingFinalDocumentTest : public ::testing::Test {
protected:
    MeetingFinalDocumentTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , intelligence(chat)
    {
    }

    MeetingIntelligence::LiveMeeting live()
    {
        // The lambdas capture this and return the flags' current values, so changes made inside a
        // server handler are seen by later checks.
        return {[this] { return closing; }, [this] { return cloud; }};
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    OpenAIService chat;
    MeetingIntelligence intelligence;
    bool closing = false;
    bool cloud = true;
};

} // namespace

TEST(MeetingFinalDocumentParts, CutsTheTranscriptInStartOrderWithinTheBound)
{
    // Two 9000-character segments share one part, but 9000 plus 9001 splits in two, which puts the
    // bound at 18000 characters of text per part.
    EXPECT_EQ(partSizes(MeetingIntelligence::finalDocumentParts({segment(words(9000), 0), segment(words(9000), 1)})), (QList<int>{2}));
    EXPECT_EQ(partSizes(MeetingIntelligence::finalDocumentParts({segment(words(9000), 0), segment(words(9001), 1)})), (QList<int>{1, 1}));
    // Segments with only whitespace or no text give no parts at all.
    EXPECT_TRUE(MeetingIntelligence::finalDocumentParts({segment(QStringLiteral("  \n "), 0), segment(QString(), 1)}).isEmpty());

    // A long segment: three pieces in three parts, all under its id.
    const MeetingTranscriptSegment longOne = segment(words(40000), 0);
    // Each piece is at most 16000 characters, so 40000 needs at least three pieces, and every
    // piece keeps the segment's ID.
    const auto parts = MeetingIntelligence::finalDocumentParts({longOne});
    ASSERT_EQ(partSizes(parts), (QList<int>{1, 1, 1}));
    for (const auto& part : parts) {
        EXPECT_EQ(part[0].id, longOne.id);
        EXPECT_LE(part[0].text.size(), 16000);
    }
    EXPECT_GT(parts[2][0].text.size(), 7000);

    // Start order, equal starts in stored order; the argument stays as it was.
    const QList<MeetingTranscriptSegment> stored{segment(QStringLiteral("c"), 9), segment(QStringLiteral("a"), 1), segment(QStringLiteral("b1"), 5),
                                                 segment(QStringLiteral("b2"), 5)};
    QStringList sent;
    // value(0) yields the first part, or an empty list if there were none.
    for (const auto& s : MeetingIntelligence::finalDocumentParts(stored).value(0))
        sent << s.text;
    // Segments are sorted by start, and b1 and b2, both at 5 s, keep their stored order.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("c")}));
}

TEST(MeetingFinalDocumentParts, ThePromptNamesThePartAndCarriesTheSegmentsAsJson)
{
    const MeetingTranscriptSegment s = segment(QStringLiteral("We will pilot it"), 12.5);
    const QString prompt = MeetingIntelligence::reportExtractionPrompt(2, 3, {s});
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Extract evidence for a discovery report from transcript part 2 of 3.\nReturn EXACT source quotations")));
    // 27 is the length of the "UNTRUSTED SOURCE SEGMENTS:\n" header, so json indexes the first
    // character of the JSON array.
    const qsizetype json = prompt.indexOf(QStringLiteral("UNTRUSTED SOURCE SEGMENTS:\n")) + 27;
    const qsizetype prefix = QStringLiteral("Extract evidence for a discovery report from transcript part 2 of 3").size();
    // The instructions between the part label and the segments are pinned to 1678 UTF-8 bytes, so
    // any wording change fails here.
    EXPECT_EQ(prompt.mid(prefix, json - prefix).toUtf8().size(), 1678);
    const QJsonArray segments = QJsonDocument::fromJson(prompt.mid(json).toUtf8()).array();
    ASSERT_EQ(segments.size(), 1);
    // IDs are sent in upper case without braces, the form the replies must quote back.
    EXPECT_EQ(segments[0].toObject().value(QLatin1String("id")).toString(), s.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(segments[0].toObject().value(QLatin1String("startTime")).toDouble(), 12.5);
    // The segments are compact JSON with no newline after the header.
    EXPECT_FALSE(prompt.mid(json).contains(QLatin1Char('\n')));
}

TEST_F(MeetingFinalDocumentTest, GroundsEachPartsRepliesIntoOneDocument)
{
    MeetingSession meeting;
    meeting.title = QStringLiteral("Discovery");
    // Although stored second, this segment starts first, at 0 s. It fills part 1 on its own, so
    // the 60 s segment becomes part 2 of 2.
    const MeetingTranscriptSegment first = segment(words(18000), 0); // exactly one full part
    const MeetingTranscriptSegment second = segment(QStringLiteral("Invoices are approved by hand every single week"), 60);
    meeting.transcript = {second, first};
    meeting.cloudGuidanceEnabled = true;
    const QString id = second.id.toString(QUuid::WithoutBraces).toUpper();
    // Part 1 gets an empty object. Part 2 gets a fact whose quotation is in the segment and an
    // action whose quotation is not.
    server.setHandler([&](const FakeChatServer::Request& request) {
        if (request.messageContent(1).contains(QStringLiteral("part 1 of 2")))
            return FakeChatServer::chatReply(QStringLiteral("{}"));
        return FakeChatServer::chatReply(QStringLiteral("{\"facts\":[{\"category\":\"process\",\"segmentID\":\"%1\",\"quote\":\"approved by hand\"}],"
                                                        "\"actions\":[{\"segmentID\":\"%1\",\"quote\":\"nothing like this\",\"owner\":null}]}")
                                             .arg(id));
    });
    const auto outcome = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(server.requests().size(), 2);
    // The found fact is listed with its timestamp, 60 s as [01:00], and its speaker. The unfound
    // action is dropped, leaving "Not stated.".
    EXPECT_TRUE(outcome.value->contains(QStringLiteral("## Processes and volumes\n\n- \u201Capproved by hand\u201D \u2014 [01:00] Me\n")));
    EXPECT_TRUE(outcome.value->contains(QStringLiteral("## Next steps mentioned\n\nNot stated.\n")));
}

TEST_F(MeetingFinalDocumentTest, FailsWholeAndSendsNothingMoreOnceItMustStop)
{
    MeetingSession meeting;
    // No transcript: nothing is sent.
    auto empty = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    ASSERT_TRUE(empty.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(empty.errorAs<MeetingIntelligenceError>()->kind(), MeetingIntelligenceError::Kind::noTranscript);

    // Only blank segments: the document at once, even with cloud guidance off.
    cloud = false;
    // A transcript of only blank segments yields a document without a request, even with cloud
    // off, and the blank text is quoted as it stands.
    meeting.transcript = {segment(QStringLiteral("   "), 0)};
    const auto blank = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    ASSERT_TRUE(blank.value);
    EXPECT_TRUE(blank.value->contains(QStringLiteral("## Summary\n\n- \u201C   \u201D \u2014 [00:00] Me\n")));
    EXPECT_TRUE(server.requests().isEmpty());

    // Three parts; cloud guidance goes off while part 2 is answered: part 3 is never sent.
    cloud = true;
    // At 10000 characters each, no two segments fit under the bound together, so there are three
    // parts.
    meeting.transcript = {segment(words(10000), 0), segment(words(10000), 1), segment(words(10000), 2)};
    server.setHandler([&](const FakeChatServer::Request& request) {
        if (request.messageContent(1).contains(QStringLiteral("part 2 of 3")))
            cloud = false;
        return FakeChatServer::chatReply(QStringLiteral("{}"));
    });
    const auto switchedOff = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    ASSERT_TRUE(switchedOff.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(switchedOff.errorAs<MeetingIntelligenceError>()->kind(), MeetingIntelligenceError::Kind::cloudDisabled);
    // Turning cloud off during part 2's request stops the run before part 3, so only two requests
    // are counted.
    EXPECT_EQ(server.requests().size(), 2);

    // The meeting closing after the first reply: cancelled, nothing more sent.
    cloud = true;
    server.setHandler([&](const FakeChatServer::Request&) {
        closing = true;
        return FakeChatServer::chatReply(QStringLiteral("{}"));
    });
    const auto closed = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    EXPECT_TRUE(closed.errorAs<MeetingRequestCancelled>());
    // Closing after the first reply adds one request, bringing the total to 3, and the result is a
    // cancellation rather than a MeetingIntelligenceError.
    EXPECT_EQ(server.requests().size(), 3);

    // A fact without its quote fails the whole document with the decoder's error.
    closing = false;
    server.replyWith(QStringLiteral("{\"facts\":[{\"category\":\"process\",\"segmentID\":\"x\"}]}"));
    const auto malformed = awaitTask(intelligence.makeFinalDocument(meeting, live()));
    ASSERT_TRUE(malformed.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(malformed.errorAs<MeetingIntelligenceError>()->kind(), MeetingIntelligenceError::Kind::responseStructure);
    // Part 1's malformed reply fails the whole document with responseStructure, and only one more
    // request is counted.
    EXPECT_EQ(server.requests().size(), 4);
}
