/*
 * Tests applyEdits, which takes a strictly decoded assistant reply, the facilitator's request
 * text, a snapshot of the meeting the reply was prepared against and the live session. It either
 * rewrites the session's discussion points and returns an outcome with a summary, or throws an
 * ActionError. The helpers build a five-point plan and put real point ids into reply JSON through
 * $n placeholders. They also wrap edit objects in an edit_topics reply. The tests check the error
 * texts, that each refusal reason leaves the session equal to its copy, the summaries of applied
 * edits, where the current point lands after removals, and a seeded run of random and malformed
 * replies.
 */
#include "meeting/intelligence/MeetingAssistantEdits.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingStrictDecoder.h"
#include "meeting/model/MeetingJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace actions = MeetingAssistantActions;

namespace {

// Five points "One" … "Five"; the third is current and has guidance, notes and a citation.
MeetingSession plannedMeeting(int points = 5)
{
    MeetingSession session = MeetingSession::newDraft();
    session.objective = QStringLiteral("Review the budget");
    const QStringList titles = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                                QStringLiteral("Five")};
    // Points past the fifth get "Point n" titles, so plannedMeeting(98) yields One to Five and
    // then Point 6 to Point 98.
    for (int index = 0; index < points; ++index) {
        MeetingTopic topic;
        topic.title = index < titles.size() ? titles[index] : QStringLiteral("Point %1").arg(index + 1);
        topic.question = topic.title + QStringLiteral("?");
        topic.detail = QStringLiteral("About ") + topic.title;
        session.topics.append(topic);
    }
    // Only plans of three or more points get a current point. The third point's guidance, notes
    // and reference let tests check what an update clears and what it keeps.
    if (points >= 3) {
        MeetingTopic& third = session.topics[2];
        third.status = MeetingTopicStatus::inProgress;
        third.notes = QStringLiteral("private notes");
        third.facilitatorGuidance = QStringLiteral("Ask about Q3.");
        // The guidance fields are set so that a test can see them cleared after the point's
        // question changes.
        third.facilitatorGuidanceFingerprint = QString(64, QLatin1Char('a'));
        third.facilitatorGuidanceUpdatedAt = QDateTime::currentDateTimeUtc();
        MeetingReference reference;
        reference.documentName = QStringLiteral("Brief.pdf");
        reference.excerpt = QStringLiteral("quoted");
        third.references = {reference};
        session.currentTopicID = third.id;
    }
    return session;
}

// A reply from its JSON, with $1 … $9 standing for the ids of the points in plan order.
MeetingChatResponse reply(const MeetingSession& session, QString json)
{
    // Counts down so that $10 and higher are replaced before $1, whose text they begin with.
    // Placeholders past the plan's size stay literal.
    for (qsizetype index = session.topics.size(); index >= 1; --index)
        json.replace(QLatin1Char('$') + QString::number(index), meetingjson::uuidText(session.topics[index - 1].id));
    // The strict decoder may throw MeetingIntelligenceError here, before applyEdits ever runs.
    return MeetingStrictDecoder::decodeChatResponse(json);
}

// Wraps a comma-separated list of edit objects in an edit_topics reply. The order key is written
// only for a non-empty order, so editsJson(QString()) has an empty edits array and no order at
// all.
QString editsJson(const QString& edits, const QString& order = QString())
{
    return QStringLiteral("{\"answer\":\"ok\",\"action\":\"edit_topics\",\"edits\":[") + edits + QStringLiteral("]")
        + (order.isEmpty() ? QString() : QStringLiteral(",\"order\":[") + order + QStringLiteral("]")) + QStringLiteral("}");
}

// Joins titles in plan order with commas, for example "Four,Three,Two,First" after a reversal, so
// one comparison checks both renaming and ordering.
QString titles(const MeetingSession& session)
{
    QStringList list;
    for (const MeetingTopic& topic : session.topics)
        list.append(topic.title);
    return list.join(QLatin1Char(','));
}

// Every summary of an applied change ends with this sentence.
const QString closing = QStringLiteral(". Your private notes, recordings and coverage on retained slides are unchanged.");

} // namespace

