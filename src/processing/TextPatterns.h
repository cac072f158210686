#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

// Helpers shared by the text-processing stages.
//
// Patterns are written for a Unicode-aware engine: \w, \s, \b and case-insensitive matching follow
// Unicode properties, so every pattern is compiled through compile() below.
namespace TextPatterns {

// Compiles `pattern` with Unicode properties (and ignoring case when asked) and optimises it at
// once. A pattern that does not compile comes back invalid; callers skip it.
QRegularExpression compile(const QString& pattern, bool caseInsensitive = false);

// The compiled form of `pattern`, made once per process and shared (patterns built from phrases
// and numbers at run time are compiled on first use only). Safe from any thread.
QRegularExpression cached(const QString& pattern, bool caseInsensitive = false);

// Replaces every match by what `replacement` answers for it.
QString replaceAll(const QString& text, const QRegularExpression& expression,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement);
// Replaces every match by `replacement` taken literally ("$1" or "\" stay as written).
QString replaceAllLiteral(const QString& text, const QRegularExpression& expression, const QString& replacement);

// Characters as the user sees them: grapheme clusters.
qsizetype characterCount(const QString& text);
QStringList characters(const QString& text);
// The first `count` characters (grapheme clusters) of `text`.
QString leftCharacters(const QString& text, qsizetype count);

// The text in lower case (as QString::toLower), quickly for plain ASCII.
QString lowerCased(const QString& text);

// Whitespace and line breaks, as trimmed from both ends of a text.
inline QString trimmed(const QString& text)
{
    return text.trimmed();
}

// Trims only blanks (U+0020) and tabs from both ends.
QString trimmedBlanksAndTabs(const QString& text);

// Whether the code point is in the Unicode punctuation category (P*).
bool isPunctuation(char32_t codePoint);

// The code point that starts at `index` (`width` gets its length in UTF-16 units), and the one
// that ends just before `index`.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype* width = nullptr);
char32_t codePointBefore(QStringView text, qsizetype index);

// The longest-first order of phrase lists: a stable sort by the character count of `key(element)`,
// longest first, equal lengths keeping their order.
template<typename T, typename KeyFunction>
void sortByLengthDescending(QList<T>& elements, KeyFunction key)
{
    std::stable_sort(elements.begin(), elements.end(), [&key](const T& a, const T& b) {
        return characterCount(key(a)) > characterCount(key(b));
    });
}

inline void sortByLengthDescending(QStringList& phrases)
{
    sortByLengthDescending(phrases, [](const QString& phrase) -> const QString& { return phrase; });
}

} // namespace TextPatterns
