#pragma once

#include "notes/NoteItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

// A named list of notes. Every read of a list fills `notes` in display order.
struct NotesList {
    QUuid id;
    QString name;
    QList<NoteItem> notes;
    QDateTime createdAt;
    // Time of the last rename.
    QDateTime updatedAt;

    friend bool operator==(const NotesList& a, const NotesList& b)
    {
        return a.id == b.id && a.name == b.name && a.notes == b.notes && a.createdAt == b.createdAt
            && a.updatedAt == b.updatedAt;
    }
    friend bool operator!=(const NotesList& a, const NotesList& b) { return !(a == b); }
};
