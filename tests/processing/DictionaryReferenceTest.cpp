// The dictionary correction cuts the text once and keeps it cut between words, compares each
// spelling once and filters by length and letters before computing distances. These tests hold it
// against a plain rendering of the rule: cut the text with the regular expression for every
// word, compare every word piece, full edit distance.
#include "QStringPrinting.h"

#include "processing/DictionaryMatcher.h"
#include "processing/TextPatterns.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <vector>

namespace {

// Levenshtein distance over lists of characters, keeping two rolling rows. Row 0 holds
// 0..b.size(), the cost of building each prefix of b from nothing. Each pass fills row i from row
// i-1, and the swap then leaves the newest row in previous. So back() is the distance between the
// whole lists, and it is b.size() when a is empty.
int plainDistance(const QStringList& a, const QStringList& b)
{
    std::vector<int> previous(static_cast<size_t>(b.size() + 1));
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const size_t column = static_cast<size_t>(j);
            // The three options are deleting a[i-1], inserting b[j-1], or keeping or substituting
            // at no cost or cost one. Column 0 is set just above, so every column of current is
            // rewritten before it is read, even though the swap leaves old values there.
            current[column] = std::min({previous[column] + 1, current[column - 1] + 1,
                                        previous[column - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    return previous.back();
}

// The reference acceptance test: the candidate (lower case) and the key (lower case, no spaces)
// match when they are equal. Otherwise both need at least three characters, a length gap of at
// most 2 for keys under six characters or at most a third of the key above that, and a distance of
// at most (n+2)/3. For "kubernetes" (n = 10) that allows a gap of 3 and a distance of 4.
bool plainMatches(const QString& candidate, const QString& key)
{
    if (candidate == key)
        return true;
    const QStringList a = TextPatterns::characters(candidate);
    const QStringList b = TextPatterns::characters(key);
    if (b.size() < 3 || a.size() < 3)
        return false;
    const qsizetype difference = std::abs(a.size() - b.size());
    if ((b.size() < 6 && difference > 2) || (b.size() >= 6 && difference > b.size() / 3))
        return false;
    return plainDistance(a, b) <= (b.size() + 2) / 3;
}

// The plain rule against which DictionaryMatcher is held. Each dictionary word in turn cuts the
// current text into pieces, walks the word pieces from left to right, and tries a run of span
// words before a single word. Then it joins the pieces back, so the next dictionary word sees the
// corrections already made.
QString plainCorrection(QString text, const QStringList& words)
{
    // A separator is either a run of white space or one punctuation character. Unicode properties
    // let \s take in white space beyond ASCII, such as the no-break space used in the tests.
    static const QRegularExpression separators(QStringLiteral(R"((\s+|[\p{P}]))"), QRegularExpression::UseUnicodePropertiesOption);
    // Line feed, vertical tab, form feed, carriage return, next line, line separator and paragraph
    // separator.
    static const QRegularExpression lineBreak(QStringLiteral(R"([\n\x{0b}\f\r\x{85}\x{2028}\x{2029}])"));
    for (const QString& stored : words) {
        const QString word = stored.trimmed();
        const QString form = TextPatterns::trimmedBlanksAndTabs(word);
        // Empty entries and entries under three characters never change the text, as the "ab" and
        // " x " cases expect.
        if (word.isEmpty() || TextPatterns::characterCount(form) < 3)
            continue;
        // "New York" gives the key "newyork", to be compared with dictated words joined without
        // separators.
        const QString key = form.toLower().remove(QLatin1Char(' '));
        // span is the number of spoken words an entry is taken to be: one for each space-separated
        // part plus one for each capital after a part's first letter. This gives "OpenAI" 3,
        // "iPhone" 2, "New York" 2 and "Kubernetes" 1. A span of 1 only ever matches single words.
        int span = 0;
        for (const QString& part : form.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            for (qsizetype i = 0; i < part.size(); ++i) {
                if (i == 0 || part[i].isUpper())
                    ++span;
            }
        }

        QStringList pieces;
        qsizetype from = 0;
        QRegularExpressionMatchIterator it = separators.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // The pieces alternate between the text before a separator (maybe empty) and the
            // separator itself, so joining them gives back the text exactly.
            pieces.append(text.mid(from, match.capturedStart() - from));
            pieces.append(match.captured());
            from = match.capturedEnd();
        }
        pieces.append(text.mid(from));
        // Words are the pieces that are neither white space nor punctuation; a run of them never
        // reaches across a line break.
        std::vector<qsizetype> wordPieces;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Any piece that is made of separators contains a separator match, so this keeps only
            // the word pieces.
            if (!pieces[i].isEmpty() && !pieces[i].contains(separators))
                wordPieces.push_back(i);
        }
        // The check covers every piece from the first word of the run to its last, so the
        // separators in between are the ones that can hold a break.
        const auto crossesLineBreak = [&](qsizetype first, qsizetype last) {
            for (qsizetype i = first; i <= last; ++i) {
                if (pieces[i].contains(lineBreak))
                    return true;
            }
            return false;
        };
        size_t position = 0;
        while (position < wordPieces.size()) {
            if (span >= 2 && position + static_cast<size_t>(span) <= wordPieces.size()
                && !crossesLineBreak(wordPieces[position], wordPieces[position + static_cast<size_t>(span) - 1])) {
                QString joined;
                for (int k = 0; k < span; ++k)
                    joined += pieces[wordPieces[position + static_cast<size_t>(k)]].toLower();
                if (plainMatches(joined, key)) {
                    const qsizetype first = wordPieces[position];
                    const qsizetype last = wordPieces[position + static_cast<size_t>(span) - 1];
                    // The entry's form goes in place of the first word, and the words and
                    // separators after it up to the last word are emptied. The separator after the
                    // run stays.
                    pieces[first] = form;
                    for (qsizetype i = first + 1; i <= last; ++i)
                        pieces[i].clear();
                    // This skips the whole run, so none of its words is matched again on its own.
                    position += static_cast<size_t>(span);
                    continue;
                }
            }
            // This is reached when there is no run, the run is too short, it crosses a break, or
            // it fails to match: the word is then tried alone.
            if (plainMatches(pieces[wordPieces[position]].toLower(), key))
                pieces[wordPieces[position]] = form;
            ++position;
        }
        // The text is rebuilt before the next dictionary word, which cuts it again.
        text = pieces.join(QString());
    }
    return text;
}

// Random dictations built from near-miss and unrelated words. Each has 1 to 5 dictionary words
// (the upper bound is exclusive, and repeats are possible) and 1 to 39 spoken words, each followed
// by a random separator, line breaks included.
TEST(DictionaryReferenceTest, AgreesWithThePlainRuleOnRandomDictations)
{
    const QStringList dictionary{
        QStringLiteral("Kubernetes"), QStringLiteral("OpenAI"), QStringLiteral("New York"), QStringLiteral("Zed"),
        QStringLiteral("Node.js"), QStringLiteral("iPhone"), QStringLiteral("Zoë"), QStringLiteral("GitHub"),
        QStringLiteral("Terraform"), QStringLiteral("data base"), QStringLiteral("Postgres"), QStringLiteral("Quillvoice"),
    };
    const QStringList vocabulary{
        QStringLiteral("kubernetis"), QStringLiteral("KUBERNETES"), QStringLiteral("open"), QStringLiteral("a"), QStringLiteral("i"),
        QStringLiteral("new"), QStringLiteral("york"), QStringLiteral("red"), QStringLiteral("the"), QStringLiteral("node"),
        QStringLiteral("js"), QStringLiteral("phone"), QStringLiteral("zoe"), QStringLiteral("zoë"), QStringLiteral("git"),
        QStringLiteral("hub"), QStringLiteral("terraform"), QStringLiteral("data"), QStringLiteral("base"), QStringLiteral("postgress"),
        QStringLiteral("quilvoice"), QStringLiteral("meeting"), QStringLiteral("deploy"), QStringLiteral("tomorrow"), QStringLiteral("über"),
        QStringLiteral("numbers"), QStringLiteral("everyone"), QStringLiteral("opened"), QStringLiteral("zed"),
    };
    const QStringList separators{QStringLiteral(" "), QStringLiteral("  "), QStringLiteral(", "), QStringLiteral(". "),
                                 QStringLiteral("\n"), QStringLiteral("\n\n"), QStringLiteral(" - "), QStringLiteral("."),
                                 QStringLiteral("\t"), QStringLiteral("!"), QStringLiteral("\r\n"), QStringLiteral(" \r\n "),
                                 QStringLiteral("\u00a0")};

    // A fixed seed makes every run produce the same 400 texts, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int round = 0; round < 400; ++round) {
        QStringList words;
        const int wordCount = static_cast<int>(random.bounded(1, 6));
        for (int i = 0; i < wordCount; ++i)
            words.append(dictionary[static_cast<qsizetype>(random.bounded(static_cast<quint32>(dictionary.size())))]);
        QString text;
        const int length = static_cast<int>(random.bounded(1, 40));
        for (int i = 0; i < length; ++i) {
            text += vocabulary[static_cast<qsizetype>(random.bounded(static_cast<quint32>(vocabulary.size())))];
            text += separators[static_cast<qsizetype>(random.bounded(static_cast<quint32>(separators.size())))];
        }
        // Stops at the first disagreement and prints the dictionary and the text that caused it.
        ASSERT_EQ(DictionaryMatcher(words).correct(text), plainCorrection(text, words))
            << "words: " << words.join(QLatin1Char('|')).toStdString() << "\ntext: " << text.toStdString();
    }
}

// Holds the matcher's distance against the two-row reference on 2000 random pairs of 0 to 11
// letters. The letters include "é", so non-ASCII characters are counted as well.
TEST(DictionaryReferenceTest, EditDistanceAgreesWithThePlainComputation)
{
    const QString letters = QStringLiteral("abcdeéz");
    QRandomGenerator random(7);
    const auto randomWord = [&] {
        QString word;
        const int length = static_cast<int>(random.bounded(0, 12));
        for (int i = 0; i < length; ++i)
            word += letters[static_cast<qsizetype>(random.bounded(static_cast<quint32>(letters.size())))];
        return word;
    };
    for (int round = 0; round < 2000; ++round) {
        const QString a = randomWord();
        const QString b = randomWord();
        ASSERT_EQ(DictionaryMatcher::editDistance(a, b), plainDistance(TextPatterns::characters(a), TextPatterns::characters(b)))
            << a.toStdString() << " / " << b.toStdString();
    }
}

} // namespace
