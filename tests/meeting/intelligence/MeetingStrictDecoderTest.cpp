/*
 * Tests the strict decoder for four reply contracts: plan, chat, guidance and evidence. A table
 * pairs each reply with the exact user-facing failure text. The helper `structure` wraps a path
 * description in that fixed sentence, or the table expects "ok" when the reply should decode. The
 * later tests decode well-formed replies field by field. They check that optional values keep
 * absent apart from null or empty, that plan references are decoded leniently, and that an
 * extraction survives a round trip through `toJson`.
 */
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingStrictDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace decoder = MeetingStrictDecoder;

namespace {

// The failure's text, or "ok" when the reply decodes.
template<typename T>
QString outcome(const QString& reply)
{
    // Only `MeetingIntelligenceError` is caught here, so any other exception escapes the helper
    // and fails the test instead of becoming an expected text.
    try {
        decoder::decodeStrict<T>(reply);
        return QStringLiteral("ok");
    } catch (const MeetingIntelligenceError& error) {
        return error.localizedDescription();
    }
}

QString structure(const QString& description)
{
    // Builds the full message around a path description, so table rows list just the path part
    // such as "missing topics".
    return QStringLiteral("OpenAI returned an unexpected meeting response (") + description + QStringLiteral("). Your meeting is saved; try again.");
}

// The four guidance fields the table's guidance rows need before they can reach a later error.
// Callers put "{" before this text and append a comma plus the field under test, so the row stays
// valid JSON.
constexpr const char* guidanceHead = R"("opening":"Ask","followUps":[],"evidenceToRequest":[],"beforeMovingOn":[])";

} // namespace

