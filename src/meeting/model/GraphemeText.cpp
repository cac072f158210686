#include "meeting/model/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace {

// Whether every character of the text is one UTF-16 unit and no CR LF pair occurs.
bool oneUnitPerCharacter(QStringView text)
{
    char16_t previous = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 0x0300 || (unit == u'\n' && previous == u'\r'))
            return false;
        previous = unit;
    }
    return true;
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
    m_starts.append(0);
    while (finder.toNextBoundary() != -1)
        m_starts.append(finder.position());
    if (m_starts.last() != text.size())
        m_starts.append(text.size());
    m_count = m_starts.size() - 1;
}

qsizetype GraphemeText::offset(qsizetype index) const
{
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
    if (first.isHighSurrogate() && start + 1 < m_text.size() && m_text.at(start + 1).isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(first, m_text.at(start + 1)));
    return first.isSpace();
}

bool GraphemeText::isLoneLineFeed(qsizetype index) const
{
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