// invalidReason maps a number to the wording that follows "No discussion points were changed: ".
// Number 10 is a new slide without a heading, and 16 has no wording at all.
TEST(MeetingAssistantEditsTest, ErrorTexts)
{
    EXPECT_EQ(actions::ActionError::invalid(actions::invalidReason(10)).localizedDescription(),
              QStringLiteral("No discussion points were changed: a new slide needs a heading."));
    EXPECT_EQ(actions::ActionError::notRequested().localizedDescription(),
              QStringLiteral("No discussion points were changed. Ask explicitly for the edit you want."));
    EXPECT_EQ(QString::fromUtf8(actions::ActionError::stale().what()),
              QStringLiteral("The meeting changed while I was preparing those edits. Nothing was changed; ask again using the current slides."));
    EXPECT_EQ(actions::invalidReason(15), QStringLiteral("a changed slide order was not requested"));
    EXPECT_TRUE(actions::invalidReason(16).isEmpty());
}

// Every refusal leaves the meeting exactly as it was.
TEST(MeetingAssistantEditsTest, EveryRefusalChangesNothing)
{
    const MeetingSession meeting = plannedMeeting();
    MeetingSession repeated = meeting;
    // Giving the fifth point the first point's id makes the plan itself invalid. When this plan is
    // both current and snapshot, it is refused with reason 1.
    repeated.topics[4].id = repeated.topics[0].id;
    // 98 points plus three additions would make 101, one more than a plan may hold (reason 12).
    MeetingSession large = plannedMeeting(98);
    MeetingSession coveredMeanwhile = meeting;
    // The first point is covered after the snapshot was taken. A reply prepared against meeting is
    // therefore stale for this session.
    coveredMeanwhile.topics[0].status = MeetingTopicStatus::covered;

    QStringList hundredAndOne;
    // 101 updates exceed the limit on edits in one reply (reason 3). The "no edits and no order"
    // case shows the same reason also covers an empty reply.
    for (int index = 0; index < 101; ++index)
        hundredAndOne.append(QStringLiteral("{\"operation\":\"update\",\"topicID\":\"$1\",\"title\":\"T\"}"));
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // one character, four UTF-16 units

    struct Case {
        const char* name;
        QString request;
        QString json;
        int reason; // 0: not requested; -1: stale
        // A null current falls back to meeting, and a null snapshot falls back to current, so only
        // cases giving both can be stale.
        const MeetingSession* current = nullptr;
        const MeetingSession* snapshot = nullptr;
    };
    // The request text decides which kinds of change are allowed. A reply holding a removal,
    // addition, update or new order that the request does not ask for is refused as not requested.
    // Malformed replies get numbered reasons, which are checked by their wording.
    const QList<Case> cases = {
        {"a plain question", QStringLiteral("What is on slide 5?"), editsJson(QStringLiteral(R"({"operation":"remove","topicID":"$5"})")), 0},
        {"a removal nobody asked for", QStringLiteral("rename slide 2 to Budget"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"Budget"},{"operation":"remove","topicID":"$5"})")), 0},
        {"words, not slides", QStringLiteral("remove the jargon from slide 2"), editsJson(QStringLiteral(R"({"operation":"remove","topicID":"$2"})")), 0},
        {"an addition nobody asked for", QStringLiteral("reword slide 2"), editsJson(QStringLiteral(R"({"operation":"add","title":"Extra"})")), 0},
        {"an update nobody asked for", QStringLiteral("remove slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$1","title":"X"})")), 0},
        {"covered meanwhile", QStringLiteral("rename slide 2 to Budget"), editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"B"})")),
         -1, &coveredMeanwhile, &meeting},
        {"repeated ids in the plan", QStringLiteral("rename slide 2 to Budget"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"B"})")), 1, &repeated, &repeated},
        {"an answer carrying edits", QStringLiteral("rename slide 2 to Budget"),
         QStringLiteral(R"({"answer":"","action":"answer","edits":[{"operation":"update","topicID":"$2","title":"B"}]})"), 2},
        {"no action", QStringLiteral("rename slide 2 to Budget"), QStringLiteral(R"({"answer":"","order":["$1"]})"), 2},
        {"101 edits", QStringLiteral("rename slide 1"), editsJson(hundredAndOne.join(QLatin1Char(','))), 3},
        {"no edits and no order", QStringLiteral("rename slide 1"), editsJson(QString()), 3},
        {"all but one", QStringLiteral("rewrite all slide titles"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$1","title":"a"},{"operation":"update","topicID":"$2","title":"b"},)"
                                  R"({"operation":"update","topicID":"$3","title":"c"},{"operation":"update","topicID":"$4","title":"d"})")),
         4},
        {"an unknown slide", QStringLiteral("rename slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"00000000-0000-4000-8000-000000000000","title":"B"})")), 5},
        {"updated then removed", QStringLiteral("rename slide 2 and remove slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"B"},{"operation":"remove","topicID":"$2"})")), 5},
        {"an update of a new slide", QStringLiteral("add a slide and rename it"),
         editsJson(QStringLiteral(R"({"operation":"add","title":"New"},{"operation":"update","topicID":"new-1","title":"B"})")), 5},
        {"a removal with content", QStringLiteral("remove slide 2"),
         editsJson(QStringLiteral(R"({"operation":"remove","topicID":"$2","title":"Gone"})")), 6},
        {"an update without fields", QStringLiteral("rename slide 2"), editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2"})")), 7},
        {"a title of 181 characters", QStringLiteral("rename slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":")") + QString(181, QLatin1Char('x')) + QStringLiteral("\"}")), 8},
        {"181 characters of four units", QStringLiteral("rename slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":")") + thumbs.repeated(181) + QStringLiteral("\"}")), 8},
        {"a blank title", QStringLiteral("rename slide 2"), editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"  \n "})")), 8},
        {"a question of 1801 characters", QStringLiteral("rewrite the question of slide 2"),
         editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","question":")") + QString(1801, QLatin1Char('q')) + QStringLiteral("\"}")), 8},
        {"a detail of 6001 characters", QStringLiteral("add a slide about risk"),
         editsJson(QStringLiteral(R"({"operation":"add","title":"Risk","detail":")") + QString(6001, QLatin1Char('d')) + QStringLiteral("\"}")), 8},
        {"a temporary id of another form", QStringLiteral("add a slide"), editsJson(QStringLiteral(R"({"operation":"add","topicID":"$1","title":"N"})")), 9},
        {"a repeated temporary id", QStringLiteral("add two slides"),
         editsJson(QStringLiteral(R"({"operation":"add","title":"A"},{"operation":"add","topicID":"new-1","title":"B"})")), 9},
        {"a temporary id of 81 characters", QStringLiteral("add a slide"),
         editsJson(QStringLiteral(R"({"operation":"add","topicID":"new-)") + QString(77, QLatin1Char('9')) + QStringLiteral(R"(","title":"N"})")), 9},
        {"a new slide without heading", QStringLiteral("add a slide"), editsJson(QStringLiteral(R"({"operation":"add","question":"Why?"})")), 10},
        {"an unknown operation", QStringLiteral("rename slide 2"), editsJson(QStringLiteral(R"({"operation":"rename","topicID":"$2","title":"B"})")), 11},
        {"101 slides", QStringLiteral("add three slides"),
         editsJson(QStringLiteral(R"({"operation":"add","title":"A"},{"operation":"add","title":"B"},{"operation":"add","title":"C"})")), 12, &large,
         &large},
        {"an order naming a removed slide", QStringLiteral("remove slide 5 and reorder the rest"),
         editsJson(QStringLiteral(R"({"operation":"remove","topicID":"$5"})"), QStringLiteral(R"("$5","$4","$3","$2","$1")")), 13},
        {"an order naming nothing", QStringLiteral("reorder the slides"), editsJson(QString(), QStringLiteral(R"("$1","$2","$3","$4","new-1")")), 13},
        {"an order missing a slide", QStringLiteral("reorder the slides"), editsJson(QString(), QStringLiteral(R"("$5","$4","$3","$2")")), 14},
        {"an order naming a slide twice", QStringLiteral("reorder the slides"),
         editsJson(QString(), QStringLiteral(R"("$5","$4","$3","$2","$1","$1")")), 14},
        {"a move nobody asked for", QStringLiteral("add a closing slide"),
         editsJson(QStringLiteral(R"({"operation":"add","title":"Close"})"), QStringLiteral(R"("$2","$1","$3","$4","$5","new-1")")), 15},
    };
    for (const Case& testCase : cases) {
        const MeetingSession& current = testCase.current ? *testCase.current : meeting;
        const MeetingSession& snapshot = testCase.snapshot ? *testCase.snapshot : current;
        // applyEdits writes into this copy, so a partial write before a throw would show in the
        // comparison below.
        MeetingSession session = current;
        try {
            // reply() fills ids from current, so the placeholders name points the session actually
            // holds.
            actions::applyEdits(reply(current, testCase.json), session, testCase.request, snapshot);
            // Reaching this line means a case that should be refused was accepted.
            ADD_FAILURE() << testCase.name << ": applied";
        } catch (const actions::ActionError& error) {
            if (testCase.reason == 0)
                EXPECT_EQ(error.kind(), actions::ActionError::Kind::notRequested) << testCase.name;
            else if (testCase.reason == -1)
                EXPECT_EQ(error.kind(), actions::ActionError::Kind::stale) << testCase.name;
            else
                EXPECT_EQ(error.reason(), actions::invalidReason(testCase.reason)) << testCase.name << ": " << error.what();
        }
        // Checked even when the exception's kind is wrong, so every refusal also shows the session
        // untouched.
        EXPECT_EQ(session, current) << testCase.name;
    }
}

