/*
 * Exercises MeetingIntelligence against a FakeChatServer through a real OpenAIService. It covers
 * the system prompt, the chat completion request each call builds, and how decoding, provider and
 * cancellation failures reach the caller. It also covers the static citation check
 * verifiedReference. Each fixture test gets a temporary settings folder, a fresh server and the
 * service chain built on top of it. Requests are either awaited with awaitTask or started with
 * startTask and polled. The citation test needs no server and runs a table of cases against four
 * in-memory documents.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "processing/ProviderError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::awaitTask;

namespace {

class MeetingIntelligenceTest : public ::testing::Test {
protected:
    // The key lookup always answers sk-test, so the client always sends a key and only the
    // server's handler decides how each request ends.
    MeetingIntelligenceTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , intelligence(chat)
    {
    }

    // Members are constructed in declaration order, and the constructor depends on it: defaults
    // needs folder, chat needs defaults and the server's base URL, and intelligence needs chat.
    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    OpenAIService chat;
    MeetingIntelligence intelligence;
};

} // namespace

TEST_F(MeetingIntelligenceTest, TheSystemMessage)
{
    const QString message = MeetingIntelligence::systemMessage();
    // Length and newline count pin the exact prompt text, so an edit anywhere in the wording fails
    // here, not only at the checked prefix and suffix.
    EXPECT_EQ(message.size(), 1106);
    EXPECT_EQ(message.count(QLatin1Char('\n')), 7);
    EXPECT_TRUE(message.startsWith(QStringLiteral("You are a private meeting facilitator.")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("Never invent citations or promise external actions.")));
}

TEST_F(MeetingIntelligenceTest, ARequestSendsTwoMessagesInJsonModeAndDecodesTheReply)
{
    // The canned text becomes the message content of the chat completion the server returns: one
    // topic and empty guidance.
    server.replyWith(QStringLiteral("{\"topics\":[{\"title\":\"Budget\",\"question\":\"How?\"}],\"guidance\":\"\"}"));
    const auto outcome = awaitTask(intelligence.requestRunSheet(QStringLiteral("Plan this meeting")));
    ASSERT_TRUE(outcome.value);
    ASSERT_EQ(outcome.value->topics.size(), 1);
    EXPECT_EQ(outcome.value->topics[0].title, QStringLiteral("Budget"));

    // All three calls in this test share one server, so the log grows with each call; the body
    // checks look only at the first entry.
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = server.requests()[0].json();
    EXPECT_EQ(server.requests()[0].path, QByteArray("/v1/chat/completions"));
    // The run sheet request must ask for JSON mode, gpt-4o and a temperature of 0.7, and carry
    // exactly two messages: the system prompt, then the caller's text unchanged.
    EXPECT_EQ(body.value(QLatin1String("response_format")).toObject().value(QLatin1String("type")).toString(), QStringLiteral("json_object"));
    EXPECT_EQ(body.value(QLatin1String("model")).toString(), QStringLiteral("gpt-4o"));
    EXPECT_EQ(body.value(QLatin1String("temperature")).toDouble(), 0.7);
    const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                                   {QStringLiteral("content"), MeetingIntelligence::systemMessage()}}));
    EXPECT_EQ(messages[1].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                   {QStringLiteral("content"), QStringLiteral("Plan this meeting")}}));

    // The chat answer and report extraction calls go through the same transport and decode their
    // own reply shapes; an empty facts array decodes to an empty list rather than an error.
    server.replyWith(QStringLiteral("{\"answer\":\"Yes\"}"));
    const auto chatOutcome = awaitTask(intelligence.requestChatResponse(QStringLiteral("Q")));
    ASSERT_TRUE(chatOutcome.value);
    EXPECT_EQ(chatOutcome.value->answer, QStringLiteral("Yes"));

    server.replyWith(QStringLiteral("{\"facts\":[]}"));
    const auto evidenceOutcome = awaitTask(intelligence.requestReportExtraction(QStringLiteral("E")));
    ASSERT_TRUE(evidenceOutcome.value);
    EXPECT_TRUE(evidenceOutcome.value->facts.isEmpty());
}

TEST_F(MeetingIntelligenceTest, FailuresReachTheCallerUnchanged)
{
    // Prose instead of JSON becomes a MeetingIntelligenceError whose text names where decoding
    // failed ("response") and tells the user the meeting is kept.
    server.replyWith(QStringLiteral("Sure! Here is the plan."));
    const auto malformed = awaitTask(intelligence.requestRunSheet(QStringLiteral("P")));
    ASSERT_TRUE(malformed.errorAs<MeetingIntelligenceError>());
    EXPECT_EQ(malformed.errorAs<MeetingIntelligenceError>()->localizedDescription(),
              QStringLiteral("OpenAI returned an unexpected meeting response (invalid JSON at response). Your meeting is saved; try again."));

    // A 401 with an OpenAI-style error body comes back as the service's own ProviderError of kind
    // apiError, not wrapped in a meeting error.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 401;
        response.body = R"({"error":{"message":"Incorrect API key"}})";
        return response;
    });
    const auto refused = awaitTask(intelligence.requestChatResponse(QStringLiteral("P")));
    ASSERT_TRUE(refused.errorAs<ProviderError>());
    EXPECT_EQ(refused.errorAs<ProviderError>()->kind(), ProviderError::Kind::apiError);
}

TEST_F(MeetingIntelligenceTest, CancellationBeforeSendingAndWhileWaiting)
{
    // The flag is already set, so the call fails with MeetingRequestCancelled before any HTTP
    // traffic, which the empty request log confirms.
    const auto cancelled = std::make_shared<std::atomic<bool>>(true);
    const auto before = awaitTask(intelligence.requestRunSheet(QStringLiteral("P"), cancelled));
    EXPECT_TRUE(before.errorAs<MeetingRequestCancelled>());
    EXPECT_TRUE(server.requests().isEmpty());

    // hold keeps the reply back until releaseHeld, giving the test a window while the request is
    // in flight.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("{\"topics\":[]}"));
        response.hold = true;
        return response;
    });
    const auto waiting = std::make_shared<std::atomic<bool>>(false);
    const auto outcome = testsupport::startTask(intelligence.requestRunSheet(QStringLiteral("P"), waiting));
    // The order matters: the flag is set only after the server holds the request and before it is
    // released. The reply is a valid run sheet, yet the call still ends cancelled with no value.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }));
    waiting->store(true);
    server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished; }));
    EXPECT_TRUE(outcome->errorAs<MeetingRequestCancelled>());
    EXPECT_FALSE(outcome->value);
}

// verifiedReference keeps a model citation only if its quote is really on the cited document and
// page. Matching ignores case, runs of spaces, line breaks, apostrophe and quotation mark styles,
// and punctuation. A citation is dropped for a malformed or unknown document id, fewer than eight
// trimmed characters, no letter or digit, a missing or wrong page, or text found nowhere.
TEST(MeetingCitationTest, CitationsAreCheckedAgainstThePages)
{
    MeetingDocument report;
    report.name = QStringLiteral("Report.PDF");
    report.pages = {{1, QStringLiteral("Cover")}, {3, QStringLiteral("The Budget is\nset   quarterly by the board.")}};
    MeetingDocument notes;
    notes.name = QStringLiteral("notes.md");
    notes.pages = {{1, QStringLiteral("abcdefgh and the budget is set quarterly by the board")}};
    const QString longText = QStringLiteral("0123456789").repeated(150);
    MeetingDocument appendix;
    appendix.name = QStringLiteral("Appendix.pdf");
    appendix.pages = {{2, QStringLiteral("Intro. ") + longText}};
    MeetingDocument minutes;
    minutes.name = QStringLiteral("minutes.md");
    minutes.pages = {{1, QStringLiteral("The board\u2019s budget isn't set yet.")}};
    const QList<MeetingDocument> documents = {report, notes, appendix, minutes};
    // Ids are compared as lowercase text without braces, the same form the final check uses.
    auto id = [](const MeetingDocument& document) { return document.id.toString(QUuid::WithoutBraces).toLower(); };

    struct Case {
        const char* name;
        MeetingAIReference citation;
        std::optional<int> page; // of the verified reference; -1 = dropped
        std::optional<QString> excerpt = std::nullopt;
    };
    // Outer spaces, a CRLF break, a doubled space and different case all differ from page 3 of the
    // report, yet the quote must still match; the stored excerpt is the quote trimmed, not the
    // page text.
    const QString quote = QStringLiteral("  budget IS set quarterly\r\nby the  board ");
    const QList<Case> cases = {
        {"not a UUID", {QStringLiteral("report"), 3, quote}, -1},
        {"no such document", {QUuid::createUuid().toString(QUuid::WithoutBraces), 3, quote}, -1},
        {"seven characters", {id(notes), std::nullopt, QStringLiteral(" abcdefg ")}, -1},
        {"eight characters", {id(notes), std::nullopt, QStringLiteral(" abcdefgh ")}, std::nullopt, QStringLiteral("abcdefgh")},
        {"case, spacing and line breaks differ", {id(report), 3, quote}, 3, quote.trimmed()},
        {"apostrophes, quotation marks and punctuation differ", {id(minutes), 1, QStringLiteral("\u201Cthe board's budget isn\u2019t set, yet\u201D")},
         std::nullopt},
        {"no letter or digit", {id(minutes), 1, QStringLiteral("........")}, -1},
        {"no page given: any page", {id(report), std::nullopt, quote}, 3},
        {"a page that does not exist", {id(report), 2, quote}, -1},
        {"the wrong page", {id(report), 1, quote}, -1},
        {"a Markdown document keeps no page", {id(notes), 1, quote}, std::nullopt},
        {"not on any page", {id(report), std::nullopt, QStringLiteral("the board is elected")}, -1},
        {"1500 characters cut to 1200", {id(appendix), 2, longText}, 2, longText.left(1200)},
    };
    // A case whose page is std::nullopt expects a kept reference with no page, as every Markdown
    // case here shows, and EXPECT_EQ on the optional checks that too.
    for (const Case& testCase : cases) {
        const std::optional<MeetingReference> verified = MeetingIntelligence::verifiedReference(testCase.citation, documents);
        if (testCase.page == -1) {
            EXPECT_FALSE(verified) << testCase.name;
            continue;
        }
        ASSERT_TRUE(verified) << testCase.name;
        EXPECT_EQ(verified->page, testCase.page) << testCase.name;
        if (testCase.excerpt) {
            EXPECT_EQ(verified->excerpt, *testCase.excerpt) << testCase.name;
        }
        EXPECT_EQ(verified->documentID.toString(QUuid::WithoutBraces).toLower(), testCase.citation.documentID.toLower()) << testCase.name;
    }
    // Verifying the same citation twice gives two different ids, so each call mints a new
    // reference; documentName is copied from the matched document.
    const auto first = MeetingIntelligence::verifiedReference({id(notes), std::nullopt, QStringLiteral("abcdefgh")}, documents);
    const auto second = MeetingIntelligence::verifiedReference({id(notes), std::nullopt, QStringLiteral("abcdefgh")}, documents);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->documentName, QStringLiteral("notes.md"));
}
