/*
 * Builds and stores a note from a transcript. saveAsNote hands saveAsNoteNow to the database
 * worker. On the worker it takes the database lock, finds the active list or creates and activates
 * one, and inserts a single note whose description comes from description().
 */
#include "history/TranscriptNoteWriter.h"

#include "history/HistoryLog.h"
#include "notes/NotesManager.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"

#include <QTextBoundaryFinder>

namespace {

// These are the Unicode line and paragraph breaks where the description ends, so a "\r\n" pair
// cuts at the carriage return.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // line tabulation
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

TranscriptNoteWriter::TranscriptNoteWriter(NotesManager& notes, DatabaseManager& database, DatabaseWorker& worker, Clock clock)
    : m_notes(notes)
    , m_database(database)
    , m_worker(worker)
    , m_clock(clock ? std::move(clock) : systemClock())
{
}

QString TranscriptNoteWriter::description(const QString& text)
{
    // With no break the whole text is the first line, and an empty text gives an empty
    // description.
    qsizetype lineEnd = 0;
    while (lineEnd < text.size() && !isLineBreak(text.at(lineEnd)))
        ++lineEnd;
    const QString firstLine = text.left(lineEnd);

    // Counting grapheme clusters makes a surrogate pair or a letter with a combining mark count as
    // one of the 60. toNextBoundary returns -1 past the end, so a 3-cluster line stops after 3
    // steps with end at its full length.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, firstLine);
    int counted = 0;
    qsizetype end = 0;
    while (counted < descriptionLength) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++counted;
    }
    return firstLine.left(end);
}

bool TranscriptNoteWriter::saveAsNoteNow(const QString& text)
{
    // The lock lives until return, so the list lookup, any list creation and the insert all happen
    // under it.
    auto lock = m_database.lock();
    std::optional<NotesList> list = m_notes.getActiveList();
    if (!list) {
        list = m_notes.createList(QStringLiteral("Default List"));
        if (!list) {
            qCWarning(lcHistory).noquote() << "[TranscribeFileView] Could not create the note list \"Default List\"";
            return false;
        }
        m_notes.setActiveList(*list);
    }

    NoteItem note;
    note.id = UuidText::make();
    note.listId = list->id;
    note.voiceKey = QString();
    note.description = description(text);
    note.noteText = text;
    note.category = QStringLiteral("General");
    note.isBookmarked = false;
    // The clock is read twice, so createdAt and updatedAt can differ if it moves between the
    // calls.
    note.createdAt = m_clock();
    note.updatedAt = m_clock();
    note.sortOrder = 0;
    if (!m_notes.insertNote(note)) {
        qCWarning(lcHistory).noquote() << "[TranscribeFileView] Could not store the note:" << m_database.lastError();
        return false;
    }
    return true;
}

QCoro::Task<bool> TranscriptNoteWriter::saveAsNote(QString text)
{
    // The text is captured by value, so the worker works on its own copy; this object must outlive
    // the awaited task.
    return DatabaseWorker::awaited(m_worker.run([this, text] { return saveAsNoteNow(text); }));
}
