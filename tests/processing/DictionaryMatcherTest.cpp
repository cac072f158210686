/*
 * Checks how DictionaryMatcher corrects dictated text towards a list of dictionary words, using
 * tables of input and expected output. The cases cover exact and case-blind spellings, near
 * misses, several spoken words that join into one entry, line breaks, and the static edit
 * distance. Each case builds a new matcher from its own word list, so no state carries from one
 * case to the next.
 */
#include "QStringPrinting.h"

#include "processing/DictionaryMatcher.h"

#include <gtest/gtest.h>

namespace {

TEST(DictionaryMatcherTest, CorrectsTowardsDictionaryWords)
{
    struct Case {
        QStringList words;
        const char* input;
        const char* expected;
    };
    // Trace of "open the door" with "OpenAI": the three-word run "openthedoor" differs from the
    // key "openai" by 5 letters, so it is rejected. The single word "open" differs in length by 2,
    // which is not over 6/3 = 2, and its distance of 2 is within (6+2)/3 = 2, so it becomes
    // "OpenAI". "red" matches "Zed" at distance 1, while "the" is at distance 2 and "or" is too
    // short.
    const Case cases[] = {
        {{}, "we deploy on kubernetis.", "we deploy on kubernetis."},
        {{QStringLiteral("ab"), QStringLiteral(" x ")}, "ab x", "ab x"},
        {{QStringLiteral("Kubernetes")}, "we deploy on kubernetis.", "we deploy on Kubernetes."},
        {{QStringLiteral("Kubernetes")}, "KUBERNETES", "Kubernetes"},
        // Six letters are never compared by distance with a ten-letter word.
        {{QStringLiteral("Kubernetes")}, "kubern", "kubern"},
        {{QStringLiteral("OpenAI")}, "I use open a i daily", "I use OpenAI daily"},
        {{QStringLiteral("OpenAI")}, "open the door", "OpenAI the door"},
        {{QStringLiteral("New York")}, "we flew to new york", "we flew to New York"},
        {{QStringLiteral("Zed")}, "red or the", "Zed or the"},
        {{QStringLiteral("Zed"), QStringLiteral("Zen")}, "red", "Zen"},
        {{QStringLiteral("Zen"), QStringLiteral("Zed")}, "red", "Zed"},
        {{QStringLiteral("Zoë")}, "ask zoe, then zoë.", "ask Zoë, then Zoë."},
        {{QStringLiteral("  Quillvoice\t")}, "quilvoice\n\nrocks", "Quillvoice\n\nrocks"},
        {{QStringLiteral("Quillvoice")}, "quilvoice\r\n\r\nrocks", "Quillvoice\r\n\r\nrocks"},
        {{QStringLiteral("iPhone")}, "my i phone broke", "my iPhone broke"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the input of the case that produced it.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DictionaryMatcher(c.words).correct(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

// Correcting the text with "\r\n" endings and then turning them back into "\n" must give the same
// result as correcting the "\n" text. So a "\r\n" pair must act as one line break and come out
// intact.
TEST(DictionaryMatcherTest, WindowsLineBreaksCorrectLikeUnixOnes)
{
    struct Case {
        QStringList words;
        const char* input; // with "\n\n" between paragraphs
    };
    const Case cases[] = {
        {{QStringLiteral("Quillvoice")}, "quilvoice\n\nrocks"},
        {{QStringLiteral("OpenAI")}, "open\n\na i"},
        {{QStringLiteral("New York")}, "we flew to new\n\nyork"},
        {{QStringLiteral("Zed")}, "red\n\nor\n\nthe"},
        {{QStringLiteral("ab"), QStringLiteral("iPhone")}, "a\n\nb i\n\nphone"},
        {{QStringLiteral("x")}, "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const QString unix = QString::fromUtf8(c.input);
        QString windows = unix;
        windows.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QString correctedWindows = DictionaryMatcher(c.words).correct(windows);
        // This reverse replace gives back the "\n" form only if the corrector left every "\r\n"
        // pair whole.
        correctedWindows.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(correctedWindows, DictionaryMatcher(c.words).correct(unix));
    }
}

// In "charger\nphone case" the run "phonecase" differs from "iphone" in length by 3, which is over
// 6/3 = 2. The single word "phone" is one edit away, so it becomes "iPhone". The run "charger
// phone" is never tried, because it crosses the break. U+2028 and a lone "\r" both count as
// breaks.
TEST(DictionaryMatcherTest, LineBreaksStayWhereTheyWere)
{
    struct Case {
        QString word;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        // A run of words never reaches across a line break, and a break is never a word.
        {QStringLiteral("New York"), QStringLiteral("new\n\nyork"), QStringLiteral("new\n\nyork")},
        {QStringLiteral("iPhone"), QStringLiteral("charger\nphone case"), QStringLiteral("charger\niPhone case")},
        {QStringLiteral("New York"), QStringLiteral("new york\r\nnew\u2028york"), QStringLiteral("New York\r\nnew\u2028york")},
        // Within one line any white space joins a run.
        {QStringLiteral("New York"), QStringLiteral("new\tyork, new\u00a0york"), QStringLiteral("New York, New York")},
        // Mixed line endings come back as they came, matched or not.
        {QStringLiteral("Quillvoice"), QStringLiteral("one\r\ntwo\nthree\r\n"), QStringLiteral("one\r\ntwo\nthree\r\n")},
        {QStringLiteral("Quillvoice"), QStringLiteral("quilvoice\r\nsays\rhi\n"), QStringLiteral("Quillvoice\r\nsays\rhi\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(DictionaryMatcher({c.word}).correct(c.input), c.expected);
    }
}

// "kitten" needs three substitutions or insertions to become "sitting". An empty string is as far
// from "abc" as "abc" has characters.
TEST(DictionaryMatcherTest, EditDistance)
{
    EXPECT_EQ(DictionaryMatcher::editDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
    EXPECT_EQ(DictionaryMatcher::editDistance(QString(), QStringLiteral("abc")), 3);
    EXPECT_EQ(DictionaryMatcher::editDistance(QStringLiteral("zoë"), QStringLiteral("zoe")), 1);
}

} // namespace
