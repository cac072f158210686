#pragma once

#include "meeting/model/MeetingRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// A quoted passage of a meeting document with its citation, as the document-grounded features
// put it into prompts. Lengths count perceived characters (grapheme clusters).
struct MeetingDocumentExcerpt {
    MeetingReference reference;
    QString text; // the passage; the same text as reference.excerpt

    static constexpr int passageLength = 1600;
    // Query words count when longer than this.
    static constexpr int shortestIgnoredWord = 3;
    // The budget the chat and guidance requests search with.
    static constexpr int promptBudget = 18000;

    // "[documentID: <ID>; file: <name>; page: <n or text>]\n<text>"
    QString promptText() const;

    // The text cut into trimmed, non-empty pieces of at most maxLength characters, each ending at
    // the last white space of its window when that lies more than half a window in, else cut hard.
    static QStringList chunks(const QString& text, int maxLength);

    // The passages of the documents best matching the question, within characterBudget characters
    // of promptText(): first the best passage of each document in document order, then the rest
    // by score (the number of distinct query words a passage contains), ties in document order.
    // Pure; safe on any thread.
    static QList<MeetingDocumentExcerpt> search(const QList<MeetingDocument>& documents, const QString& question, int characterBudget);

    bool operator==(const MeetingDocumentExcerpt&) const = default;
};
