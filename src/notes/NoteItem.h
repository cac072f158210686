#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One note: a snippet of text that the dictation inserts when the user speaks its voice key.
struct NoteItem {
    QUuid id;
    QUuid listId;
    QString voiceKey;
    QString description;
    QString noteText;
    // Free text naming the note's tag; "General" when nothing else is given.
    QString category = QStringLiteral("General");
    bool isBookmarked = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Manual position within the list; 0 for every new note.
    int sortOrder = 0;

    // The dates take no part: a note re-read after an update that changed only its dates is equal
    // to the one in memory.
    friend bool operator==(const NoteItem& a, const NoteItem& b)
    {
        return a.id == b.id && a.listId == b.listId && a.voiceKey == b.voiceKey && a.description == b.description
            && a.noteText == b.noteText && a.category == b.category && a.isBookmarked == b.isBookmarked
            && a.sortOrder == b.sortOrder;
    }
    friend bool operator!=(const NoteItem& a, const NoteItem& b) { return !(a == b); }
};
