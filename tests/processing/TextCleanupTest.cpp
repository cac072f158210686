/*
 * Table tests for two text passes. cleanUpPunctuation removes spaces before marks and inside
 * brackets, collapses repeated spaces and stray marks, trims the ends and normalises blank lines
 * between paragraphs. removeFillerWords deletes whole-word fillers and capitalises sentence starts
 * again. Each case streams its input as the failure message.
 */
#include "QStringPrinting.h"

#include "processing/FillerWordRemoval.h"
#include "processing/PunctuationCleanup.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(PunctuationCleanupTest, RepairsSpacingAroundMarksAndBrackets)
{
    // Where marks pile up, the last one wins: "Yes . ," becomes "Yes," and "Done , ." becomes
    // "Done.". Empty input stays empty.
    const TextCase cases[] = {
        {"Hello , world .", "Hello, world."},
        {"( see notes )", "(see notes)"},
        {"a [ b ] { c }", "a [b] {c}"},
        {"Really ? Yes ! Then : go ; now", "Really? Yes! Then: go; now"},
        {"Yes . , no", "Yes, no"},
        {"Done , .", "Done."},
        {"stop. . now", "stop. now"},
        {"one  two   three", "one two three"},
        {"  padded text  ", "padded text"},
        {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(cleanUpPunctuation(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(PunctuationCleanupTest, KeepsEllipsesAndParagraphs)
{
    // Three or more dots count as an ellipsis and stay, while two collapse to one. CRLF becomes
    // LF, spaces next to line breaks go, and runs of blank lines shrink to a single empty line. A
    // mark that starts a paragraph is left in place.
    const TextCase cases[] = {
        {"wait...", "wait..."},
        {"and then.... nothing", "and then.... nothing"},
        {"stop..", "stop."},
        {"First paragraph.\n\nSecond paragraph.", "First paragraph.\n\nSecond paragraph."},
        {"First.  \n \n\n  Second.", "First.\n\nSecond."},
        {"He paused.\n\n...and then he left.", "He paused.\n\n...and then he left."},
        {"A list:\n\n(one) and ( two )\n\n, done", "A list:\n\n(one) and (two)\n\n, done"},
        {"Ends.\r\n\r\n. Next", "Ends.\n\n. Next"},
        {"line one \n line two", "line one\nline two"},
        {"- item one\n- item two", "- item one\n- item two"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(cleanUpPunctuation(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(PunctuationCleanupTest, SkipReturnsTheTextAsGiven)
{
    const QString text = QStringLiteral("  Hello , world ..  ");
    // Passing true skips every step, so even the outer spaces remain.
    EXPECT_EQ(cleanUpPunctuation(text, true), text);
}

TEST(FillerWordRemovalTest, RemovesWholeWordFillers)
{
    // Fillers match whole words in any case, so drum and hummus keep their letters. A filler's
    // trailing comma goes with it, and the next word, including a non-ASCII one, is capitalised.
    // Whether like or kind of is removed depends on its neighbours, as the like cases show, and a
    // mark left behind a removed filler keeps its space.
    const TextCase cases[] = {
        {"Um, so I think, you know, it works", "So I think, it works"},
        {"I like pizza", "I like pizza"},
        {"Like, I went there", "I went there"},
        {"It was, like, huge", "It was, huge"},
        {"and like then", "And then"},
        {"So like, yeah", "So like, yeah"},
        {"What kind of car", "What car"},
        {"it basically works, actually", "It works,"},
        {"This is um.", "This is ."},
        {"drum and hummus", "Drum and hummus"},
        {"umm okay", "Okay"},
        {"UH, I MEAN, fine", "Fine"},
        {"hello. world! how are you", "Hello. World! How are you"},
        {"um uh hmm", ""},
        {"", ""},
        {"élan, sort of. über gut", "Élan, . Über gut"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(removeFillerWords(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

} // namespace
