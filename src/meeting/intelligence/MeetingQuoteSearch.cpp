/*
 * Normalises the quotation once, keeps its longest word, and tests a text first with a lower-case
 * search for that word, normalising the text only when that word is present.
 */
#include "meeting/intelligence/MeetingQuoteSearch.h"

#include "meeting/intelligence/MeetingGroundedReport.h"

#include <QStringList>

MeetingQuoteSearch::MeetingQuoteSearch(const QString& quote)
    : m_words(MeetingGroundedReport::normalized(quote))
{
    const QStringList words = m_words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (word.size() > m_longest.size())
            m_longest = word;
}

bool MeetingQuoteSearch::isIn(const QString& text) const
{
    return !m_words.isEmpty() && text.toLower().contains(m_longest) && MeetingGroundedReport::normalized(text).contains(m_words);
}
