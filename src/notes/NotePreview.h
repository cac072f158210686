#pragma once

#include <QString>

// The short forms of a note that its card and row show. Lengths count user-perceived characters
// (grapheme clusters): a letter with a combining accent, or an emoji, counts as one.
namespace NotePreview {

// The text whole when it has at most `limit` characters, else its first `limit` followed by "...".
QString cut(const QString& text, int limit);
// The card's preview of a note's text: 200 characters.
QString cardText(const QString& noteText);
// The list row's description line: "No description" for an empty one, else 40 characters.
QString listDescription(const QString& description);

} // namespace NotePreview
