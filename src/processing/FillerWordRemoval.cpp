/*
 * Strips spoken fillers from a text with a fixed list of regular expressions, built once on first
 * use and shared by every call. Each pattern is applied in list order to the result of the one
 * before. Afterwards, runs of blanks are squeezed, the text is trimmed, and the first character
 * and each sentence start are upper-cased.
 */
#include "processing/FillerWordRemoval.h"

#include "processing/TextPatterns.h"

#include <QList>
#include <QRegularExpression>

namespace {

struct FillerPattern {
    QRegularExpression pattern;
    // A match is replaced by its first group and one blank; otherwise by nothing.
    bool keepsFirstGroup;
};

// Fillers in the order they are removed.
const char* const kFillers[] = {
    "um", "uh", "umm", "uhh", "erm", "err", "hmm", "hm", "mmm", "mm",
    "you know", "I mean", "sort of", "kind of", "basically", "literally", "actually", "like",
};

const QList<FillerPattern>& fillerPatterns()
{
    static const QList<FillerPattern> patterns = [] {
        QList<FillerPattern> list;
        for (const char* filler : kFillers) {
            const QString word = QString::fromUtf8(filler);
            if (word == QLatin1String("like")) {
                // "like" is removed only at the start, after a comma, or after "so", "and", "but"
                // or "well". Group 1 keeps that comma or word with one blank, so "so like we"
                // becomes "so we".
                list.append({TextPatterns::compile(QStringLiteral(R"(^like,?\s+)"), true), false});
                list.append({TextPatterns::compile(QStringLiteral(R"((,)\s*like,?\s+)"), true), true});
                list.append({TextPatterns::compile(QStringLiteral(R"(\b(so|and|but|well)\s+like\s+)"), true), true});
            } else {
                // The word is escaped and bounded by \b, so "um" never eats the start of
                // "umbrella". A comma right after the filler and any following white space go with
                // it.
                list.append({TextPatterns::compile(QStringLiteral(R"(\b)") + QRegularExpression::escape(word) + QStringLiteral(R"(\b,?\s*)"), true), false});
            }
        }
        return list;
    }();
    return patterns;
}

const QRegularExpression& sentenceStartPattern()
{
    static const QRegularExpression pattern = TextPatterns::compile(QStringLiteral(R"(([.!?])\s+(\w))"));
    return pattern;
}

QString removeMatches(const QString& text, const FillerPattern& filler)
{
    return TextPatterns::replaceAll(text, filler.pattern, [&filler](const QRegularExpressionMatch& match) {
        return filler.keepsFirstGroup ? match.captured(1) + QLatin1Char(' ') : QString();
    });
}

} // namespace

QString removeFillerWords(const QString& text)
{
    QString result = text;
    for (const FillerPattern& filler : fillerPatterns())
        result = removeMatches(result, filler);

    // A single replace halves a run rather than collapsing it: four blanks become two, so the loop
    // repeats until one remains.
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    result = result.trimmed();
    if (result.isEmpty())
        return result;

    // The first character, then each character that begins a sentence, from the last to the first.
    const qsizetype firstLength = result[0].isHighSurrogate() && result.size() > 1 ? 2 : 1;
    result = result.left(firstLength).toUpper() + result.mid(firstLength);

    // All sentence starts are collected before any change. Upper-casing can change a character's
    // length, so replacing from the last match back keeps the earlier offsets valid.
    QList<QRegularExpressionMatch> starts;
    QRegularExpressionMatchIterator it = sentenceStartPattern().globalMatch(result);
    while (it.hasNext())
        starts.append(it.next());
    for (auto match = starts.crbegin(); match != starts.crend(); ++match)
        result.replace(match->capturedStart(2), match->capturedLength(2), match->captured(2).toUpper());
    return result;
}
