/*
 * Builds the tray menu title for the last transcription, shortening it by grapheme clusters rather
 * than by UTF-16 units.
 */
#include "tray/LastTranscriptionText.h"

#include <QTextBoundaryFinder>

QString LastTranscriptionText::menuTitle(const QString& text)
{
    return QStringLiteral("Last Transcription: ") + shortened(text);
}

QString LastTranscriptionText::shortened(const QString& text)
{
    QString line = text;
    line.replace(u'\n', u' ');
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    // cut holds the end of the 60th cluster; a text of exactly 60 clusters comes back whole.
    qsizetype cut = -1;
    while (characters.toNextBoundary() != -1) {
        ++count;
        if (count == maximumCharacters)
            cut = characters.position();
        if (count > maximumCharacters)
            return line.left(cut) + QChar(0x2026);
    }
    return line;
}
