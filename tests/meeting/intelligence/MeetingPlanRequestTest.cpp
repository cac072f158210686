/*
 * Covers run sheet preparation from a meeting brief. prepareRunSheet splits document text into
 * batches and sends one chat request per batch in turn, telling each request what earlier batches
 * proposed. topics then turns decoded proposals into pending points, and MeetingRunSheetMerge
 * decides whether and how they join the live session. The fixture answers each request with the
 * next queued entry in replies, or a single "Extra 1" proposal once the queue is empty. Merge
 * takes the prepared points, the session when preparation began and the session now, and adds
 * points only while the preparation context is unchanged.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingRunSheetMerge.h"
#include "meeting/model/MeetingDocumentPreparation.h"
#include "meeting/model/MeetingJson.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>

using testsupport::awaitTask;
namespace merge = MeetingRunSheetMerge;
namespace prep = MeetingDocumentPreparation;

namespace {

// A fixed stored name and import time make the document's JSON predictable, which the fingerprint
// test rebuilds by hand.
MeetingDocument textDocument(const QString& name, const QStringList& pages)
{
    MeetingDocument document;
    document.name = name;
    document.storedFileName = QStringLiteral("document-1.md");
    document.importedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    for (qsizetype index = 0; index < pages.size(); ++index)
        document.pages.append(MeetingDocumentPage{static_cast<int>(index + 1), pages[index]});
    return document;
}

// A run sheet reply proposing points "<prefix> 1" … "<prefix> <count>".
QString proposals(const QString& prefix, int count, const QString& guidance = QString())
{
    // Each proposal also carries a detail of "d", and the object is serialised compactly, as
    // message content from the server would be.
    QJsonArray topics;
    for (int index = 1; index <= count; ++index) {
        topics.append(QJsonObject{{QStringLiteral("title"), prefix + QLatin1Char(' ') + QString::number(index)},
                                  {QStringLiteral("question"), QStringLiteral("What about %1 %2?").arg(prefix).arg(index)},
                                  {QStringLiteral("detail"), QStringLiteral("d")}});
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("topics"), topics}, {QStringLiteral("guidance"), guidance}}).toJson(QJsonDocument::Compact));
}

// Fields are constructed in declaration order: folder, then defaults, server, chat and
// intelligence, each depending on the ones before.
class MeetingPlanRequestTest : public ::testing::Test {
protected:
    MeetingPlanRequestTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , intelligence(chat)
    {
        // Replies are consumed in request order, so queuing N entries controls exactly the first N
        // requests; any later request gets the default proposal.
        server.setHandler([this](const FakeChatServer::Request&) {
            const QString content = replies.empty() ? proposals(QStringLiteral("Extra"), 1) : replies.front();
            if (!replies.empty())
                replies.pop_front();
            return FakeChatServer::chatReply(content);
        });
    }

    // The starting brief for the fixture tests: a title, an objective and cloud guidance switched
    // on.
    static MeetingSession briefed()
    {
        MeetingSession session = MeetingSession::newDraft();
        session.title = QStringLiteral("Finance review");
        session.objective = QStringLiteral("Agree the invoicing process");
        session.cloudGuidanceEnabled = true;
        return session;
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    OpenAIService chat;
    MeetingIntelligence intelligence;
    std::deque<QString> replies;
};

// A bare point with an optional question; the merge cases compare both the title and the question.
MeetingTopic point(const QString& title, const QString& question = QString())
{
    MeetingTopic topic;
    topic.title = title;
    topic.question = question;
    return topic;
}

} // namespace

TEST_F(MeetingPlanRequestTest, OneRequestPerBatchInTurn)
{
    // No documents (or only blank pages): one request with an empty batch.
    MeetingSession session = briefed();
    // A page of only whitespace contributes no source, yet one request is still sent, with an
    // empty JSON array as its batch in the user message.
    session.documents = {textDocument(QStringLiteral("blank.md"), {QStringLiteral(" \n ")})};
    auto outcome = awaitTask(intelligence.prepareRunSheet(session));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].messageContent(1).contains(QStringLiteral("UNTRUSTED COMPLETE SOURCE TEXT FOR THIS BATCH: []")));

    // One small document: one request.
    session.documents = {textDocument(QStringLiteral("brief.md"), {QStringLiteral("Invoices are approved twice.")})};
    // Nothing is queued, so the default reply answers; the request count is cumulative across the
    // whole test.
    outcome = awaitTask(intelligence.prepareRunSheet(session));
    EXPECT_EQ(server.requests().size(), 2);

    // Three batches: three requests, each seeing the proposals of the ones before.
    session.documents = {textDocument(QStringLiteral("long.md"), {QString(20000, QLatin1Char('a')), QString(20000, QLatin1Char('b')),
                                                                   QString(20000, QLatin1Char('c'))})};
    // Three 20000-character pages become three batches, which are requests 2, 3 and 4 of the log,
    // answered by these three replies in order.
    replies = {proposals(QStringLiteral("Alpha"), 2), proposals(QStringLiteral("Beta"), 1), proposals(QStringLiteral("Alpha"), 1)};
    outcome = awaitTask(intelligence.prepareRunSheet(session));
    ASSERT_TRUE(outcome.value);
    ASSERT_EQ(server.requests().size(), 5);
    // The first batch's request lists no earlier proposals; each later request lists the ones
    // already proposed.
    EXPECT_FALSE(server.requests()[2].messageContent(1).contains(QStringLiteral("Alpha 1")));
    EXPECT_TRUE(server.requests()[3].messageContent(1).contains(QStringLiteral("Alpha 2")));
    EXPECT_TRUE(server.requests()[4].messageContent(1).contains(QStringLiteral("Beta 1")));
    // The third batch's "Alpha 1" repeats the first and is dropped, leaving three titles in
    // first-seen order; empty guidance stays empty.
    QStringList titles;
    for (const MeetingAIRunSheet::Topic& topic : outcome.value->topics)
        titles.append(topic.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Alpha 1"), QStringLiteral("Alpha 2"), QStringLiteral("Beta 1")}));
    EXPECT_EQ(outcome.value->guidance, QString());
}

TEST_F(MeetingPlanRequestTest, TooMuchIsRefusedAsAWhole)
{
    MeetingSession session = briefed();
    session.documents = {textDocument(QStringLiteral("long.md"), {QString(20000, QLatin1Char('a')), QString(20000, QLatin1Char('b')),
                                                                   QString(20000, QLatin1Char('c'))})};
    // 3 × 40 = 120 proposals are too many points. All three batches are still sent, and the whole
    // run sheet is then refused with no partial value.
    replies = {proposals(QStringLiteral("A"), 40), proposals(QStringLiteral("B"), 40), proposals(QStringLiteral("C"), 40)};
    auto outcome = awaitTask(intelligence.prepareRunSheet(session));
    ASSERT_FALSE(outcome.value);
    EXPECT_EQ(outcome.errorAs<prep::PreparationError>()->kind(), prep::PreparationError::Kind::tooManyPoints);
    EXPECT_EQ(server.requests().size(), 3);

    // The model's own signal, even without points.
    replies = {proposals(QStringLiteral("A"), 0, QStringLiteral("PREPARATION_LIMIT_EXCEEDED"))};
    outcome = awaitTask(intelligence.prepareRunSheet(session));
    EXPECT_EQ(outcome.errorAs<prep::PreparationError>()->kind(), prep::PreparationError::Kind::tooManyPoints);
    EXPECT_EQ(server.requests().size(), 4);

    // 49 batches: refused before anything is sent.
    session.documents = {textDocument(QStringLiteral("huge.md"), QStringList(49, QString(24000, QLatin1Char('x'))))};
    outcome = awaitTask(intelligence.prepareRunSheet(session));
    EXPECT_EQ(outcome.errorAs<prep::PreparationError>()->kind(), prep::PreparationError::Kind::tooMuchSource);
    EXPECT_EQ(server.requests().size(), 4);

    // A cancelled preparation sends nothing.
    session.documents.clear();
    const auto cancelled = std::make_shared<std::atomic<bool>>(true);
    outcome = awaitTask(intelligence.prepareRunSheet(session, cancelled));
    EXPECT_TRUE(outcome.errorAs<MeetingRequestCancelled>());
    EXPECT_EQ(server.requests().size(), 4);
}

TEST(MeetingPlanTopicsTest, ProposalsBecomePendingPoints)
{
    // topics considers only the first 100 proposals and drops those with blank titles. It trims
    // title and question, cuts detail to 2400 characters without trimming it, keeps at most four
    // verified references, and starts each point pending with no notes and no facilitator
    // guidance.
    MeetingDocument document = textDocument(QStringLiteral("brief.md"), {QStringLiteral("Invoices are approved by two managers every Friday.")});
    const QString documentID = meetingjson::uuidText(document.id);
    QList<MeetingAIRunSheet::Topic> proposals;
    MeetingAIRunSheet::Topic cited{QStringLiteral("  Approvals "), QStringLiteral(" Who signs? "), QStringLiteral("  ") + QString(2998, QLatin1Char('d')),
                                   QList<MeetingAIReference>{}};
    const MeetingAIReference good{documentID, std::nullopt, QStringLiteral("approved by two managers")};
    const MeetingAIReference unknown{meetingjson::uuidText(QUuid::createUuid()), std::nullopt, QStringLiteral("approved by two managers")};
    // The two citations of an unknown document are dropped. Six identical good ones still give
    // four references, so the cap counts citations rather than removing repeats.
    cited.references = QList<MeetingAIReference>{unknown, unknown, good, good, good, good, good, good};
    proposals.append(cited);
    proposals.append(MeetingAIRunSheet::Topic{QStringLiteral(" \n "), QStringLiteral("dropped"), QString(), std::nullopt});
    proposals.append(MeetingAIRunSheet::Topic{QStringLiteral("No question"), QString(), QString(), std::nullopt});
    // 3 + 102 = 105 proposals. The first 100 are the three above plus Point 0 to Point 96, and
    // dropping the blank one leaves 99, ending at Point 96.
    for (int index = 0; index < 102; ++index)
        proposals.append(MeetingAIRunSheet::Topic{QStringLiteral("Point %1").arg(index), QString(), QString(), std::nullopt});

    // Each resulting point gets its own id.
    const QList<MeetingTopic> topics = MeetingIntelligence::topics(proposals, {document});
    ASSERT_EQ(topics.size(), 99); // the first 100 proposals, one of them blank
    const MeetingTopic& first = topics[0];
    EXPECT_EQ(first.title, QStringLiteral("Approvals"));
    EXPECT_EQ(first.question, QStringLiteral("Who signs?"));
    EXPECT_EQ(first.detail, QStringLiteral("  ") + QString(2398, QLatin1Char('d')));
    EXPECT_EQ(first.references.size(), 4);
    EXPECT_EQ(first.status, MeetingTopicStatus::pending);
    EXPECT_TRUE(first.notes.isEmpty());
    EXPECT_FALSE(first.facilitatorGuidance);
    EXPECT_EQ(topics[1].question, QString());
    EXPECT_EQ(topics.last().title, QStringLiteral("Point 96"));
    EXPECT_NE(topics[0].id, topics[1].id);
}

// Cloud guidance on and a non-blank objective are both needed; an objective of only spaces is not
// ready.
TEST(MeetingRunSheetMergeTest, Readiness)
{
    MeetingSession session = MeetingSession::newDraft();
    session.cloudGuidanceEnabled = true;
    session.objective = QStringLiteral("   ");
    EXPECT_FALSE(merge::isReadyForInitialPlan(session));
    session.objective = QStringLiteral("Review the budget");
    EXPECT_TRUE(merge::isReadyForInitialPlan(session));
    session.hasPreparedDiscussionPlan = false;
    EXPECT_TRUE(merge::isReadyForInitialPlan(session));

    // Each change on its own makes the session not ready: guidance off, a plan already prepared,
    // any point, any transcript segment or any recording file.
    for (const auto& change : std::initializer_list<std::function<void(MeetingSession&)>>{
             [](MeetingSession& s) { s.cloudGuidanceEnabled = false; },
             [](MeetingSession& s) { s.hasPreparedDiscussionPlan = true; },
             [](MeetingSession& s) { s.topics.append(point(QStringLiteral("A"))); },
             [](MeetingSession& s) { s.transcript.append(MeetingTranscriptSegment{}); },
             [](MeetingSession& s) { s.recordingFiles.append(QStringLiteral("microphone-1.wav")); }}) {
        MeetingSession changed = session;
        change(changed);
        EXPECT_FALSE(merge::isReadyForInitialPlan(changed));
    }
}

TEST(MeetingRunSheetMergeTest, BriefFingerprintAndPreparationContext)
{
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Finance/ops");
    session.company = QStringLiteral("Acme");
    session.objective = QStringLiteral("Review the budget");
    session.documents = {textDocument(QStringLiteral("brief.md"), {QStringLiteral("Page one")})};

    // Sorted compact JSON with the import date as seconds since 2001, hashed with SHA-256.
    QJsonObject document = session.documents[0].toJson();
    // QJsonObject keeps its keys sorted, so this compact serialisation is the sorted JSON that
    // briefFingerprint is expected to hash.
    document.insert(QStringLiteral("importedAt"), 789015845.0);
    const QJsonObject brief{{QStringLiteral("title"), session.title},
                            {QStringLiteral("company"), session.company},
                            {QStringLiteral("objective"), session.objective},
                            {QStringLiteral("documents"), QJsonArray{document}}};
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(brief).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(merge::briefFingerprint(session), expected);

    // Points, notes, the current point and coverage count for neither; the brief does.
    MeetingSession worked = session;
    worked.topics = {point(QStringLiteral("A"))};
    worked.currentTopicID = worked.topics[0].id;
    MeetingSession noted = worked;
    noted.topics[0].notes = QStringLiteral("private");
    noted.topics[0].status = MeetingTopicStatus::covered;
    // The sessions differ in points, notes, status and current point, yet they share one
    // fingerprint and hasSamePreparationContext holds.
    EXPECT_EQ(merge::briefFingerprint(noted), expected);
    EXPECT_TRUE(merge::hasSamePreparationContext(worked, noted));

    // BriefFingerprinter must agree with briefFingerprint on the original and on every changed
    // session below.
    merge::BriefFingerprinter fingerprinter;
    EXPECT_EQ(fingerprinter.fingerprint(session), expected);
    // Any edit to a brief field or to document text changes the fingerprint and ends the shared
    // preparation context.
    for (const auto& change : std::initializer_list<std::function<void(MeetingSession&)>>{
             [](MeetingSession& s) { s.title += QLatin1Char('!'); },
             [](MeetingSession& s) { s.company.clear(); },
             [](MeetingSession& s) { s.objective += QLatin1Char('.'); },
             [](MeetingSession& s) { s.documents[0].pages[0].text = QStringLiteral("Page 1"); },
             [](MeetingSession& s) { s.documents.clear(); }}) {
        MeetingSession changed = session;
        change(changed);
        EXPECT_NE(merge::briefFingerprint(changed), expected);
        EXPECT_EQ(fingerprinter.fingerprint(changed), merge::briefFingerprint(changed));
        EXPECT_FALSE(merge::hasSamePreparationContext(session, changed));
    }
    // Transcript segments and recordings leave the fingerprint unchanged but still end the shared
    // preparation context.
    for (const auto& change : std::initializer_list<std::function<void(MeetingSession&)>>{
             [](MeetingSession& s) { s.transcript.append(MeetingTranscriptSegment{}); },
             [](MeetingSession& s) { s.recordingFiles.append(QStringLiteral("microphone-1.wav")); }}) {
        MeetingSession changed = session;
        change(changed);
        EXPECT_EQ(merge::briefFingerprint(changed), expected);
        EXPECT_FALSE(merge::hasSamePreparationContext(session, changed));
    }
}

TEST(MeetingRunSheetMergeTest, MergeCases)
{
    // A punctuated title plus a question lets the cases match against both fields of an existing
    // point.
    const MeetingTopic budget = point(QStringLiteral("budget, timeline!"), QStringLiteral("Who approves?"));
    const MeetingTopic cafe = point(QStringLiteral("cafe hours"));
    const MeetingTopic deleted = point(QStringLiteral("Parking"));
    struct Case {
        const char* name;
        QList<MeetingTopic> snapshotPlan;
        QList<MeetingTopic> currentPlan;
        QList<MeetingTopic> prepared;
        QStringList expectedTitles; // of the current plan afterwards
    };
    // Titles and questions are compared after folding case, punctuation, an ampersand and accents,
    // both across fields and among the prepared points themselves. A title with no letter or digit
    // drops the point even when it has a real question. A point matching one deleted since the
    // snapshot is not added back, and after the plan is reset to empty nothing is added.
    const QList<Case> cases = {
        {"normalised duplicates", {budget, cafe}, {budget, cafe},
         {point(QStringLiteral("Budget & timeline")), point(QStringLiteral("Caf\u00e9 hours")), point(QStringLiteral("New"))},
         {budget.title, cafe.title, QStringLiteral("New")}},
        {"a question equal to a title", {budget}, {budget}, {point(QStringLiteral("Other"), QStringLiteral("Budget timeline"))}, {budget.title}},
        {"a title equal to a question", {budget}, {budget}, {point(QStringLiteral("who approves"))}, {budget.title}},
        {"two prepared with one question", {budget}, {budget},
         {point(QStringLiteral("First"), QStringLiteral("Same?")), point(QStringLiteral("Second"), QStringLiteral("same"))},
         {budget.title, QStringLiteral("First")}},
        {"a title of punctuation", {}, {}, {point(QStringLiteral("???"), QStringLiteral("Real question?"))}, {}},
        {"deleted meanwhile", {budget, deleted}, {budget}, {point(QStringLiteral("parking"))}, {budget.title}},
        {"reset meanwhile", {budget}, {}, {point(QStringLiteral("New"))}, {}},
    };
    for (const Case& testCase : cases) {
        MeetingSession snapshot = MeetingSession::newDraft();
        snapshot.topics = testCase.snapshotPlan;
        MeetingSession current = snapshot;
        current.topics = testCase.currentPlan;
        const int added = merge::merge(testCase.prepared, snapshot, current);
        QStringList titles;
        for (const MeetingTopic& topic : current.topics)
            titles.append(topic.title);
        EXPECT_EQ(titles, testCase.expectedTitles) << testCase.name;
        // merge returns the number of points it appended.
        EXPECT_EQ(added, testCase.expectedTitles.size() - testCase.currentPlan.size()) << testCase.name;
    }

    // Into an empty plan without a current point: the first becomes current; never otherwise.
    MeetingSession snapshot = MeetingSession::newDraft();
    MeetingSession current = snapshot;
    const QList<MeetingTopic> three = {point(QStringLiteral("A")), point(QStringLiteral("B")), point(QStringLiteral("C"))};
    EXPECT_EQ(merge::merge(three, snapshot, current), 3);
    EXPECT_EQ(current.currentTopicID, three[0].id);
    snapshot = current;
    snapshot.currentTopicID.reset();
    current.currentTopicID.reset();
    // The plan already has points but no current one: D is appended and no point is made current.
    EXPECT_EQ(merge::merge({point(QStringLiteral("D"))}, snapshot, current), 1);
    EXPECT_FALSE(current.currentTopicID);

    // A plan prepared or reset meanwhile, or another context: nothing.
    MeetingSession empty = MeetingSession::newDraft();
    MeetingSession prepared = empty;
    prepared.hasPreparedDiscussionPlan = true;
    EXPECT_EQ(merge::merge(three, empty, prepared), 0);
    MeetingSession edited = empty;
    edited.objective = QStringLiteral("Another");
    EXPECT_EQ(merge::merge(three, empty, edited), 0);
    EXPECT_TRUE(edited.topics.isEmpty());
}
