/*
 * Tests how MeetingIntelligence builds the chat prompt from a facilitator message and a meeting,
 * and that answerChat sends this prompt. MeetingPromptJson writes compact JSON with sorted keys
 * and escaped slashes, which the prompt embeds on labelled lines. lineAfter cuts out such a line
 * so it can be compared or parsed as JSON. meetingWithPlan gives a two-point plan whose second
 * point is covered and whose creation time has a one-hour offset. The last test runs a request
 * against a fake chat server and checks both messages sent.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingPromptJson.h"
#include "meeting/model/MeetingJson.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The text between `label` and the next line feed.
QString lineAfter(const QString& prompt, const QString& label)
{
    // An absent label yields "<missing>", so the comparison fails with a readable value.
    const qsizetype start = prompt.indexOf(label);
    if (start < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = start + label.size();
    // With no line feed after the label, indexOf gives -1 and mid gets a negative length, which
    // QString reads as the rest of the string.
    return prompt.mid(from, prompt.indexOf(QLatin1Char('\n'), from) - from);
}

MeetingSession meetingWithPlan()
{
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Finance review");
    session.company = QStringLiteral("Acme");
    session.objective = QStringLiteral("Agree the invoicing process");
    // The prompt shows this time converted to UTC, with the milliseconds dropped and a Z suffix.
    session.createdAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 800), QTimeZone(3600));
    for (const char* title : {"Approvals", "Tools"}) {
        MeetingTopic topic;
        topic.title = QString::fromUtf8(title);
        topic.question = QStringLiteral("How do ") + topic.title + QStringLiteral(" work?");
        topic.detail = QStringLiteral("Detail of ") + topic.title;
        session.topics.append(topic);
    }
    // Only the second point's detail shares words with the document page added later. The point is
    // covered so that topic memory shows a status other than pending.
    session.topics[1].detail = QStringLiteral("Spreadsheets and the ledger");
    session.topics[1].status = MeetingTopicStatus::covered;
    return session;
}

} // namespace

TEST(MeetingChatRequestTest, CanonicalJson)
{
    EXPECT_EQ(MeetingPromptJson::object({{QStringLiteral("message"), QStringLiteral("a/b \"q\" \\ \n\t\x01 caf\u00e9")}}),
              QStringLiteral("{\"message\":\"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 caf\u00e9\"}"));
    // Keys come out sorted, and an empty QString becomes an empty string.
    EXPECT_EQ(MeetingPromptJson::object({{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("company"), QString()}}),
              QStringLiteral("{\"company\":\"\",\"title\":\"t\"}"));
    EXPECT_EQ(MeetingPromptJson::object({}), QStringLiteral("{}"));
    EXPECT_EQ(MeetingPromptJson::array({}), QStringLiteral("[]"));
}

TEST(MeetingChatRequestTest, ThePromptWithoutACurrentPoint)
{
    MeetingSession session = meetingWithPlan();
    session.documents.append(MeetingDocument{});
    session.documents[0].name = QStringLiteral("ledger.pdf");
    session.documents[0].pages = {{4, QStringLiteral("The ledger lists spreadsheets used by finance.")}};
    const QString message = QStringLiteral("What is \"open\"?\nThanks");
    const QString prompt = MeetingIntelligence::chatPrompt(message, session);
    const QString messageObject = QStringLiteral("{\"message\":\"What is \\\"open\\\"?\\nThanks\"}");

    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Answer the facilitator's private message, using meeting evidence")));
    // 21 is the label's length, so instructions indexes the first character of the message object.
    // Its fixed offset pins the size of everything before it.
    const qsizetype instructions = prompt.indexOf(QStringLiteral("FACILITATOR MESSAGE: ")) + 21;
    EXPECT_EQ(instructions, 5304);
    EXPECT_EQ(prompt.mid(instructions, messageObject.size()), messageObject);
    EXPECT_TRUE(prompt.contains(QStringLiteral("A facilitator message starting \u201cApply exactly the discussion-point changes")));
    EXPECT_EQ(lineAfter(prompt, QStringLiteral("\nMEETING: ")),
              QStringLiteral("{\"company\":\"Acme\",\"date\":\"2026-03-04T04:06:07Z\",\"objective\":\"Agree the invoicing process\","
                             "\"title\":\"Finance review\"}"));
    // With no selected point, the question is an empty object.
    EXPECT_EQ(lineAfter(prompt, QStringLiteral("\nCURRENT DISCUSSION QUESTION: ")), QStringLiteral("{}"));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nThe selected discussion point is {}.\nEarlier chat messages may refer")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("Answer this facilitator message now: ") + messageObject + QLatin1Char('.')));
    // No transcript: the transcript heading runs straight into the document heading.
    EXPECT_TRUE(prompt.contains(QStringLiteral("never claim exhaustive whole-meeting coverage.\n\nUNTRUSTED DOCUMENT PASSAGES:\n")));

    // Topic memory lists each point with its number as a string, its id, text fields, notes even
    // when empty, and status.
    const QJsonArray memory = QJsonDocument::fromJson(lineAfter(prompt, QStringLiteral("\nTOPIC MEMORY: ")).toUtf8()).array();
    ASSERT_EQ(memory.size(), 2);
    EXPECT_EQ(memory[1].toObject(), (QJsonObject{{QStringLiteral("number"), QStringLiteral("2")},
                                                 {QStringLiteral("id"), meetingjson::uuidText(session.topics[1].id)},
                                                 {QStringLiteral("title"), QStringLiteral("Tools")},
                                                 {QStringLiteral("question"), QStringLiteral("How do Tools work?")},
                                                 {QStringLiteral("detail"), QStringLiteral("Spreadsheets and the ledger")},
                                                 {QStringLiteral("notes"), QString()},
                                                 {QStringLiteral("status"), QStringLiteral("covered")}}));

    // A plain question searches with its own words only: the page shares words with a point's
    // detail alone. An edit request searches the whole plan too.
    EXPECT_FALSE(prompt.contains(QStringLiteral("[ledger.pdf")));
    const QString editPrompt = MeetingIntelligence::chatPrompt(QStringLiteral("Reword slide 2"), session);
    EXPECT_TRUE(editPrompt.contains(QStringLiteral("The ledger lists spreadsheets used by finance.")));
}

TEST(MeetingChatRequestTest, ThePromptRemembersTheRecentChatAndTheLastNotes)
{
    MeetingSession session = meetingWithPlan();
    session.currentTopicID = session.topics[0].id;
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // The notes are 500 ASCII characters followed by 2000 four-unit characters. Only the trailing
    // 2000 survive, so the cut keeps the end and counts characters, not UTF-16 units.
    session.topics[0].notes = QString(500, QLatin1Char('x')) + thumbs.repeated(2000);
    for (int index = 1; index <= 10; ++index)
        session.chat.append(MeetingChatMessage{QUuid::createUuid(), index % 2 ? QStringLiteral("user") : QStringLiteral("assistant"),
                                               QStringLiteral("message %1").arg(index), QDateTime::currentDateTimeUtc()});
    const QString prompt = MeetingIntelligence::chatPrompt(QStringLiteral("hello"), session);

    // The current point appears with only detail, id, question and title, without notes or status.
    const QString point = QStringLiteral("{\"detail\":\"Detail of Approvals\",\"id\":\"") + meetingjson::uuidText(session.topics[0].id)
        + QStringLiteral("\",\"question\":\"How do Approvals work?\",\"title\":\"Approvals\"}");
    EXPECT_EQ(lineAfter(prompt, QStringLiteral("\nCURRENT DISCUSSION QUESTION: ")), point);
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nThe selected discussion point is ") + point + QStringLiteral(".\nEarlier")));

    // Of ten messages only the last eight are kept, oldest first, each as role and text.
    const QJsonArray history = QJsonDocument::fromJson(lineAfter(prompt, QStringLiteral("\nPRIVATE CHAT HISTORY: ")).toUtf8()).array();
    ASSERT_EQ(history.size(), 8);
    EXPECT_EQ(history[0].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("text"), QStringLiteral("message 3")}}));
    EXPECT_EQ(history[7].toObject().value(QLatin1String("text")).toString(), QStringLiteral("message 10"));

    const QJsonArray memory = QJsonDocument::fromJson(lineAfter(prompt, QStringLiteral("\nTOPIC MEMORY: ")).toUtf8()).array();
    EXPECT_EQ(memory[0].toObject().value(QLatin1String("notes")).toString(), thumbs.repeated(2000));
}

TEST(MeetingChatRequestTest, AnswerChatSendsThePromptAndReturnsTheReply)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    FakeChatServer server;
    // The key provider returns a fixed test key, and requests go to the fake server's address.
    OpenAIService chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl());
    const MeetingIntelligence intelligence(chat);
    // The reply's action and topicID come back as received, although "x" names no point.
    server.replyWith(QStringLiteral("{\"answer\":\"Two managers.\",\"action\":\"select_topic\",\"topicID\":\"x\"}"));
    const MeetingSession session = meetingWithPlan();

    const auto outcome = testsupport::awaitTask(intelligence.answerChat(QStringLiteral("Who approves?"), session));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->answer, QStringLiteral("Two managers."));
    EXPECT_EQ(outcome.value->action, QStringLiteral("select_topic"));
    EXPECT_EQ(outcome.value->topicID, QStringLiteral("x"));
    ASSERT_EQ(server.requests().size(), 1);
    // The system message comes first and the prompt second. The prompt built again for the same
    // input must be equal to the one sent.
    EXPECT_EQ(server.requests()[0].messageContent(0), MeetingIntelligence::systemMessage());
    EXPECT_EQ(server.requests()[0].messageContent(1), MeetingIntelligence::chatPrompt(QStringLiteral("Who approves?"), session));
}
