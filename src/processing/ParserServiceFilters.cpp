// Hallucination and repetition filters of the parser.
#include "processing/ParserService.h"

#include "processing/TextPatterns.h"

#include <QSet>

namespace {

// Stock phrases the recogniser produces from silence or noise; whole-text matches only.
const char* const kHallucinationPhrases[] = {
    "then the next one is the one",     "then the next one is the one.",
    "and then the next one is the one", "and then the next one is the one.",
    "the next one is the one",          "the next one is the one.",
    "thank you for watching",           "thank you for watching.",
    "thanks for watching",              "thanks for watching.",
    "you know",                         "you know.",
    "i think",                          "i think.",
    "so yeah",                          "so yeah.",
    "like and subscribe",               "like and subscribe.",
    "subscribe to the channel",         "subscribe to the channel.",
};

// Matched anywhere in the text, not only as the whole text, unlike the hallucination list.
const char* const kRepetitionPhrases[] = {"one one one", "the the the", "and and and", "next next next", "then then then"};

// A text of 5 to 10 words with fewer than 4 distinct words counts as a loop. For example, "so so
// so yeah so" has 2 distinct words and is filtered, while "one two three four five" has 5 and
// passes.
constexpr int kWindowMinimumWords = 5;
constexpr int kWindowMaximumWords = 10;
constexpr int kDistinctWordLimit = 4;

// The repetition phrases as whole words, so that "bathe the theme" is not a loop.
const QList<QRegularExpression>& repetitionPatterns()
{
    // Compiled once on first use and shared by every later call.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char* phrase : kRepetitionPhrases)
            list.append(TextPatterns::compile(QStringLiteral(R"(\b)") + QRegularExpression::escape(QString::fromUtf8(phrase)) + QStringLiteral(R"(\b)")));
        return list;
    }();
    return patterns;
}

} // namespace

bool ParserService::isKnownHallucination(const QString& text)
{
    const QString prepared = TextPatterns::lowerCased(text.trimmed());
    for (const char* phrase : kHallucinationPhrases) {
        const QString entry = QString::fromUtf8(phrase);
        // Each entry also matches with its periods removed, so "Thank you for watching." and
        // "thank you for watching" both hit. Any extra word in the text makes it miss.
        if (prepared == entry || prepared == QString(entry).remove(QLatin1Char('.')))
            return true;
    }
    return false;
}

bool ParserService::isRepetitiveHallucination(const QString& preparedText)
{
    // Words are split at blanks only; a long dictation is counted without splitting it.
    qsizetype wordCount = 0;
    // Counting stops once it passes 10, so a long dictation is scanned only up to its eleventh
    // word, and that count then fails the range test below.
    for (qsizetype i = 0; i < preparedText.size() && wordCount <= kWindowMaximumWords; ++i) {
        if (preparedText[i] != u' ' && (i == 0 || preparedText[i - 1] == u' '))
            ++wordCount;
    }
    if (wordCount >= kWindowMinimumWords && wordCount <= kWindowMaximumWords) {
        // Splitting at spaces with empty parts skipped keeps runs of spaces from producing empty
        // words; other whitespace stays inside words.
        const QStringList words = preparedText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QSet<QString> distinct(words.begin(), words.end());
        if (distinct.size() < kDistinctWordLimit)
            return true;
    }
    // Runs on every text whatever its length, so "and and and" inside a long dictation still marks
    // it as a hallucination.
    for (const QRegularExpression& pattern : repetitionPatterns()) {
        if (pattern.isValid() && pattern.match(preparedText).hasMatch())
            return true;
    }
    return false;
}