TEST(MeetingAssistantEditsTest, AppliedEditsAndTheirSummaries)
{
    const MeetingSession meeting = plannedMeeting();
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");

    // Two updates, one removal and a new order.
    MeetingSession session = meeting;
    // The request asks to rename, clear, delete and reorder, so all of these are allowed. The
    // order lists only the four points that survive the removal, in reverse.
    actions::EditOutcome outcome = actions::applyEdits(
        reply(meeting, editsJson(QStringLiteral(R"({"operation":"update","topicID":"$1","title":"  First  "},)"
                                                R"({"operation":"update","topicID":"$3","question":""},{"operation":"remove","topicID":"$5"})"),
                                 QStringLiteral(R"("$4","$3","$2","$1")"))),
        session, QStringLiteral("Rename slide 1, clear the question of slide 3, delete slide 5 and reverse the order"), meeting);
    EXPECT_TRUE(outcome.changed);
    // Counts are grouped by kind and made singular for one. The order change is named without a
    // count.
    EXPECT_EQ(outcome.summary, QStringLiteral("I\u2019ve updated 2 slides, removed 1 slide, reorganised the slide order") + closing);
    // "  First  " is stored trimmed.
    EXPECT_EQ(titles(session), QStringLiteral("Four,Three,Two,First"));
    // Point Three sits at index 1 once Five is removed and the rest are reversed.
    const MeetingTopic& third = session.topics[1];
    EXPECT_EQ(third.question, QString());
    // Changing a point's question drops its stored guidance, fingerprint and timestamp. Its id,
    // notes, status, references and the current selection stay.
    EXPECT_FALSE(third.facilitatorGuidance || third.facilitatorGuidanceFingerprint || third.facilitatorGuidanceUpdatedAt);
    EXPECT_EQ(third.id, meeting.topics[2].id);
    EXPECT_EQ(third.notes, meeting.topics[2].notes);
    EXPECT_EQ(third.status, MeetingTopicStatus::inProgress);
    EXPECT_EQ(third.references, meeting.topics[2].references);
    EXPECT_EQ(session.currentTopicID, meeting.topics[2].id);
    // An applied edit marks the session as holding a prepared discussion plan.
    EXPECT_EQ(session.hasPreparedDiscussionPlan, true);

    // The request is tested per kind of change: one removal request removes two slides.
    session = meeting;
    outcome = actions::applyEdits(reply(meeting, editsJson(QStringLiteral(R"({"operation":"remove","topicID":"$4"},{"operation":"remove","topicID":"$5"})"))),
                                  session, QStringLiteral("remove the pricing slide"), meeting);
    // The two removals are counted together in one clause.
    EXPECT_EQ(outcome.summary, QStringLiteral("I\u2019ve removed 2 slides") + closing);

    // Removing the jargon from a slide is an update.
    session = meeting;
    outcome = actions::applyEdits(reply(meeting, editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","detail":"Plain words"})"))),
                                  session, QStringLiteral("remove the jargon from slide 2"), meeting);
    EXPECT_EQ(outcome.summary, QStringLiteral("I\u2019ve updated 1 slide") + closing);
    EXPECT_EQ(session.topics[1].detail, QStringLiteral("Plain words"));

    // Additions: the default temporary id is new-<position + 1>, an order places it, and a title
    // of 180 four-unit characters fits.
    session = meeting;
    // Neither addition gives a topicID, so they are new-1 and new-2 by their place in the edits
    // list. The order uses these ids to put the first addition first and the second last.
    outcome = actions::applyEdits(
        reply(meeting, editsJson(QStringLiteral(R"({"operation":"add","title":"Opening","question":" Why? "},{"operation":"add","title":")")
                                     + thumbs.repeated(180) + QStringLiteral("\"}"),
                                 QStringLiteral(R"("new-1","$1","$2","$3","$4","$5","new-2")"))),
        session, QStringLiteral("add an opening slide and a closing slide, and reorder the rest"), meeting);
    EXPECT_EQ(outcome.summary, QStringLiteral("I\u2019ve added 2 slides, reorganised the slide order") + closing);
    ASSERT_EQ(session.topics.size(), 7);
    EXPECT_EQ(session.topics[0].title, QStringLiteral("Opening"));
    // Questions are trimmed like titles.
    EXPECT_EQ(session.topics[0].question, QStringLiteral("Why?"));
    // New points start pending.
    EXPECT_EQ(session.topics[0].status, MeetingTopicStatus::pending);
    // 180 characters of four UTF-16 units each are 720 units. They fit because the limit counts
    // each such character once, while 181 of them are refused with reason 8.
    EXPECT_EQ(session.topics[6].title, thumbs.repeated(180));

    // The single edit of "add_topic" and "revise_topic".
    session = meeting;
    // revise_topic carries one edit in the reply's top-level topicID and fields, without an edits
    // array.
    outcome = actions::applyEdits(reply(meeting, QStringLiteral(R"({"answer":"","action":"revise_topic","topicID":"$2","title":"Costs"})")),
                                  session, QStringLiteral("rename slide 2 to Costs"), meeting);
    EXPECT_EQ(session.topics[1].title, QStringLiteral("Costs"));
    // Both the reply and the snapshot come from the already renamed session, so the addition is
    // checked against the state after the first edit and is not stale.
    outcome = actions::applyEdits(reply(session, QStringLiteral(R"({"answer":"","action":"add_topic","title":"Risks","question":"Which?"})")),
                                  session, QStringLiteral("add a risks slide"), session);
    // With no order given, an addition goes to the end of the plan.
    EXPECT_EQ(session.topics.last().title, QStringLiteral("Risks"));

    // Nothing to change.
    for (const QString& json : {editsJson(QString(), QStringLiteral(R"("$1","$2","$3","$4","$5")")),
                                editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":" Two ","question":"Two?"})"))}) {
        session = meeting;
        outcome = actions::applyEdits(reply(meeting, json), session, QStringLiteral("reorder the slides and rename slide 2"), meeting);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(outcome.summary, QStringLiteral("Your discussion plan is unchanged."));
        EXPECT_EQ(session, meeting);
    }

    // Guidance stored meanwhile does not make the reply stale.
    MeetingSession guided = meeting;
    // Guidance is the only difference between session and snapshot, so the staleness comparison
    // leaves guidance out.
    guided.topics[0].facilitatorGuidance = QStringLiteral("new guidance");
    session = guided;
    EXPECT_TRUE(actions::applyEdits(reply(meeting, editsJson(QStringLiteral(R"({"operation":"update","topicID":"$2","title":"B"})"))), session,
                                    QStringLiteral("rename slide 2"), meeting)
                    .changed);
}

