#include "history/TranscriptNoteWriter.h"

#include "history/HistoryLog.h"
#include "notes/NotesManager.h"
#include "platform/EpochSeconds.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/SqlStatement.h"

#include <QTextBoundaryFinder>

#include <sqlite3.h>

namespace {

constexpr char kInsertNote[] = "INSERT INTO notes (id, list_id, voice_key, description, note_text, category, is_bookmarked, "
                               "created_at, updated_at, sort_order, uses) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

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
    qsizetype lineEnd = 0;
    while (lineEnd < text.size() && !isLineBreak(text.at(lineEnd)))
        ++lineEnd;
    const QString firstLine = text.left(lineEnd);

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

    const QDateTime createdAt = m_clock();
    const QDateTime updatedAt = m_clock();
    SqlStatement insert(m_database.db(), kInsertNote);
    if (!insert.isValid()) {
        qCWarning(lcHistory).noquote() << "[TranscribeFileView] Could not prepare the note insert:" << m_database.lastError();
        return false;
    }
    insert.bindText(1, UuidText::makeUpper());
    insert.bindText(2, UuidText::upper(list->id));
    insert.bindText(3, QString());
    insert.bindText(4, description(text));
    insert.bindText(5, text);
    insert.bindText(6, QStringLiteral("General"));
    insert.bindInt64(7, 0);
    insert.bindDouble(8, EpochSeconds::fromDate(createdAt));
    insert.bindDouble(9, EpochSeconds::fromDate(updatedAt));
    insert.bindInt64(10, 0);
    insert.bindInt64(11, 0);
    if (insert.step() != SQLITE_DONE) {
        qCWarning(lcHistory).noquote() << "[TranscribeFileView] Could not store the note:" << m_database.lastError();
        return false;
    }
    return true;
}

QCoro::Task<bool> TranscriptNoteWriter::saveAsNote(QString text)
{
    return DatabaseWorker::awaited(m_worker.run([this, text] { return saveAsNoteNow(text); }));
}