TEST(MeetingStrictDecoderTest, PathMessages)
{
    // One table row. `contract` picks the decode target by name and `reply` is the raw model text.
    struct Case {
        const char* contract;
        QString reply;
        const char* description; // nullptr: decodes
    };
    // A fixed-length "ok" description is never used; rows instead leave `description` null to mean
    // the reply must decode.
    const QString guidance = QLatin1String(guidanceHead);
    const QList<Case> cases = {
        {"plan", QString(), "invalid JSON at response"},
        {"plan", QStringLiteral("```json\n{\"topics\":[]}\n```"), "invalid JSON at response"},
        {"plan", QStringLiteral(" {\"topics\":[]} trailing"), "invalid JSON at response"},
        {"plan", QStringLiteral("[]"), "wrong type at response"},
        {"plan", QStringLiteral("null"), "null at response"},
        {"plan", QStringLiteral("\"topics\""), "wrong type at response"},
        {"plan", QStringLiteral("{}"), "missing topics"},
        {"plan", QStringLiteral("{\"topics\":\"x\"}"), "wrong type at topics"},
        {"plan", QStringLiteral("{\"topics\":null}"), "null at topics"},
        {"plan", QStringLiteral("{\"topics\":[{\"title\":\"a\"}]}"), "missing topics.[0].question"},
        {"plan", QStringLiteral("{\"topics\":[{\"title\":null,\"question\":\"q\"}]}"), "null at topics.[0].title"},
        {"plan", QStringLiteral("{\"topics\":[{\"title\":\"a\",\"question\":\"q\"},5]}"), "wrong type at topics.[1]"},
        {"plan", QStringLiteral("{\"topics\":[],\"guidance\":3}"), "wrong type at guidance"},
        {"plan", QStringLiteral("{\"topics\":[{\"title\":\"a\",\"question\":\"q\",\"detail\":[]}]}"), "wrong type at topics.[0].detail"},
        {"plan", QStringLiteral("{\"topics\":[],\"extra\":{\"deep\":[1,2]}}"), nullptr},
        {"chat", QStringLiteral("{}"), "missing answer"},
        {"chat", QStringLiteral("{\"answer\":\"a\",\"edits\":[{\"operation\":\"add\"},{\"title\":\"t\"}]}"), "missing field.[1].field"},
        {"chat", QStringLiteral("{\"answer\":\"a\",\"order\":\"1,2\"}"), "wrong type at field"},
        {"chat", QStringLiteral("{\"answer\":\"a\",\"order\":[\"1\",2]}"), "wrong type at field.[1]"},
        {"chat", QStringLiteral("{\"answer\":\"a\",\"edits\":[{\"operation\":\"update\",\"topicID\":7}]}"), "wrong type at field.[0].topicID"},
        {"chat", QStringLiteral("{\"answer\":\"a\",\"action\":null,\"edits\":null,\"order\":null}"), nullptr},
        {"guidance", QStringLiteral("{}"), "missing field"},
        {"guidance", QLatin1Char('{') + guidance + QStringLiteral(",\"followUps\":[\"a\",null]}"), "null at field.[1]"},
        {"guidance", QLatin1Char('{') + guidance + QStringLiteral(",\"knownEvidence\":[{\"sourceID\":\"s\",\"page\":1.5,\"quote\":\"q\"}]}"),
         "wrong type at field.[0].page"},
        {"guidance", QLatin1Char('{') + guidance + QStringLiteral(",\"nextQuestions\":[{\"question\":\"q\"}]}"), "missing field.[0].field"},
        {"guidance", QLatin1Char('{') + guidance + QStringLiteral(",\"knownEvidence\":null,\"whyThisMatters\":null}"), nullptr},
        {"evidence", QStringLiteral("{}"), nullptr},
        {"evidence", QStringLiteral("{\"actions\":[{\"segmentID\":\"s\"}]}"), "missing actions.[0].quote"},
        {"evidence", QStringLiteral("{\"facts\":[{\"category\":\"pain\",\"segmentID\":\"s\",\"quote\":3}]}"), "wrong type at facts.[0].quote"},
        {"evidence", QStringLiteral("{\"suggestions\":{}}"), "wrong type at suggestions"},
    };
    // Each row is dispatched on its contract name. A name that is not plan, chat or guidance falls
    // through to the evidence target, so a misspelt contract silently tests evidence.
    for (const Case& testCase : cases) {
        const QString contract = QLatin1String(testCase.contract);
        QString actual;
        if (contract == QLatin1String("plan"))
            actual = outcome<MeetingAIRunSheet>(testCase.reply);
        else if (contract == QLatin1String("chat"))
            actual = outcome<MeetingChatResponse>(testCase.reply);
        else if (contract == QLatin1String("guidance"))
            actual = outcome<MeetingFacilitatorGuidance::Reply>(testCase.reply);
        else
            actual = outcome<MeetingReportExtraction>(testCase.reply);
        // With no description the row expects "ok"; otherwise it expects the full wrapped
        // sentence.
        const QString expected = testCase.description ? structure(QLatin1String(testCase.description)) : QStringLiteral("ok");
        // Strings are compared as std::string so a mismatch prints readably, and the contract and
        // reply are streamed to identify the failing row.
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << testCase.contract << ": " << testCase.reply.toStdString();
    }

    // Text that is not valid Unicode is no reply at all.
    const QString loneSurrogate = QStringLiteral("{\"topics\":[],\"guidance\":\"") + QChar(0xD800) + QStringLiteral("\"}");
    // Invalid Unicode yields the "incomplete" message rather than a structural one with a path.
    EXPECT_EQ(outcome<MeetingAIRunSheet>(loneSurrogate),
              QStringLiteral("OpenAI returned an incomplete meeting response. Your meeting is saved; try again."));
    // An empty coding path is described as "response", matching the top-level rows such as "null
    // at response".
    EXPECT_EQ(decoder::codingPathDescription({}), QStringLiteral("response"));
    // Pins the number of reportable keys. In the table, keys such as topics, answer and topicID
    // appear by name, while others such as edits, order and opening appear as "field".
    EXPECT_EQ(decoder::reportableKeys().size(), 30);
}

// Unlike other fields, references are lenient. A string, number, object or null yields no list.
// Inside an array, entries missing an excerpt, non-objects, nulls and entries with a string page
// are dropped.
TEST(MeetingStrictDecoderTest, PlanRepliesAndTheirReferences)
{
    const MeetingAIRunSheet empty = decoder::decodeRunSheet(QStringLiteral("{\"topics\":[]}"));
    EXPECT_TRUE(empty.topics.isEmpty());
    EXPECT_TRUE(empty.guidance.isEmpty());

    const MeetingAIRunSheet sheet = decoder::decodeRunSheet(QStringLiteral(R"({"guidance":"g","topics":[
        {"title":"A","question":"","references":"none"},
        {"title":"B","question":"q","detail":null,"references":5},
        {"title":"C","question":"q","references":{"documentID":"x","excerpt":"y"}},
        {"title":"D","question":"q","references":[{"documentID":"d1","excerpt":"kept","page":2.0},{"documentID":"d2"},7,null,
                                                  {"documentID":"d3","excerpt":"bad page","page":"2"}]},
        {"title":"E","question":"q","references":[{"documentID":"d2"}]},
        {"title":"F","question":"q","references":null}]})"));
    ASSERT_EQ(sheet.topics.size(), 6);
    EXPECT_EQ(sheet.guidance, QStringLiteral("g"));
    // An empty question decodes as an empty string, not as an error.
    EXPECT_EQ(sheet.topics[0].question, QString());
    EXPECT_FALSE(sheet.topics[0].references);
    EXPECT_FALSE(sheet.topics[1].references);
    // A null detail decodes as empty, while the table shows an array detail is rejected.
    EXPECT_TRUE(sheet.topics[1].detail.isEmpty());
    EXPECT_FALSE(sheet.topics[2].references);
    // Only d1 survives from topic D, and its page 2.0 becomes the integer 2.
    EXPECT_EQ(sheet.topics[3].references, (QList<MeetingAIReference>{{QStringLiteral("d1"), 2, QStringLiteral("kept")}}));
    // An array whose every entry is dropped still gives an empty list, not an absent one.
    EXPECT_EQ(sheet.topics[4].references, QList<MeetingAIReference>{});
    EXPECT_FALSE(sheet.topics[5].references);
}

