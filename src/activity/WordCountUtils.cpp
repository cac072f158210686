/*
 * Counts the words of a text by walking the Unicode word boundaries with QTextBoundaryFinder and
 * counting each boundary that ends an item. Text that is empty after trimming answers 0 at once.
 */
#include "activity/WordCountUtils.h"

#include <QTextBoundaryFinder>

qint64 WordCountUtils::countWords(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, trimmed);
    qint64 words = 0;
    for (qsizetype position = finder.toNextBoundary(); position != -1; position = finder.toNextBoundary()) {
        // Only boundaries flagged as the end of an item are counted, so each word adds one.
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem))
            ++words;
    }
    return words;
}