TEST(MeetingAssistantEditsTest, TheCurrentPointAfterRemovals)
{
    const MeetingSession meeting = plannedMeeting();
    // Each case removes points from the five-point plan and gives the current point's index before
    // and after the removal.
    struct Case {
        const char* name;
        QString removed;
        std::optional<int> currentBefore;
        std::optional<int> currentAfter; // index in the new plan
    };
    // Removing the current point selects the point that takes its index (Four, now at 2). Removing
    // the current last point selects the new last at 3. Removing an earlier point keeps Three
    // selected at its shifted index 1. With nothing selected, the first point becomes current.
    // Emptying the plan clears the selection.
    const QList<Case> cases = {
        {"the current third of five", QStringLiteral(R"({"operation":"remove","topicID":"$3"})"), 2, 2},
        {"the current last", QStringLiteral(R"({"operation":"remove","topicID":"$5"})"), 4, 3},
        {"another point", QStringLiteral(R"({"operation":"remove","topicID":"$1"})"), 2, 1},
        {"no current point", QStringLiteral(R"({"operation":"remove","topicID":"$2"})"), std::nullopt, 0},
        {"every point", QStringLiteral(R"({"operation":"remove","topicID":"$1"},{"operation":"remove","topicID":"$2"},)"
                                       R"({"operation":"remove","topicID":"$3"},{"operation":"remove","topicID":"$4"},)"
                                       R"({"operation":"remove","topicID":"$5"})"),
         2, std::nullopt},
    };
    for (const Case& testCase : cases) {
        MeetingSession before = meeting;
        // currentBefore replaces the selection of the third point that plannedMeeting makes, and
        // may clear it.
        before.currentTopicID = testCase.currentBefore ? std::optional<QUuid>(meeting.topics[*testCase.currentBefore].id) : std::nullopt;
        MeetingSession session = before;
        // before is both the session's source and the snapshot, so the removals are never stale.
        actions::applyEdits(reply(meeting, editsJson(testCase.removed)), session, QStringLiteral("delete those slides"), before);
        if (testCase.currentAfter)
            EXPECT_EQ(session.currentTopicID, session.topics[*testCase.currentAfter].id) << testCase.name;
        else
            EXPECT_FALSE(session.currentTopicID) << testCase.name;
    }
}