// Chat edits use optionals, so an empty question and an absent one must stay distinguishable. The
// unknown key is ignored.
TEST(MeetingStrictDecoderTest, ChatEditsKeepAbsentApartFromEmpty)
{
    const MeetingChatResponse response = decoder::decodeChatResponse(QStringLiteral(
        R"({"answer":"Done","action":"edit_topics","edits":[{"operation":"update","topicID":"T1","question":""},{"operation":"remove","topicID":"T2"}],"order":["T2","T1"],"unknown":1})"));
    EXPECT_EQ(response.answer, QStringLiteral("Done"));
    EXPECT_EQ(response.action, QStringLiteral("edit_topics"));
    ASSERT_TRUE(response.edits);
    ASSERT_EQ(response.edits->size(), 2);
    EXPECT_EQ((*response.edits)[0].question, QString());
    // The empty question in the first edit is present.
    EXPECT_TRUE((*response.edits)[0].question.has_value());
    // The remove edit sent no question or title, so both stay absent.
    EXPECT_FALSE((*response.edits)[1].question.has_value());
    EXPECT_FALSE((*response.edits)[1].title.has_value());
    EXPECT_EQ(response.order, (QList<QString>{QStringLiteral("T2"), QStringLiteral("T1")}));
    // No guidance was sent, so it stays absent.
    EXPECT_FALSE(response.guidance);
}

TEST(MeetingStrictDecoderTest, GuidanceAndEvidenceReplies)
{
    // `knownEvidence` has a null page, and `whyThisMatters` is left out entirely.
    const MeetingFacilitatorGuidance::Reply reply = decoder::decodeGuidanceReply(QStringLiteral(
        R"({"opening":"Ask about Q3","followUps":["Who signs?"],"evidenceToRequest":[],"beforeMovingOn":["Owner known"],
            "knownEvidence":[{"sourceID":"S1","page":null,"quote":"We sign monthly"}],"nextQuestions":[{"question":"When?","why":"Dates"}]})"));
    EXPECT_EQ(reply.opening, QStringLiteral("Ask about Q3"));
    EXPECT_EQ(reply.followUps, QList<QString>{QStringLiteral("Who signs?")});
    ASSERT_TRUE(reply.knownEvidence);
    // A null page decodes as absent rather than as zero.
    EXPECT_FALSE((*reply.knownEvidence)[0].page);
    EXPECT_FALSE(reply.whyThisMatters);
    EXPECT_EQ((*reply.nextQuestions)[0].why, QStringLiteral("Dates"));

    const MeetingReportExtraction extraction = decoder::decodeReportExtraction(QStringLiteral(
        R"({"facts":null,"actions":[{"segmentID":"S1","quote":"I will send it","owner":"Sam","dueDate":null}],
            "suggestions":[{"question":"Automate?","segmentID":"S2","quote":"by hand"}]})"));
    // A null `facts` decodes as an empty list.
    EXPECT_TRUE(extraction.facts.isEmpty());
    ASSERT_EQ(extraction.actions.size(), 1);
    EXPECT_EQ(extraction.actions[0].owner, QStringLiteral("Sam"));
    // A null `dueDate` decodes as absent.
    EXPECT_FALSE(extraction.actions[0].dueDate);
    const QJsonObject json = extraction.toJson();
    // Empty facts are written back as an empty array, not omitted.
    EXPECT_EQ(json.value(QLatin1String("facts")).toArray().size(), 0);
    const QJsonObject action = json.value(QLatin1String("actions")).toArray().at(0).toObject();
    // The absent `dueDate` is left out of the JSON. `QJsonObject::keys` returns keys sorted, which
    // gives this order.
    EXPECT_EQ(action.keys(), (QStringList{QStringLiteral("owner"), QStringLiteral("quote"), QStringLiteral("segmentID")}));
    // Re-decoding the serialized JSON must give an equal extraction.
    EXPECT_EQ(decoder::decodeReportExtraction(QString::fromUtf8(QJsonDocument(json).toJson())), extraction);
}
