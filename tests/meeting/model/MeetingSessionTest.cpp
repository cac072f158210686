/*
 * Tests MeetingSession and its sub-records. The areas covered are the defaults of a new draft,
 * JSON round trips, the difference between absent and empty optional bookkeeping fields, records
 * that fromJson refuses, the choice of current topic, transcript rendering, and the detection of
 * values JSON cannot hold. Each test starts from fullSession() or newDraft(), changes one thing,
 * and checks toJson/fromJson or a derived method. The helpers in the anonymous namespace only
 * shorten construction: read wraps fromJson, and topic and segment make minimal records.
 */
#include "MeetingFixtures.h"

#include "meeting/model/MeetingSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using meetingfixtures::fullSession;

namespace {

// An empty optional means fromJson refused the object; the tests use this short name so each case
// reads as one call.
std::optional<MeetingSession> read(const QJsonObject& object)
{
    return MeetingSession::fromJson(object);
}

// Only the title and the given status are set; every other field keeps MeetingTopic's defaults.
MeetingTopic topic(MeetingTopicStatus status)
{
    MeetingTopic topic;
    topic.title = QStringLiteral("Point");
    topic.status = status;
    return topic;
}

// Makes a one-second segment, so segment(4.0) spans 4 to 5. The default speaker "Me" and text "t"
// are what the expected strings in PlainTranscript assume.
MeetingTranscriptSegment segment(double start, const QString& speaker = QStringLiteral("Me"), const QString& text = QStringLiteral("t"))
{
    MeetingTranscriptSegment segment;
    segment.startTime = start;
    segment.endTime = start + 1;
    segment.speaker = speaker;
    segment.text = text;
    return segment;
}

} // namespace

TEST(MeetingSessionTest, NewDraftHoldsTheDefaults)
{
    const MeetingSession first = MeetingSession::newDraft();
    MeetingSession second = MeetingSession::newDraft();
    // Two drafts get different ids, so newDraft generates a fresh id on each call.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.title, QStringLiteral("New discovery meeting"));
    EXPECT_EQ(first.status, QStringLiteral("Draft"));
    EXPECT_EQ(first.guidance, QStringLiteral("Add your meeting documents and prepare a run sheet, or add your own discussion points."));
    EXPECT_TRUE(first.company.isEmpty());
    EXPECT_FALSE(first.recordingTranscriptIDs.has_value());
    EXPECT_FALSE(first.hasPreparedDiscussionPlan.has_value());
    // Copying the id and both timestamps from the first draft leaves only the other defaults to
    // compare, so equality shows newDraft sets no further per-call value.
    second.id = first.id;
    second.createdAt = first.createdAt;
    second.updatedAt = first.updatedAt;
    EXPECT_EQ(first, second);
}

TEST(MeetingSessionTest, EveryFieldSurvivesJson)
{
    const MeetingSession session = fullSession();
    const QJsonObject json = session.toJson();
    // The id is written without braces and in upper case; the lower-case copy further down checks
    // that reading accepts either case.
    EXPECT_EQ(json.value(QLatin1String("id")).toString(), session.id.toString(QUuid::WithoutBraces).toUpper());
    // Dates are written as whole seconds with a Z suffix. RecordsThatDoNotRead shows that
    // fractional seconds and a missing zone are refused on read.
    EXPECT_EQ(json.value(QLatin1String("updatedAt")).toString(), QStringLiteral("2025-03-03T14:30:15Z"));
    // Topic status is written in lower case, and the capitalised "Covered" is refused on read.
    EXPECT_EQ(json.value(QLatin1String("topics")).toArray().at(0).toObject().value(QLatin1String("status")).toString(),
              QStringLiteral("covered"));
    const std::optional<MeetingSession> back = read(json);
    ASSERT_TRUE(back);
    // Equality after the round trip covers every field that operator== compares.
    EXPECT_EQ(*back, session);

    // Lower-case ids read; unknown keys are ignored.
    QJsonObject lower = json;
    lower.insert(QStringLiteral("id"), session.id.toString(QUuid::WithoutBraces).toLower());
    lower.insert(QStringLiteral("somethingNew"), 42);
    ASSERT_TRUE(read(lower));
    EXPECT_EQ(read(lower)->id, session.id);
}

