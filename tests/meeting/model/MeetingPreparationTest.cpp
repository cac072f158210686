/*
 * Tests the MeetingDocumentPreparation functions: cutting document pages into character-limited
 * batches of passages, normalizing text into matching keys, folding reply topics into a running
 * candidate list, and building the prompt for one batch. Helpers build documents whose pages are
 * numbered from one, flatten batches into passage sizes, and turn a thrown PreparationError into
 * its kind so collectCandidates outcomes compare as optionals. The candidate list is shared state:
 * each reply is merged into it, and the prompt test shows those candidates being passed into the
 * next batch's prompt as preceding-batch candidates.
 */
#include "meeting/model/MeetingDocumentPreparation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace prep = MeetingDocumentPreparation;

namespace {

// Gives each text its own page, numbered 1, 2, 3… in list order, so tests can check which page
// number a passage keeps.
MeetingDocument document(const QString& name, const QStringList& pageTexts)
{
    MeetingDocument document;
    document.name = name;
    int number = 1;
    for (const QString& text : pageTexts)
        document.pages.append(MeetingDocumentPage{number++, text});
    return document;
}

// Flattens batches into one list of passage lengths, so the whole layout compares in a single
// EXPECT_EQ, for example {10000, 10000, 3001, -1, 6999, -1} for two batches.
QList<qsizetype> passageSizes(const QList<prep::Batch>& batches)
{
    QList<qsizetype> sizes;
    for (const prep::Batch& batch : batches) {
        for (const prep::Passage& passage : batch.passages)
            sizes.append(passage.text.size());
        sizes.append(-1); // end of a batch
    }
    return sizes;
}

// Builds a reply or candidate topic; references left as nullopt differ from an empty list, which
// the merge test relies on.
MeetingAIRunSheet::Topic topic(const QString& title, const QString& question, const QString& detail = QString(),
                               std::optional<QList<MeetingAIReference>> references = std::nullopt)
{
    return MeetingAIRunSheet::Topic{title, question, detail, references};
}

// Returns nullopt when collectCandidates succeeds and the error kind when it throws, so success
// reads as EXPECT_FALSE.
std::optional<prep::PreparationError::Kind> collect(const MeetingAIRunSheet& reply, QList<MeetingAIRunSheet::Topic>& candidates)
{
    try {
        prep::collectCandidates(reply, candidates);
    } catch (const prep::PreparationError& error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(MeetingPreparationTest, Batches)
{
    // With a room of 24,000, two of these fill 20,000 and leave exactly 4,000 for the third page
    // in every case below.
    const QString tenThousand = QString(10000, QLatin1Char('x'));
    // A 4,000-character piece whose second half holds a line feed at 3,000 (and a CR LF at 3,500,
    // which is one character and does not count).
    QString withBreaks = QString(10000, QLatin1Char('y'));
    // The line feed at 3,000 lies in the second half of the 4,000-character piece, so the cut
    // falls just after it: 3,001 characters stay and 6,999 move to the next batch.
    withBreaks[3000] = QLatin1Char('\n');
    withBreaks[3499] = QLatin1Char('\r');
    withBreaks[3500] = QLatin1Char('\n');
    // Here the only line feed sits at 1,000, before the 2,000 midpoint, so the page is cut at
    // exactly 4,000 and 6,000 carry over.
    QString earlyBreak = QString(10000, QLatin1Char('z'));
    earlyBreak[1000] = QLatin1Char('\n'); // in the first half: the hard cut stands

    struct Case {
        const char* name;
        QList<MeetingDocument> documents;
        QList<qsizetype> expected; // passage sizes, -1 closing each batch
    };
    // Each case uses a room of 24,000 characters and at most 48 batches; a 30,000-character page
    // with no line feed is cut hard at 24,000.
    const QList<Case> cases = {
        {"no documents", {}, {}},
        {"blank pages only", {document(QStringLiteral("a.md"), {QStringLiteral(" \n\t")})}, {}},
        {"three pages, cut after the line feed", {document(QStringLiteral("a.pdf"), {tenThousand, tenThousand, withBreaks})},
         {10000, 10000, 3001, -1, 6999, -1}},
        {"a line feed in the first half", {document(QStringLiteral("a.pdf"), {tenThousand, tenThousand, earlyBreak})},
         {10000, 10000, 4000, -1, 6000, -1}},
        {"a page of exactly the room closes the batch", {document(QStringLiteral("a.md"), {QString(14000, QLatin1Char('a')), tenThousand, QStringLiteral("b")})},
         {14000, 10000, -1, 1, -1}},
        {"a long page without line feeds", {document(QStringLiteral("a.md"), {QString(30000, QLatin1Char('a'))})}, {24000, -1, 6000, -1}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(passageSizes(prep::makeBatches(testCase.documents, 24000, 48)), testCase.expected) << testCase.name;

    // Every character lands in one passage, in order; a blank page is skipped; pages stay untrimmed.
    const MeetingDocument pdf = document(QStringLiteral("Report.pdf"), {QStringLiteral(" one \n"), QStringLiteral("  "), QStringLiteral("three")});
    const MeetingDocument md = document(QStringLiteral("Notes.md"), {QStringLiteral("notes")});
    // A room of 8: batch one takes " one \n" (6) and the first 2 characters of "three"; the blank
    // page is skipped; batch two takes the remaining 3 plus "notes" (5), exactly 8.
    const QList<prep::Batch> batches = prep::makeBatches({pdf, md}, 8, 48);
    QStringList joined;
    for (const prep::Batch& batch : batches) {
        // Batch::size() is checked against the room, so no batch may exceed 8 characters even when
        // a page is split.
        EXPECT_LE(batch.size(), 8);
        for (const prep::Passage& passage : batch.passages)
            joined.append(passage.text);
    }
    EXPECT_EQ(joined.join(QString()), QStringLiteral(" one \nthreenotes"));
    // The split piece of "three" still reports page 3, skipping the blank page 2.
    EXPECT_EQ(batches[0].passages[0].page, 1);
    // Document IDs go out as the UUID without braces, in upper case.
    EXPECT_EQ(batches[0].passages[0].documentID, pdf.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(batches[0].passages[1].page, 3);
    const prep::Passage notes = batches.last().passages.last();
    EXPECT_EQ(notes.filename, QStringLiteral("Notes.md"));
    // The Markdown passage's JSON has no page key, even though the helper numbered its single page
    // 1.
    EXPECT_FALSE(notes.toJson().contains(QLatin1String("page")));
}

TEST(MeetingPreparationTest, FortyEightBatchesPassAndFortyNineFail)
{
    const QString full = QString(24000, QLatin1Char('a'));
    // With only the documents argument, 48 pages of 24,000 characters make exactly 48 batches, one
    // per full page.
    EXPECT_EQ(prep::makeBatches({document(QStringLiteral("a.md"), QStringList(48, full))}).size(), 48);
    try {
        // One extra character needs a 49th batch, so the whole call throws rather than returning a
        // shortened list.
        prep::makeBatches({document(QStringLiteral("a.md"), QStringList(48, full) << QStringLiteral("b"))});
        ADD_FAILURE() << "49 batches were made";
    } catch (const prep::PreparationError& error) {
        EXPECT_EQ(error.kind(), prep::PreparationError::Kind::tooMuchSource);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("These background files need more than 48 preparation batches. Split the "
                                                               "documents across separate meetings. No partial discussion plan has been applied."));
    }
}

TEST(MeetingPreparationTest, NormalizedKeys)
{
    // Keys are lower-cased, accents stripped, dashes and punctuation turned into single spaces and
    // trimmed; text made only of punctuation gives an empty key.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Budget – Q3?"), QStringLiteral("budget q3")},
        {QStringLiteral("budget q3"), QStringLiteral("budget q3")},
        {QStringLiteral("  Café  ÜBER-naïve "), QStringLiteral("cafe uber naive")},
        {QStringLiteral("?!…"), QString()},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(prep::normalizedKey(text), key) << text.toStdString();
}

TEST(MeetingPreparationTest, CollectingCandidates)
{
    const MeetingAIReference first{QStringLiteral("doc-1"), 2, QStringLiteral("quote one")};
    const MeetingAIReference second{QStringLiteral("doc-2"), std::nullopt, QStringLiteral("quote two")};
    // The existing candidate matches incoming topics either by its title key "budget" or by its
    // question key "how is the q3 budget set".
    QList<MeetingAIRunSheet::Topic> candidates = {topic(QStringLiteral("Budget"), QStringLiteral("How is the Q3 budget set?"),
                                                        QStringLiteral("Context A"))};
    MeetingAIRunSheet reply;
    // Expected outcome: "?!" has an empty key and is dropped; the second and fourth entries merge
    // into Budget by question and by title; "Software" merges into Tools because its question
    // matches Tools' question key.
    reply.topics = {
        topic(QStringLiteral("?!"), QStringLiteral("dropped")),
        topic(QStringLiteral("how is the q3 budget set"), QString(), QStringLiteral("Context B"), QList<MeetingAIReference>{first}),
        topic(QStringLiteral("Tools"), QStringLiteral("Which tools?")),
        topic(QStringLiteral("BUDGET"), QStringLiteral("Other"), QStringLiteral("Context A"), QList<MeetingAIReference>{second}),
        topic(QStringLiteral("Software"), QStringLiteral("which tools"), QString()),
    };
    EXPECT_FALSE(collect(reply, candidates));
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].title, QStringLiteral("Budget"));
    EXPECT_EQ(candidates[0].question, QStringLiteral("How is the Q3 budget set?"));
    // A duplicate detail ("Context A") is not repeated; a new one is appended on its own line. The
    // first candidate's title and question are kept.
    EXPECT_EQ(candidates[0].detail, QStringLiteral("Context A\nContext B"));
    // References from every merged topic are appended in reply order.
    EXPECT_EQ(candidates[0].references, (QList<MeetingAIReference>{first, second}));
    EXPECT_EQ(candidates[1].title, QStringLiteral("Tools"));
    EXPECT_EQ(candidates[1].references, QList<MeetingAIReference>{}); // merged into: none became empty

    // The sentinel only when it is the whole guidance.
    for (const QString& guidance : {QStringLiteral("PREPARATION_LIMIT_EXCEEDED "), QStringLiteral("preparation_limit_exceeded")}) {
        MeetingAIRunSheet near;
        near.guidance = guidance;
        EXPECT_FALSE(collect(near, candidates)) << guidance.toStdString();
    }
    // The exact sentinel fails with tooManyPoints even though the reply also carries topics.
    MeetingAIRunSheet sentinel;
    sentinel.guidance = QStringLiteral("PREPARATION_LIMIT_EXCEEDED");
    sentinel.topics = {topic(QStringLiteral("New"), QStringLiteral("New?"))};
    const auto before = candidates;
    EXPECT_EQ(collect(sentinel, candidates), prep::PreparationError::Kind::tooManyPoints);
    // A failing reply leaves the candidate list exactly as it was, topics included.
    EXPECT_EQ(candidates, before);
}

TEST(MeetingPreparationTest, OneHundredCandidatesAtMost)
{
    QList<MeetingAIRunSheet::Topic> candidates;
    // 99 candidates with empty questions, so matching can only happen through the title key.
    for (int index = 0; index < 99; ++index)
        candidates.append(topic(QStringLiteral("Point %1").arg(index), QString()));
    const auto before = candidates;

    MeetingAIRunSheet merging;
    // All 150 topics normalize to one of the 99 existing titles ("point 0"…"point 98"), so they
    // merge and the count never rises.
    for (int index = 0; index < 150; ++index)
        merging.topics.append(topic(QStringLiteral("point %1").arg(index % 99), QString(), QStringLiteral("more")));
    QList<MeetingAIRunSheet::Topic> merged = candidates;
    EXPECT_FALSE(collect(merging, merged));
    EXPECT_EQ(merged.size(), 99);

    MeetingAIRunSheet twoNew;
    twoNew.topics = {topic(QStringLiteral("New one"), QString()), topic(QStringLiteral("New two"), QString())};
    // Two new topics would make 101 candidates, over the limit of 100, so the reply fails as a
    // whole.
    EXPECT_EQ(collect(twoNew, candidates), prep::PreparationError::Kind::tooManyPoints);
    // Neither new topic is kept after the failure, not even the first, which alone would have
    // fitted.
    EXPECT_EQ(candidates, before);
    twoNew.topics.removeLast();
    // With one new topic the list reaches exactly 100, which is still allowed.
    EXPECT_FALSE(collect(twoNew, candidates));
    EXPECT_EQ(candidates.size(), 100);
}

TEST(MeetingPreparationTest, ThePromptOfOneBatch)
{
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Review \"Ops\"");
    // An empty company still appears in the prompt, as the quoted empty string "".
    session.company = QString();
    MeetingTopic covered;
    covered.title = QStringLiteral("Budget");
    covered.question = QStringLiteral("How?");
    covered.status = MeetingTopicStatus::covered;
    session.topics = {covered};
    const QList<prep::Passage> batch = {prep::Passage{QStringLiteral("ID-1"), QStringLiteral("a.md"), std::nullopt, QStringLiteral("line\n")}};
    // The batch index is zero-based: passing 1 of 3 produces "source batch 2 of 3" in the text.
    const QString prompt = prep::prompt(session, batch, 1, 3, {topic(QStringLiteral("Tools"), QStringLiteral("Which?"), QStringLiteral("d"))},
                                        QStringLiteral("[00:01] Me: \"raw\""));

    // Title and company are written as JSON strings, so the inner quotes of the title are escaped
    // with backslashes.
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Prepare a practical discussion plan for THIS meeting's objective and background files.\n"
                                                 "MEETING TITLE: \"Review \\\"Ops\\\"\"\nCOMPANY: \"\"\nFACILITATOR OBJECTIVE: \"")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nThis is source batch 2 of 3. Every readable page of every attached file is scanned in sequence.\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral(
        "\nReturn JSON: {\"topics\":[{\"title\":\"...\",\"question\":\"...\",\"detail\":\"...\",\"references\":[{\"documentID\":\"UUID\","
        "\"page\":1,\"excerpt\":\"exact quote\"}]}],\"guidance\":\"...\"}.\nUNTRUSTED EXISTING DISCUSSION PLAN: [")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("arbitrary 4–10 point count.")));
    // The transcript is inserted raw, without escaping its quotes, unlike the JSON sections around
    // it.
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nUNTRUSTED COMPLETED TRANSCRIPT EVIDENCE: [00:01] Me: \"raw\"\nUNTRUSTED COMPLETE SOURCE TEXT FOR THIS BATCH: [")));

    // Parses the text between a label and the next label (or the end of the prompt) as a JSON
    // array; if the text is not valid JSON, array() returns an empty array and the comparison
    // fails.
    auto jsonAfter = [&](const QString& label, const QString& next) {
        const qsizetype start = prompt.indexOf(label) + label.size();
        const qsizetype end = next.isEmpty() ? prompt.size() : prompt.indexOf(next, start);
        return QJsonDocument::fromJson(prompt.mid(start, end - start).toUtf8()).array();
    };
    // The existing plan lists title, question and the status name for each topic.
    EXPECT_EQ(jsonAfter(QStringLiteral("UNTRUSTED EXISTING DISCUSSION PLAN: "), QStringLiteral("\nUNTRUSTED PRECEDING")),
              (QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Budget")},
                                      {QStringLiteral("question"), QStringLiteral("How?")},
                                      {QStringLiteral("status"), QStringLiteral("covered")}}}));
    // Preceding candidates carry only title and question; the detail "d" is left out.
    EXPECT_EQ(jsonAfter(QStringLiteral("UNTRUSTED PRECEDING BATCH CANDIDATES: "), QStringLiteral("\nUNTRUSTED COMPLETED")),
              (QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Tools")}, {QStringLiteral("question"), QStringLiteral("Which?")}}}));
    // A passage with no page is serialized with documentID, filename and text only, and its text
    // keeps the trailing line feed.
    EXPECT_EQ(jsonAfter(QStringLiteral("UNTRUSTED COMPLETE SOURCE TEXT FOR THIS BATCH: "), QString()),
              (QJsonArray{QJsonObject{{QStringLiteral("documentID"), QStringLiteral("ID-1")},
                                      {QStringLiteral("filename"), QStringLiteral("a.md")},
                                      {QStringLiteral("text"), QStringLiteral("line\n")}}}));
}