// Random replies, well-formed or not, with hostile ids and over-long fields: whenever a reply is
// refused or changes nothing, the meeting is exactly as it was.
TEST(MeetingAssistantEditsTest, RandomRepliesNeverChangeARefusedMeeting)
{
    // A fixed seed makes every run draw the same 2000 replies, so a failing JSON printed below can
    // be reproduced.
    QRandomGenerator random(20261212);
    const MeetingSession meeting = plannedMeeting();
    // Requests range from asking nothing to asking for every kind of change, so both refusals and
    // applied edits occur.
    const QStringList requests = {QStringLiteral("rename slide 2"), QStringLiteral("add a slide and reorder everything"),
                                  QStringLiteral("remove slide 3"), QStringLiteral("what is slide 2 about?"),
                                  QStringLiteral("rewrite all slide titles"), QStringLiteral("don't change anything"),
                                  QStringLiteral("rename slide 1, add a slide, delete slide 3 and reorder them"),
                                  QStringLiteral("rename slide 1, add a slide, delete slide 3 and reorder them")};
    // Ids cover several cases: null, temporary ids from new-0 to one past the edit count, a path,
    // text full of quotes, the first real id in lower case, and real ids in three draws of eight.
    auto someID = [&](qsizetype tempCount) -> QJsonValue {
        switch (random.bounded(8)) {
        case 0:
            return QJsonValue::Null;
        case 1:
            return QStringLiteral("new-%1").arg(random.bounded(tempCount + 2));
        case 2:
            return QStringLiteral("../../etc/passwd");
        case 3:
            // QJsonDocument escapes the quotes, so this stays a single string value inside the
            // reply.
            return QStringLiteral("\"},{\"operation\":\"remove").repeated(random.bounded(40));
        case 4:
            return meetingjson::uuidText(meeting.topics[0].id).toLower();
        default:
            return meetingjson::uuidText(meeting.topics[random.bounded(5)].id);
        }
    };
    auto someText = [&]() -> QJsonValue {
        // Lengths sit on both sides of the title (180), question (1800) and detail (6000) limits,
        // with 3 drawn most often. A quarter of draws give null instead.
        static const QList<int> lengths = {0, 3, 3, 3, 3, 180, 181, 1800, 1801, 6000, 6001};
        if (random.bounded(4) == 0)
            return QJsonValue::Null;
        return QString(lengths[random.bounded(lengths.size())], QLatin1Char('a' + random.bounded(3)));
    };
    int applied = 0;
    for (int round = 0; round < 2000; ++round) {
        QJsonArray edits;
        const int count = random.bounded(4);
        for (int index = 0; index < count; ++index) {
            static const QStringList operations = {QStringLiteral("update"), QStringLiteral("update"), QStringLiteral("update"),
                                                   QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("rename"), QString()};
            QJsonObject edit{{QStringLiteral("operation"), operations[random.bounded(operations.size())]}};
            for (const char* key : {"topicID", "title", "question", "detail"}) {
                const QJsonValue value = QLatin1String(key) == QLatin1String("topicID") ? someID(count) : someText();
                // A null value is inserted only half the time, so a key is sometimes absent and
                // sometimes present as null.
                if (!value.isNull() || random.bounded(2))
                    edit.insert(QLatin1String(key), value);
            }
            edits.append(edit);
        }
        static const QStringList actionsList = {QStringLiteral("edit_topics"), QStringLiteral("edit_topics"), QStringLiteral("edit_topics"),
                                                QStringLiteral("add_topic"), QStringLiteral("revise_topic"), QStringLiteral("answer"),
                                                QStringLiteral("delete_all")};
        // edit_topics has three chances in seven. The other actions include answer, the
        // single-edit actions and delete_all.
        QJsonObject object{{QStringLiteral("answer"), QStringLiteral("ok")},
                           {QStringLiteral("action"), actionsList[random.bounded(actionsList.size())]},
                           {QStringLiteral("edits"), edits}};
        // A quarter of replies carry an order of zero to six ids drawn like edit ids.
        if (random.bounded(4) == 0) {
            QJsonArray order;
            const int entries = random.bounded(7);
            for (int index = 0; index < entries; ++index)
                order.append(someID(count));
            object.insert(QStringLiteral("order"), order);
        }
        QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        // One reply in ten is cut at a random point, which can leave JSON the strict decoder
        // rejects.
        if (random.bounded(10) == 0)
            json.truncate(random.bounded(json.size()));
        MeetingChatResponse decoded;
        try {
            decoded = MeetingStrictDecoder::decodeChatResponse(json);
        } catch (const MeetingIntelligenceError&) {
            // Replies the decoder refuses never reach applyEdits.
            continue;
        }
        MeetingSession session = meeting;
        try {
            const actions::EditOutcome outcome = actions::applyEdits(decoded, session, requests[random.bounded(requests.size())], meeting);
            if (!outcome.changed) {
                // A reply that changes nothing must leave the session identical, just as a refusal
                // does.
                EXPECT_EQ(session, meeting) << json.toStdString();
            } else {
                ++applied;
                // Applied edits never take the plan past 100 points.
                EXPECT_LE(session.topics.size(), 100);
            }
        } catch (const actions::ActionError&) {
            EXPECT_EQ(session, meeting) << json.toStdString();
        }
    }
    // Fails if every reply was refused or changed nothing.
    EXPECT_GT(applied, 0);
}
