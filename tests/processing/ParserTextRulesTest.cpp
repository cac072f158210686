/*
 * Calls the parser's static text helpers directly, with no database, server or clock behind them.
 * Each test is a table of inputs and expected results, checked in a loop, and a failure prints the
 * input that broke. The cases pin down edge behaviour: exact punctuation in filler phrases,
 * whole-word rules, literal keys and replacements, fence stripping only around the whole reply,
 * and which match wins when commands or rules overlap.
 */
#include "QStringPrinting.h"

#include "platform/UuidText.h"
#include "processing/ParserService.h"

#include <gtest/gtest.h>

namespace {

TEST(ParserTextRulesTest, HallucinationFilters)
{
    struct Case {
        const char* text;
        bool dropped;
    };
    const Case cases[] = {
        {"  Thank You For Watching.  ", true},
        {"thank you for watching", true},
        {"Thank you for watching!", false},
        {"thank you for watching everyone", false},
        {"I think", true},
        {"So yeah.", true},
        {"s.o yeah", false},
        {"yes no yes no yes", true},
        {"the cat the cat the cat", true},
        {"one two three four five", false},
        {"no no no no", false},
        {"the the the the the the the the the the the", true},
        {"well then then then okay", true},
        {"THEN THEN THEN", true},
        {"the\tthe\tthe", false},
        // Repetition phrases count only as whole words.
        {"bathe the theme", false},
        {"someone one one told me this", false},
        {"", false},
        {"   \n ", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Mirrors how the parser calls the checks: the known-phrase check gets the raw text, and
        // the repetition check gets it trimmed and lower-cased.
        const bool dropped = ParserService::isKnownHallucination(text) || ParserService::isRepetitiveHallucination(text.trimmed().toLower());
        EXPECT_EQ(dropped, c.dropped) << c.text;
    }
}

TEST(ParserTextRulesTest, VoiceKeyMatching)
{
    struct Case {
        const char* key;
        const char* text;
        bool matches;
    };
    // The cases show that a key can match inside words once spaces and hyphens are ignored: "hi"
    // is found in "this is it", and "sign off" matches "signoff". Special characters in a key are
    // plain text, and an empty key or empty text never matches.
    const Case cases[] = {
        {"my address", "please insert my address.", true},
        {"e-mail", "send my email", true},
        {"sign off", "signoff", true},
        {"hi", "this is it", true},
        {"home address", "home address thanks", true},
        {"home", "my house", false},
        {"c++ notes", "open the c++ notes", true},
        // A key is matched as written, never as a pattern.
        {"a+", "aaa", false},
        {"x*", "the draft", false},
        {"", "anything", false},
        {"zebra", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParserService::voiceKeyMatches(QString::fromUtf8(c.key), QString::fromUtf8(c.text)), c.matches) << c.key << " / " << c.text;

    // Normalizing lower-cases the text, drops hyphens and punctuation, collapses runs of spaces
    // and trims the ends; passing true removes the remaining spaces too.
    EXPECT_EQ(ParserService::normalizeVoiceKeyText(QStringLiteral("  Sign-Off,  Please! "), false), QStringLiteral("signoff please"));
    EXPECT_EQ(ParserService::normalizeVoiceKeyText(QStringLiteral("  Sign-Off,  Please! "), true), QStringLiteral("signoffplease"));
}

TEST(ParserTextRulesTest, PunctuationSpacingAndNumberWords)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // Spaces before punctuation are removed, and a space is added after punctuation that a letter
    // or digit follows, even inside a decimal. A closing period is added unless the text already
    // ends with a period, "!" or "?"; a trailing comma still gets one. Empty input stays empty.
    const Case spacing[] = {
        {"Hello , world", "Hello, world."},
        {"Pi is 3.14", "Pi is 3. 14."},
        {"Dear team,", "Dear team,."},
        {"Wait!Really?", "Wait! Really?"},
        {"  done...  ", "done..."},
        {"", ""},
    };
    for (const Case& c : spacing)
        EXPECT_EQ(ParserService::fixPunctuationSpacing(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;

    // Spells numbers up to 200 and 342 in words, hyphenating compound tens and using no "and";
    // 1000 comes back as digits.
    const std::pair<int, const char*> numbers[] = {
        {0, "zero"}, {7, "seven"}, {15, "fifteen"}, {40, "forty"}, {99, "ninety-nine"}, {100, "one hundred"},
        {101, "one hundred one"}, {342, "three hundred forty-two"}, {200, "two hundred"}, {1000, "1000"},
    };
    for (const auto& [number, words] : numbers)
        EXPECT_EQ(ParserService::numberToWords(number), QString::fromUtf8(words)) << number;
}

TEST(ParserTextRulesTest, CommandPhraseMatchPrefersTheLongestVariant)
{
    // A shorter variant appears first, but the longer punctuated variant later in the text is the
    // match, and its end leaves only "b".
    const QString text = QStringLiteral("first talvo create note a, then talvo, create, note. b");
    const auto match = ParserService::commandPhraseMatch(ParserService::createNotePhrases(), text);
    ASSERT_TRUE(match);
    EXPECT_EQ(text.mid(match->end), QStringLiteral("b"));
    EXPECT_EQ(text.mid(match->start, 5), QStringLiteral("talvo"));

    const QString notes = QStringLiteral("TALVO CREATE NOTES about launch");
    const auto plural = ParserService::commandPhraseMatch(ParserService::createNotePhrases(), notes);
    ASSERT_TRUE(plural);
    EXPECT_EQ(notes.mid(plural->end), QStringLiteral("S about launch"));
    // A double space matches no variant, so there is no command.
    EXPECT_FALSE(ParserService::commandPhraseMatch(ParserService::createNotePhrases(), QStringLiteral("talvo  create note x")));

    // After sorting, the three punctuated variants come before the bare phrase, so the longest
    // spelling is tried first.
    QStringList phrases = ParserService::insertTaskPhrases();
    ParserService::sortByLengthDescending(phrases);
    EXPECT_EQ(phrases, (QStringList{QStringLiteral("talvo, insert, task"), QStringLiteral("talvo, insert task"),
                                    QStringLiteral("talvo insert, task"), QStringLiteral("talvo insert task")}));
}

TEST(ParserTextRulesTest, ToolQueries)
{
    struct Case {
        const char* text;
        const char* phrase;
        std::optional<const char*> query;
    };
    // The phrase must stand as whole words, in any case. The query is the text after the later
    // whole-word match, so "xtalvo" is skipped. Leading filler such as "the" or "can you please"
    // is removed, and a query that is empty or only filler gives none.
    const Case cases[] = {
        {"talvo edit make it formal", "talvo edit", "make it formal"},
        {"Hello there, talvo, edit translate to French", "talvo, edit", "translate to French"},
        {"talvo editor fix this", "talvo edit", std::nullopt},
        {"talvo edit", "talvo edit", std::nullopt},
        {"talvo edit please", "talvo edit", std::nullopt},
        {"talvo edit add a comma after the greeting", "talvo edit", "add a comma after the greeting"},
        {"talvo edit the second sentence shorter", "talvo edit", "second sentence shorter"},
        {"talvo edit can you please shorten it", "talvo edit", "shorten it"},
        {"xtalvo edit this. Then talvo edit, fix it", "talvo edit", ", fix it"},
        {"TALVO EDIT Fix It", "talvo edit", "Fix It"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> query = ParserService::toolQuery(QString::fromUtf8(c.text), QString::fromUtf8(c.phrase));
        if (c.query) {
            ASSERT_TRUE(query) << c.text;
            EXPECT_EQ(*query, QString::fromUtf8(*c.query)) << c.text;
        } else {
            EXPECT_FALSE(query) << c.text;
        }
    }
}

TEST(ParserTextRulesTest, CodeFencesAroundAReply)
{
    struct Case {
        const char* reply;
        const char* expected;
    };
    // Only a fence pair around the whole reply is removed, together with its language tag line. A
    // lone fence gives an empty result, and other text, surrounding spaces included, is returned
    // untouched.
    const Case cases[] = {
        {"```json\n{\"a\": 1}\n```", "{\"a\": 1}"},
        {"```\nplain\n```", "plain"},
        {"```inline```", "inline"},
        {"```", ""},
        {"no fences\n", "no fences\n"},
        {"  keep blanks  ", "  keep blanks  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParserService::stripCodeFences(QString::fromUtf8(c.reply)), QString::fromUtf8(c.expected)) << c.reply;
}

TEST(ParserTextRulesTest, VocabularyReplacements)
{
    const auto rule = [](const char* input, const char* replacement) {
        return VocabularyReplacement{UuidText::make(), QString::fromUtf8(input), QString::fromUtf8(replacement)};
    };
    struct Case {
        QList<VocabularyReplacement> rules;
        const char* input;
        const char* expected;
    };
    // Rules match in any case and inside words. A longer overlapping input wins whatever the rule
    // order. Blank inputs are skipped, and inputs and replacements are trimmed. Replacement text
    // is literal, so "\1" is not a back-reference. Once a span is replaced, a rule that overlaps
    // it no longer applies.
    const Case cases[] = {
        {{rule("gonna", "going to")}, "I'm GONNA go", "I'm going to go"},
        {{rule("cat", "dog")}, "concatenate the cat", "condogenate the dog"},
        {{rule("York", "Yorkshire"), rule("New York", "NYC")}, "I love New York", "I love NYC"},
        {{rule("   ", "nothing"), rule(" cat ", " dog ")}, "a cat", "a dog"},
        {{rule("price", "$5 \\1")}, "the price", "the $5 \\1"},
        {{rule("ab", "X"), rule("bc", "Y")}, "abc", "Xc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParserService::applyVocabularyReplacements(QString::fromUtf8(c.input), c.rules), QString::fromUtf8(c.expected)) << c.input;
}

} // namespace
