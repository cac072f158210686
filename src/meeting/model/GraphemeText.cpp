/*
 * Lets callers count, index and cut a text by perceived character instead of by UTF-16 unit. When
 * every unit is below U+0300 and no CR LF occurs, a character index is its unit offset and no
 * table is built. Otherwise the grapheme boundaries from QTextBoundaryFinder are stored as start
 * offsets. offset() maps every index to units, and slice, isWhitespace and isLoneLineFeed all go
 * through it.
 */
#include "meeting/model/GraphemeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Whether every character of the text is one UTF-16 unit and no CR LF pair occurs.
bool oneUnitPerCharacter(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    // Blocks without an early exit, so the compiler can vectorise the scan.
    constexpr qsizetype block = 64;
    for (qsizetype start = 0; start < size; start += block) {
        const qsizetype end = std::min(start + block, size);
        bool beyond = false;
        for (qsizetype index = start; index < end; ++index)
            beyond |= units[index] >= 0x0300;
        if (beyond)
            return false;
    }
    // A CR LF pair is one grapheme of two units, so it also rules out the fast case: "a\r\nb" has
    // four units but three characters.
    return !text.contains(u"\r\n");
}

} // namespace

GraphemeText::GraphemeText(const QString& text)
    : m_text(text)
{
    m_simple = oneUnitPerCharacter(text);
    if (m_simple) {
        m_count = text.size();
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // With 0 first and the text's size last, m_starts holds count()+1 entries, so offset(count())
    // is the end and slice(i, count()) works; an empty text gives {0} and a count of 0.
    m_starts.append(0);
    while (finder.toNextBoundary() != -1)
        m_starts.append(finder.position());
    if (m_starts.last() != text.size())
        m_starts.append(text.size());
    m_count = m_starts.size() - 1;
}

qsizetype GraphemeText::offset(qsizetype index) const
{
    // index must lie in 0..count(); nothing checks the range.
    return m_simple ? index : m_starts[index];
}

QStringView GraphemeText::slice(qsizetype from, qsizetype to) const
{
    const qsizetype start = offset(from);
    return QStringView(m_text).mid(start, offset(to) - start);
}

bool GraphemeText::isWhitespace(qsizetype index) const
{
    const qsizetype start = offset(index);
    const QChar first = m_text.at(start);
    // A character that starts with a surrogate pair is judged by its full code point, so spaces
    // outside the BMP are recognised.
    if (first.isHighSurrogate() && start + 1 < m_text.size() && m_text.at(start + 1).isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(first, m_text.at(start + 1)));
    return first.isSpace();
}

bool GraphemeText::isLoneLineFeed(qsizetype index) const
{
    // A CR LF cluster starts with CR, so it never counts as a lone line feed.
    return offset(index + 1) - offset(index) == 1 && m_text.at(offset(index)) == QLatin1Char('\n');
}

qsizetype GraphemeText::length(QStringView text)
{
    if (oneUnitPerCharacter(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString GraphemeText::prefix(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    // A text of at most limit units cannot hold more than limit characters, so no boundary pass is
    // needed: with limit 10, a 7-unit text comes back whole.
    if (text.size() <= limit)
        return text; // never more characters than UTF-16 units
    const GraphemeText characters(text);
    return characters.count() <= limit ? text : characters.slice(0, limit).toString();
}
