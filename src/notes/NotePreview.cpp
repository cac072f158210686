/*
 * Shortens note text by counting grapheme boundaries with QTextBoundaryFinder.
 */
#include "notes/NotePreview.h"

#include <QTextBoundaryFinder>

namespace NotePreview {

QString cut(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    qsizetype end = 0;
    while (characters < limit) {
        const qsizetype next = finder.toNextBoundary();
        // A result of -1 means the text ran out before the limit, so "abc" with a limit of 5 comes
        // back whole.
        if (next < 0)
            return text;
        end = next;
        ++characters;
    }
    // Exactly limit characters end at the text's end: "abc" with a limit of 3 stays "abc", while
    // "abcdef" gives "abc...".
    if (end >= text.size())
        return text;
    return text.left(end) + QStringLiteral("...");
}

QString cardText(const QString& noteText)
{
    return cut(noteText, 200);
}

QString listDescription(const QString& description)
{
    return description.isEmpty() ? QStringLiteral("No description") : cut(description, 40);
}

} // namespace NotePreview
