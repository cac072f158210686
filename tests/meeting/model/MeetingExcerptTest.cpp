/*
 * Tests how MeetingDocumentExcerpt splits page text into passages and how it picks passages for a
 * question. chunks cuts text into pieces of at most a given length in user-visible characters,
 * preferring a blank, and drops surrounding white space. search scores each document's passages
 * against the question's words, puts each document's best passage first, and keeps only what fits
 * a character budget measured in promptText length.
 */
#include "meeting/model/MeetingDocumentExcerpt.h"

#include <gtest/gtest.h>

namespace {

// Pages are numbered 1, 2, 3 in the order given, so a document's second text is page 2; every
// other field keeps its default.
MeetingDocument document(const QString& name, const QStringList& pageTexts)
{
    MeetingDocument document;
    document.name = name;
    int number = 1;
    for (const QString& text : pageTexts)
        document.pages.append(MeetingDocumentPage{number++, text});
    return document;
}

// Reduces results to their texts, in order, so a whole result list can be compared at once.
QStringList texts(const QList<MeetingDocumentExcerpt>& excerpts)
{
    QStringList texts;
    for (const MeetingDocumentExcerpt& excerpt : excerpts)
        texts.append(excerpt.text);
    return texts;
}

} // namespace

TEST(MeetingExcerptTest, Chunks)
{
    // An "e" and a combining accent are two code units that chunks counts as one character, so
    // five of them at length 2 give pieces of 2, 2 and 1.
    const QString accent = QStringLiteral("e\u0301");
    struct Case {
        const char* name;
        QString text;
        int maxLength;
        QStringList expected;
    };
    // Worked cut: for "aaaa bbbb" at length 6, the blank at position 4 lies in the second half of
    // the window and is used. For "ab cdefghij" the blank at position 2 lies before half of 6, so
    // the cut falls hard after six characters.
    const QList<Case> cases = {
        {"cut at the blank", QStringLiteral("aaaa bbbb"), 6, {QStringLiteral("aaaa"), QStringLiteral("bbbb")}},
        {"hard cut inside a word", QStringLiteral("abcdefghij"), 4, {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"a blank at half the window is ignored", QStringLiteral("ab cdefghij"), 6, {QStringLiteral("ab cde"), QStringLiteral("fghij")}},
        {"line breaks are white space", QStringLiteral("aaaa\n\n\tbbbb  "), 6, {QStringLiteral("aaaa"), QStringLiteral("bbbb")}},
        {"only white space", QStringLiteral(" \n "), 4, {}},
        {"empty text", QString(), 4, {}},
        {"no room", QStringLiteral("abc"), 0, {}},
        {"combining accents count once", accent.repeated(5), 2, {accent.repeated(2), accent.repeated(2), accent}},
        {"CR LF is one character", QStringLiteral("ab\r\ncd\r\nef"), 3, {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}},
        {"emoji with a skin tone", QStringLiteral("👍🏽👍🏽👍🏽"), 2, {QStringLiteral("👍🏽👍🏽"), QStringLiteral("👍🏽")}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(MeetingDocumentExcerpt::chunks(testCase.text, testCase.maxLength), testCase.expected) << testCase.name;
}

TEST(MeetingExcerptTest, SearchTakesEachDocumentsBestPassageFirst)
{
    const QString filler = QStringLiteral("word ").repeated(340); // 1700 characters: two passages per page
    // Brief's first page is filler holding no query word, and its second page holds both "invoice"
    // and "budget", so that page should outscore everything.
    const MeetingDocument brief = document(QStringLiteral("Brief.PDF"), {filler, QStringLiteral("The invoice approval budget is set quarterly.")});
    const MeetingDocument notes = document(QStringLiteral("notes.txt"), {QStringLiteral("Budget owners meet monthly.")});
    const MeetingDocument empty = document(QStringLiteral("empty.md"), {});

    // "budget" and "invoice" count; "is" and "set" are too short.
    const auto found = MeetingDocumentExcerpt::search({empty, brief, notes}, QStringLiteral("Is the INVOICE budget set? budget!"), 100000);
    // Four passages: two of Brief's filler page, one of its second page, one of notes, none of the
    // empty document. Each document's best passage comes before any document's remaining passages.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].text, QStringLiteral("The invoice approval budget is set quarterly."));
    EXPECT_EQ(found[0].reference.page, 2);
    EXPECT_EQ(found[0].reference.documentName, QStringLiteral("Brief.PDF"));
    EXPECT_EQ(found[0].reference.excerpt, found[0].text);
    EXPECT_EQ(found[1].text, QStringLiteral("Budget owners meet monthly."));
    // The notes page has number 1, yet its reference carries no page; promptText then writes
    // "page: text" in its place.
    EXPECT_FALSE(found[1].reference.page);
    EXPECT_EQ(found[1].promptText(), QStringLiteral("[documentID: ") + notes.id.toString(QUuid::WithoutBraces).toUpper()
                                         + QStringLiteral("; file: notes.txt; page: text]\nBudget owners meet monthly."));
    EXPECT_EQ(found[2].reference.page, 1);
    EXPECT_NE(found[0].reference.id, found[1].reference.id);

    // Without usable words every score is 0: each document's first passage, then document order.
    const auto unscored = MeetingDocumentExcerpt::search({brief, notes}, QStringLiteral("who is it?"), 100000);
    ASSERT_EQ(unscored.size(), 4);
    EXPECT_EQ(unscored[0].reference.documentID, brief.id);
    EXPECT_EQ(unscored[1].text, notes.pages[0].text);
    EXPECT_EQ(unscored[2].reference.page, 1);
    EXPECT_EQ(unscored[3].reference.page, 2);

    // A negative budget and an empty document list both give no passages.
    EXPECT_TRUE(MeetingDocumentExcerpt::search({brief, notes}, QStringLiteral("budget"), -5).isEmpty());
    EXPECT_TRUE(MeetingDocumentExcerpt::search({}, QStringLiteral("budget"), 1000).isEmpty());
}

TEST(MeetingExcerptTest, SearchSkipsWhatDoesNotFitTheBudget)
{
    // One hundred "budget" words make a single passage far longer than the budget below allows.
    const MeetingDocument longer = document(QStringLiteral("a.md"), {QStringLiteral("budget ").repeated(100).trimmed()});
    const MeetingDocument shorter = document(QStringLiteral("b.md"), {QStringLiteral("budget short")});
    // The probe is built the way search builds the short document's passage, so its promptText
    // length is exactly what that passage costs against the budget.
    MeetingDocumentExcerpt probe;
    probe.reference.documentID = shorter.id;
    probe.reference.documentName = shorter.name;
    probe.text = shorter.pages[0].text;
    const int shortCost = static_cast<int>(probe.promptText().size());

    // The first document's only passage does not fit; the second document's still does.
    const auto found = MeetingDocumentExcerpt::search({longer, shorter}, QStringLiteral("budget"), shortCost + 10);
    // Search passes over a passage that does not fit and goes on, instead of stopping at the first
    // one that is too long.
    EXPECT_EQ(texts(found), QStringList{QStringLiteral("budget short")});
    // Exactly the cost fits.
    EXPECT_EQ(MeetingDocumentExcerpt::search({shorter}, QStringLiteral("budget"), shortCost).size(), 1);
    EXPECT_TRUE(MeetingDocumentExcerpt::search({shorter}, QStringLiteral("budget"), shortCost - 1).isEmpty());
}