TEST(MeetingSessionTest, AbsentBookkeepingDiffersFromEmpty)
{
    MeetingSession absent = fullSession();
    // Every optional bookkeeping field is reset, so toJson must omit each key rather than write
    // null or an empty value.
    absent.currentTopicID.reset();
    absent.logoFileName.reset();
    absent.recordingHistoryIDs.reset();
    absent.transcribedRecordingFiles.reset();
    absent.historySavedRecordingFiles.reset();
    absent.recordingTranscriptIDs.reset();
    absent.hasPreparedDiscussionPlan.reset();
    const QJsonObject json = absent.toJson();
    for (const char* key : {"currentTopicID", "logoFileName", "recordingHistoryIDs", "transcribedRecordingFiles",
                            "historySavedRecordingFiles", "recordingTranscriptIDs", "hasPreparedDiscussionPlan"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    ASSERT_TRUE(read(json));
    EXPECT_EQ(*read(json), absent);

    // null reads as absent.
    QJsonObject nulls = json;
    // An explicit JSON null for an optional key reads back as absent, the same as omitting the
    // key.
    nulls.insert(QStringLiteral("recordingTranscriptIDs"), QJsonValue::Null);
    nulls.insert(QStringLiteral("hasPreparedDiscussionPlan"), QJsonValue::Null);
    ASSERT_TRUE(read(nulls));
    EXPECT_EQ(*read(nulls), absent);

    MeetingSession empty = absent;
    // An empty map and false are present values: they are written as an object and as false, and
    // they stay distinct from absent after a round trip.
    empty.recordingTranscriptIDs = QMap<QString, QList<QUuid>>{};
    empty.hasPreparedDiscussionPlan = false;
    EXPECT_NE(empty, absent);
    const QJsonObject emptyJson = empty.toJson();
    EXPECT_TRUE(emptyJson.value(QLatin1String("recordingTranscriptIDs")).isObject());
    EXPECT_EQ(emptyJson.value(QLatin1String("hasPreparedDiscussionPlan")), QJsonValue(false));
    ASSERT_TRUE(read(emptyJson));
    EXPECT_EQ(*read(emptyJson), empty);

    MeetingSession later = absent;
    // A one-second change in updatedAt breaks equality, so timestamps take part in operator==.
    later.updatedAt = later.updatedAt.addSecs(1);
    EXPECT_NE(later, absent);
    MeetingSession guidanceLater = absent;
    // A nested optional timestamp inside a topic also takes part in equality. The dereference
    // relies on fullSession giving topics[0] a facilitatorGuidanceUpdatedAt.
    guidanceLater.topics[0].facilitatorGuidanceUpdatedAt = guidanceLater.topics[0].facilitatorGuidanceUpdatedAt->addSecs(1);
    EXPECT_NE(guidanceLater, absent);
}

TEST(MeetingSessionTest, RecordsThatDoNotRead)
{
    const QJsonObject good = fullSession().toJson();
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    // Builds a change that edits the element at index of the array under list: an undefined value
    // removes key, and any other value sets it. The element and the array are written back because
    // QJsonObject and QJsonArray hand out copies.
    auto nested = [](const char* list, int index, const char* key, QJsonValue value) {
        return [=](QJsonObject& object) {
            QJsonArray array = object.value(QLatin1String(list)).toArray();
            QJsonObject element = array.at(index).toObject();
            if (value.isUndefined())
                element.remove(QLatin1String(key));
            else
                element.insert(QLatin1String(key), value);
            array.replace(index, element);
            object.insert(QLatin1String(list), array);
        };
    };
    // Each case breaks one thing in an otherwise valid record: a missing or null required key, a
    // wrong JSON type, a malformed id or date, or a bad field inside a sub-record. Any one of
    // these must make the whole session fail to read.
    const QList<Case> cases = {
        {"title missing", [](QJsonObject& o) { o.remove(QStringLiteral("title")); }},
        {"title null", [](QJsonObject& o) { o.insert(QStringLiteral("title"), QJsonValue::Null); }},
        {"recordingFiles missing", [](QJsonObject& o) { o.remove(QStringLiteral("recordingFiles")); }},
        {"consent a string", [](QJsonObject& o) { o.insert(QStringLiteral("consentAcknowledged"), QStringLiteral("true")); }},
        {"duration a string", [](QJsonObject& o) { o.insert(QStringLiteral("durationSeconds"), QStringLiteral("1")); }},
        {"id not a UUID", [](QJsonObject& o) { o.insert(QStringLiteral("id"), QStringLiteral("meeting-1")); }},
        {"fractional seconds", [](QJsonObject& o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:00:00.5Z")); }},
        {"date without zone", [](QJsonObject& o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:00:00")); }},
        {"logo a number", [](QJsonObject& o) { o.insert(QStringLiteral("logoFileName"), 3); }},
        {"history id not a UUID",
         [](QJsonObject& o) { o.insert(QStringLiteral("recordingHistoryIDs"), QJsonObject{{QStringLiteral("a.wav"), QStringLiteral("x")}}); }},
        {"status Covered", nested("topics", 0, "status", QStringLiteral("Covered"))},
        {"topic without notes", nested("topics", 0, "notes", QJsonValue::Undefined)},
        {"segment without endTime", nested("transcript", 0, "endTime", QJsonValue::Undefined)},
        {"chat text a number", nested("chat", 0, "text", 5)},
        {"document without pages", nested("documents", 0, "pages", QJsonValue::Undefined)},
    };
    for (const Case& testCase : cases) {
        // Each case starts from a fresh copy of good, so the changes never accumulate.
        QJsonObject object = good;
        testCase.change(object);
        EXPECT_FALSE(read(object)) << testCase.name;
    }
    // A value that is not a JSON object is refused as well.
    EXPECT_FALSE(MeetingSession::fromJson(QJsonArray{}));
}

TEST(MeetingSessionTest, SubRecordOptionals)
{
    MeetingReference reference;
    reference.documentID = QUuid::createUuid();
    reference.documentName = QStringLiteral("notes.md");
    reference.excerpt = QStringLiteral("quote");
    QJsonObject json = reference.toJson();
    // Without a page the key is omitted. A null page reads the same as an absent one, but 2.5 is
    // refused, so a page must be a whole number.
    EXPECT_FALSE(json.contains(QLatin1String("page")));
    ASSERT_TRUE(MeetingReference::fromJson(json));
    EXPECT_EQ(*MeetingReference::fromJson(json), reference);
    json.insert(QStringLiteral("page"), QJsonValue::Null);
    EXPECT_EQ(*MeetingReference::fromJson(json), reference);
    json.insert(QStringLiteral("page"), 2.5);
    EXPECT_FALSE(MeetingReference::fromJson(json));

    MeetingTopic bare = topic(MeetingTopicStatus::pending);
    const QJsonObject topicJson = bare.toJson();
    // A topic without facilitator guidance writes neither guidance key and still round trips to an
    // equal topic.
    EXPECT_FALSE(topicJson.contains(QLatin1String("facilitatorGuidance")));
    EXPECT_FALSE(topicJson.contains(QLatin1String("facilitatorGuidanceUpdatedAt")));
    EXPECT_EQ(*MeetingTopic::fromJson(topicJson), bare);

    MeetingChatMessage message;
    // isFromFacilitator is true only for the exact role "user": an empty role, "assistant" and the
    // capitalised "User" all answer false.
    for (const QString& role : {QString(), QStringLiteral("assistant"), QStringLiteral("User")}) {
        message.role = role;
        EXPECT_FALSE(message.isFromFacilitator()) << role.toStdString();
    }
    message.role = QStringLiteral("user");
    EXPECT_TRUE(message.isFromFacilitator());
    EXPECT_EQ(allMeetingTopicStatuses().size(), 3);
}

TEST(MeetingSessionTest, CurrentAndCoveredTopics)
{
    MeetingSession session = MeetingSession::newDraft();
    // With no topics there is no current topic and the covered count is 0.
    EXPECT_FALSE(session.currentTopic());
    EXPECT_EQ(session.coveredTopics(), 0);

    session.topics = {topic(MeetingTopicStatus::covered), topic(MeetingTopicStatus::covered), topic(MeetingTopicStatus::pending)};
    // A currentTopicID that matches no topic falls back to the first topic not yet covered, here
    // the one at index 2.
    session.currentTopicID = QUuid::createUuid(); // a deleted point
    EXPECT_EQ(session.currentTopic()->id, session.topics[2].id);
    EXPECT_EQ(session.coveredTopics(), 2);

    // A currentTopicID that names an existing topic is chosen even when that topic is covered.
    session.currentTopicID = session.topics[0].id; // named, even though covered
    EXPECT_EQ(session.currentTopic()->id, session.topics[0].id);

    // With all three topics covered and no id set, the first topic is returned rather than
    // nothing.
    session.topics[2].status = MeetingTopicStatus::covered;
    session.currentTopicID.reset();
    EXPECT_EQ(session.currentTopic()->id, session.topics[0].id);
    EXPECT_EQ(session.coveredTopics(), 3);
}

TEST(MeetingSessionTest, PlainTranscript)
{
    // Output is sorted by start time and each line reads "[mm:ss] speaker: text", with a blank
    // line between entries. Minutes do not wrap at 60, so 3725.9 gives 62:05, and seconds are
    // truncated, so 59.999 gives 00:59. Negative starts, NaN, infinity and 1e300 all print 00:00.
    // Equal starts keep their stored order, A before B, and an empty transcript gives an empty
    // string.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        QList<MeetingTranscriptSegment> segments;
        QString expected;
    };
    const QList<Case> cases = {
        {{}, QString()},
        {{segment(4.0, QStringLiteral("Teams"), QStringLiteral("later")), segment(1.2, QStringLiteral("Me"), QStringLiteral("first"))},
         QStringLiteral("[00:01] Me: first\n\n[00:04] Teams: later")},
        {{segment(3725.9)}, QStringLiteral("[62:05] Me: t")},
        {{segment(59.999)}, QStringLiteral("[00:59] Me: t")},
        {{segment(-3)}, QStringLiteral("[00:00] Me: t")},
        {{segment(4500, QString(), QString())}, QStringLiteral("[75:00] : ")},
        {{segment(2, QStringLiteral("A")), segment(2, QStringLiteral("B")), segment(1, QStringLiteral("C"))},
         QStringLiteral("[00:01] C: t\n\n[00:02] A: t\n\n[00:02] B: t")},
        {{segment(nan)}, QStringLiteral("[00:00] Me: t")},
        {{segment(infinity)}, QStringLiteral("[00:00] Me: t")},
        {{segment(1e300)}, QStringLiteral("[00:00] Me: t")},
    };
    for (const Case& testCase : cases) {
        MeetingSession session = MeetingSession::newDraft();
        session.transcript = testCase.segments;
        EXPECT_EQ(session.plainTranscript().toStdString(), testCase.expected.toStdString());
        // plainTranscript sorts a copy, so the session's own transcript keeps the order it was
        // stored in.
        EXPECT_EQ(session.transcript, testCase.segments); // the stored order stays
    }
}

TEST(MeetingSessionTest, NumbersJsonCannotCarryAreNamed)
{
    MeetingSession session = fullSession();
    // fullSession has no unwritable value. An infinite duration, a NaN segment end or an invalid
    // chat date each produce a reason, since JSON cannot carry them.
    EXPECT_FALSE(session.unwritableReason());
    session.durationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(session.unwritableReason());
    // Each check restarts from fullSession, so only one bad value is present at a time.
    session = fullSession();
    session.transcript[0].endTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(session.unwritableReason());
    session = fullSession();
    session.chat[0].createdAt = QDateTime();
    EXPECT_TRUE(session.unwritableReason());
}
