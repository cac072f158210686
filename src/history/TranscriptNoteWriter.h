#pragma once

#include "platform/Clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

class DatabaseManager;
class DatabaseWorker;
class NotesManager;

// Stores the text of a file transcription as a new note: in the active note list, or in a new
// list "Default List" (made the active one) when there is no list at all. The note has no voice
// key, the category "General" and the first line of the text, cut to 60 characters, as its
// description. The work runs on the database worker.
class TranscriptNoteWriter {
public:
    static constexpr int descriptionLength = 60;

    TranscriptNoteWriter(NotesManager& notes, DatabaseManager& database, DatabaseWorker& worker, Clock clock = systemClock());

    // The first line of `text` (cut at any line or paragraph separator), at most 60 characters as
    // the reader counts them (an emoji is one).
    static QString description(const QString& text);

    // True once the note's row was written.
    QCoro::Task<bool> saveAsNote(QString text);
    // The same work on the calling thread.
    bool saveAsNoteNow(const QString& text);

private:
    NotesManager& m_notes;
    DatabaseManager& m_database;
    DatabaseWorker& m_worker;
    Clock m_clock;
};
