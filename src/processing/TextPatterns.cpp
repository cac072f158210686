/*
 * Holds the regular-expression and text helpers used by the text stages. compile turns on
 * Unicode-property matching and optimises the pattern; cached keeps compiled patterns in a
 * mutex-guarded table for the whole process; replaceAll builds a new text from the matches through
 * a callback. The character helpers count grapheme clusters with QTextBoundaryFinder, with a fast
 * path for ASCII text without \r, where each code unit is one character. The remaining helpers
 * lower-case with an ASCII fast path, trim blanks, test for punctuation categories and read code
 * points across surrogate pairs.
 */
#include "processing/TextPatterns.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextBoundaryFinder>

namespace {

// \r is excluded because "\r\n" forms one grapheme cluster: "a\r\nb" has 4 code units but 3
// characters.
bool isAsciiWithoutCarriageReturn(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

} // namespace

namespace TextPatterns {

QRegularExpression compile(const QString& pattern, bool caseInsensitive)
{
    // With Unicode properties, \w, \s and \b also match beyond ASCII.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(pattern, options);
    // An invalid pattern is returned unoptimised, and callers test isValid on it.
    if (expression.isValid())
        expression.optimize();
    return expression;
}

QRegularExpression cached(const QString& pattern, bool caseInsensitive)
{
    static QMutex mutex;
    // Index 0 holds case-sensitive patterns and index 1 case-insensitive ones, so the same pattern
    // text under the two options never collides.
    static QHash<QString, QRegularExpression> patterns[2];
    // Patterns made from run-time values (task numbers) are few; the bound only guards against a
    // caller that makes endless distinct ones.
    constexpr qsizetype limit = 4096;

    QMutexLocker locker(&mutex);
    QHash<QString, QRegularExpression>& table = patterns[caseInsensitive ? 1 : 0];
    const auto found = table.constFind(pattern);
    if (found != table.constEnd())
        return *found;
    // Once the table is full it is emptied entirely rather than losing one entry, and the patterns
    // that follow are compiled again.
    if (table.size() >= limit)
        table.clear();
    // An invalid pattern is cached as well and is returned invalid every time.
    const QRegularExpression expression = compile(pattern, caseInsensitive);
    table.insert(pattern, expression);
    return expression;
}

QString replaceAll(const QString& text, const QRegularExpression& expression,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    // An invalid expression, or one with no match, returns the input unchanged.
    if (!expression.isValid())
        return text;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the end of the previous match and the start of this one; for
        // example, "a..b" with the pattern \.\. and "." gives "a", then ".", then the remaining
        // tail "b".
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += replacement(match);
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString replaceAllLiteral(const QString& text, const QRegularExpression& expression, const QString& replacement)
{
    // The callback ignores the match, so "$1" is never expanded.
    return replaceAll(text, expression, [&replacement](const QRegularExpressionMatch&) { return replacement; });
}

qsizetype characterCount(const QString& text)
{
    // Plain ASCII without carriage returns has one character per code unit ("\r\n" is one).
    if (isAsciiWithoutCarriageReturn(text))
        return text.size();
    // Counts each boundary after the start; "e" followed by U+0301 counts as 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringList characters(const QString& text)
{
    QStringList result;
    // In the fast path every code unit becomes its own string.
    if (isAsciiWithoutCarriageReturn(text)) {
        result.reserve(text.size());
        for (QChar c : text)
            result.append(QString(c));
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) > 0) {
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

QString leftCharacters(const QString& text, qsizetype count)
{
    // A count of zero or less gives an empty text.
    if (count <= 0)
        return QString();
    if (isAsciiWithoutCarriageReturn(text))
        return text.left(count);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // A text with fewer than count clusters is returned whole.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString lowerCased(const QString& text)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < size; ++i) {
        // Any non-ASCII unit hands the whole text to toLower for full Unicode casing.
        if (data[i] >= 0x80)
            return text.toLower();
        if (firstUpper < 0 && data[i] >= u'A' && data[i] <= u'Z')
            firstUpper = i;
    }
    // A text with no capital letters is returned as is; otherwise only the copy is changed,
    // starting from the first capital.
    if (firstUpper < 0)
        return text;
    QString result = text;
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = firstUpper; i < size; ++i) {
        if (out[i] >= u'A' && out[i] <= u'Z')
            out[i] = static_cast<char16_t>(out[i] + (u'a' - u'A'));
    }
    return result;
}

QString trimmedBlanksAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    // When nothing is trimmed, the input is returned unchanged.
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

bool isPunctuation(char32_t codePoint)
{
    // These are the seven P* categories.
    switch (QChar::category(codePoint)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

char32_t codePointAt(QStringView text, qsizetype index, qsizetype* width)
{
    const QChar c = text[index];
    qsizetype units = 1;
    char32_t codePoint = c.unicode();
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        codePoint = QChar::surrogateToUcs4(c, text[index + 1]);
        units = 2;
    }
    if (width)
        *width = units;
    return codePoint;
}

char32_t codePointBefore(QStringView text, qsizetype index)
{
    // Requires index >= 1; a low surrogate is combined only when a high surrogate comes just
    // before it.
    const QChar c = text[index - 1];
    if (c.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], c);
    return c.unicode();
}

} // namespace TextPatterns
