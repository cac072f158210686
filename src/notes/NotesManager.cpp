/*
 * Keeps named note lists and their notes in two tables, note_lists and notes, through a shared
 * database connection, and keeps the active list's id in user defaults. Most methods take the
 * database lock and then call one another while holding it; getAllLists, for example, runs
 * getNotes inside its own lock. Ids are written as upper-case text and parsed back, and dates are
 * stored as epoch seconds. Backups are JSON arrays of flat note entries: exportNotes writes them,
 * and importNotes checks a whole file before replacing both tables in one transaction.
 */
#include "notes/NotesManager.h"

#include "notes/NotesLog.h"
#include "platform/EpochSeconds.h"
#include "platform/NotificationCenter.h"
#include "platform/OrderedMove.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/SqlStatement.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>


#include <cmath>
#include <limits>
#include <utility>

namespace {

// Rows are read by position in these explicit column lists (listFromRow(), noteFromRow()).
// Lists created in the same instant keep the order of their creation: the later one is newer.
const char* const kSelectAllLists = "SELECT id, name, created_at, updated_at FROM note_lists ORDER BY created_at DESC, rowid DESC";
// Selects the same columns as kSelectAllLists, so listFromRow reads either one.
const char* const kSelectList = "SELECT id, name, created_at, updated_at FROM note_lists WHERE id = ?";
// Manual order comes first, and notes that share a sort_order show newest first. A new note at 0
// therefore leads its list until a reorder rewrites the positions.
const char* const kSelectListNotes =
    "SELECT id, list_id, voice_key, description, note_text, category, is_bookmarked, created_at, updated_at, sort_order\n"
    "FROM notes WHERE list_id = ? ORDER BY sort_order ASC, created_at DESC";
const char* const kSelectNote =
    "SELECT id, list_id, voice_key, description, note_text, category, is_bookmarked, created_at, updated_at, sort_order\n"
    "FROM notes WHERE id = ?";

// Eleven placeholders; the last fills the uses counter, which NoteItem does not carry.
const char* const kInsertNote =
    "INSERT INTO notes (id, list_id, voice_key, description, note_text, category, is_bookmarked, created_at, "
    "updated_at, sort_order, uses) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Used for a null category column and for backup entries whose category is not text.
const QString kDefaultCategory = QStringLiteral("General");

// A row of kSelectAllLists or kSelectList.
std::optional<NotesList> listFromRow(const SqlStatement& row)
{
    // Rows with a null id or name, or an id that does not parse, are dropped rather than failing
    // the whole read.
    if (row.isNull(0) || row.isNull(1))
        return std::nullopt;
    const auto id = UuidText::parse(row.text(0));
    if (!id)
        return std::nullopt;
    NotesList list;
    list.id = *id;
    list.name = row.text(1);
    list.createdAt = EpochSeconds::toDate(row.real(2));
    list.updatedAt = EpochSeconds::toDate(row.real(3));
    return list;
}

// A row of kSelectListNotes or kSelectNote.
std::optional<NoteItem> noteFromRow(const SqlStatement& row)
{
    // The callers' loops skip a note whose id or list id does not parse.
    if (row.isNull(0) || row.isNull(1))
        return std::nullopt;
    const auto id = UuidText::parse(row.text(0));
    const auto listId = UuidText::parse(row.text(1));
    if (!id || !listId)
        return std::nullopt;
    NoteItem note;
    note.id = *id;
    note.listId = *listId;
    note.voiceKey = row.text(2);
    note.description = row.text(3);
    note.noteText = row.text(4);
    // A null category reads as "General"; any other text is kept without checking.
    note.category = row.isNull(5) ? kDefaultCategory : row.text(5);
    // Only the value 1 counts as bookmarked; 0 or any other number reads as not bookmarked.
    note.isBookmarked = row.int64(6) == 1;
    note.createdAt = EpochSeconds::toDate(row.real(7));
    note.updatedAt = EpochSeconds::toDate(row.real(8));
    note.sortOrder = static_cast<int>(row.int64(9));
    return note;
}

// One note of a backup that passed the checks.
struct ImportedNote {
    QUuid id;
    QString listName;
    QString voiceKey;
    QString description;
    QString noteText;
    QString category;
    bool isBookmarked = false;
    // Restored when the backup holds them; otherwise the position in the file and the import time.
    std::optional<int> sortOrder;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
};

// Accepts only a JSON number that is whole and fits an int: 3 or 3.0 give 3, while 2.5, 1e12 and
// the string "3" give nothing.
std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

// A value that is not a number, or seconds that EpochSeconds turns into an invalid date, gives
// nothing, so the import uses its own time instead.
std::optional<QDateTime> dateFromSeconds(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QDateTime date = EpochSeconds::toDate(value.toDouble());
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

// The note of one backup entry, or why the entry cannot be restored.
std::optional<ImportedNote> importedNoteFrom(const QJsonObject& object, QString* reason)
{
    // These four keys must hold strings, and an empty string passes. The reason names the first
    // key that fails and tells a missing key apart from a wrong type.
    for (const char* key : {"id", "voiceKey", "description", "noteText"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) {
            *reason = value.isUndefined() ? QStringLiteral("it has no \"%1\"").arg(QLatin1String(key))
                                          : QStringLiteral("its \"%1\" is not a text").arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    // The id text is parsed, so its letter case does not matter; the message quotes at most 60
    // characters of it.
    const QString idText = object.value(QStringLiteral("id")).toString();
    const auto uuid = UuidText::parse(idText);
    if (!uuid) {
        *reason = QStringLiteral("its id \"%1\" is not a valid id").arg(idText.left(60));
        return std::nullopt;
    }

    const QJsonValue listName = object.value(QStringLiteral("listName"));
    const QJsonValue category = object.value(QStringLiteral("category"));
    const QJsonValue bookmarked = object.value(QStringLiteral("isBookmarked"));
    ImportedNote note;
    note.id = *uuid;
    note.voiceKey = object.value(QStringLiteral("voiceKey")).toString();
    note.description = object.value(QStringLiteral("description")).toString();
    note.noteText = object.value(QStringLiteral("noteText")).toString();
    // The list name falls back to the category, then to "Imported Notes": an entry with only
    // category "Idea" lands in a list named "Idea".
    if (listName.isString())
        note.listName = listName.toString();
    else if (category.isString())
        note.listName = category.toString();
    else
        note.listName = QStringLiteral("Imported Notes");
    note.category = category.isString() ? category.toString() : kDefaultCategory;
    // Anything other than JSON true, including the string "true", leaves the note unbookmarked.
    note.isBookmarked = bookmarked.isBool() && bookmarked.toBool();
    note.sortOrder = wholeNumber(object.value(QStringLiteral("sortOrder")));
    note.createdAt = dateFromSeconds(object.value(QStringLiteral("createdAt")));
    note.updatedAt = dateFromSeconds(object.value(QStringLiteral("updatedAt")));
    return note;
}

// How an entry of the backup is named to the user: its position, counted from 1, and its voice
// key when it has one.
QString entryName(qsizetype index, const QJsonValue& value)
{
    // Works for any value, because a non-object becomes an empty object with no voice key.
    const QJsonValue voiceKey = value.toObject().value(QStringLiteral("voiceKey"));
    // Index 2 with the voice key " hello " gives entry 3 ("hello"); a blank key gives just entry
    // 3.
    if (voiceKey.isString() && !voiceKey.toString().trimmed().isEmpty())
        return QStringLiteral("entry %1 (\"%2\")").arg(index + 1).arg(voiceKey.toString().trimmed().left(60));
    return QStringLiteral("entry %1").arg(index + 1);
}

} // namespace

// The constructor creates the default list before any other call can reach the tables, and
// activeListKey holds the converted defaults key for every later call.
NotesManager::NotesManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults,
                           NotificationCenter& notifications, Clock clock)
    : activeListKey(QString::fromLatin1(UserDefaultsKeys::activeNotesList))
    , m_database(database)
    , m_worker(worker)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_clock(std::move(clock))
{
    ensureDefaultList();
}

void NotesManager::ensureDefaultList()
{
    auto lock = m_database.lock();
    // Only an empty database gets a default list, and the new "My Notes" also becomes the active
    // one. A failed insert leaves the database empty, with no active list.
    if (!getAllLists().isEmpty())
        return;
    if (const auto list = createList(QStringLiteral("My Notes")))
        setActiveList(*list);
}

QList<NotesList> NotesManager::getAllLists()
{
    // The list statement is closed at the end of the block before getNotes runs its own query for
    // each list under the same lock, taken again.
    auto lock = m_database.lock();
    QList<NotesList> lists;
    {
        SqlStatement select(m_database.db(), kSelectAllLists);
        while (select.next()) {
            if (auto list = listFromRow(select))
                lists.append(std::move(*list));
        }
    }
    for (NotesList& list : lists)
        list.notes = getNotes(list.id);
    return lists;
}

QCoro::Task<QList<NotesList>> NotesManager::getAllListsAsync()
{
    // Runs getAllLists on the worker and awaits the result; the lambda captures this, so the
    // manager must outlive the task.
    return DatabaseWorker::awaited(m_worker.run([this] { return getAllLists(); }));
}

std::optional<NotesList> NotesManager::getList(const QUuid& id)
{
    auto lock = m_database.lock();
    std::optional<NotesList> list;
    {
        SqlStatement select(m_database.db(), kSelectList);
        // Ids are bound upper-case, matching how createList and insertNote store them.
        select.bindText(1, UuidText::upper(id));
        if (select.next())
            list = listFromRow(select);
    }
    if (list)
        list->notes = getNotes(list->id);
    return list;
}

std::optional<NotesList> NotesManager::createList(const QString& name)
{
    const QDateTime time = now();
    // The new list starts empty with equal creation and update times, and it is not made active.
    NotesList list{UuidText::make(), name, {}, time, time};
    auto lock = m_database.lock();
    SqlStatement insert(m_database.db(), "INSERT INTO note_lists (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
    insert.bindText(1, UuidText::upper(list.id));
    insert.bindText(2, list.name);
    insert.bindDouble(3, EpochSeconds::fromDate(time));
    insert.bindDouble(4, EpochSeconds::fromDate(time));
    // A failed insert returns nothing, so the caller gets no id.
    if (!insert.exec())
        return std::nullopt;
    return list;
}

bool NotesManager::updateList(const NotesList& list)
{
    auto lock = m_database.lock();
    // Only the name and the update time are written. The argument's notes and createdAt are
    // ignored, and its updatedAt is not changed.
    SqlStatement update(m_database.db(), "UPDATE note_lists SET name = ?, updated_at = ? WHERE id = ?");
    update.bindText(1, list.name);
    update.bindDouble(2, EpochSeconds::fromDate(now()));
    update.bindText(3, UuidText::upper(list.id));
    return update.exec();
}

bool NotesManager::deleteList(const NotesList& list)
{
    const QString id = UuidText::upper(list.id);
    // Notes and list are deleted in one transaction, notes first, and the result is that of the
    // list deletion. The active-list key is left as it was, even when it names this list.
    return m_database.transaction([&] {
        SqlStatement deleteNotes(m_database.db(), "DELETE FROM notes WHERE list_id = ?");
        deleteNotes.bindText(1, id);
        deleteNotes.exec();
        SqlStatement deleteList(m_database.db(), "DELETE FROM note_lists WHERE id = ?");
        deleteList.bindText(1, id);
        return deleteList.exec();
    });
}

std::optional<NotesList> NotesManager::getActiveList()
{
    auto lock = m_database.lock();
    // A stored id that parses is trusted: getList's answer is returned, which is nothing when that
    // list no longer exists, with no fallback to another list.
    if (const auto stored = m_defaults.stringValue(activeListKey)) {
        if (const auto id = UuidText::parse(*stored))
            return getList(*id);
    }
    // With no usable stored id, the newest list becomes active and is stored, so later calls take
    // the first branch.
    const QList<NotesList> lists = getAllLists();
    if (lists.isEmpty())
        return std::nullopt;
    setActiveList(lists.first());
    return lists.first();
}

// Makes the same choice as getActiveList over lists the caller has already read, with no database
// query; a stored id that is not among them gives nothing.
std::optional<NotesList> NotesManager::activeListIn(const QList<NotesList>& lists)
{
    if (const auto stored = m_defaults.stringValue(activeListKey)) {
        if (const auto id = UuidText::parse(*stored)) {
            for (const NotesList& list : lists) {
                if (list.id == *id)
                    return list;
            }
            return std::nullopt;
        }
    }
    if (lists.isEmpty())
        return std::nullopt;
    setActiveList(lists.first());
    return lists.first();
}

void NotesManager::setActiveList(const NotesList& list)
{
    // Written as upper-case text, the form that getActiveList and activeListIn parse back.
    m_defaults.setString(activeListKey, UuidText::upper(list.id));
}

QList<NoteItem> NotesManager::getNotes(const QUuid& listId)
{
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(), kSelectListNotes);
    select.bindText(1, UuidText::upper(listId));
    QList<NoteItem> notes;
    while (select.next()) {
        if (auto note = noteFromRow(select))
            notes.append(std::move(*note));
    }
    return notes;
}

std::optional<NoteItem> NotesManager::getNote(const QUuid& id)
{
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(), kSelectNote);
    select.bindText(1, UuidText::upper(id));
    if (!select.next())
        return std::nullopt;
    // Gives nothing for an unknown id and also for a row whose ids fail to parse.
    return noteFromRow(select);
}

// Writes every field as given, dates and sort order included, and starts uses at 0; on success it
// returns the note unchanged.
std::optional<NoteItem> NotesManager::insertNote(const NoteItem& note)
{
    auto lock = m_database.lock();
    SqlStatement insert(m_database.db(), kInsertNote);
    insert.bindText(1, UuidText::upper(note.id));
    insert.bindText(2, UuidText::upper(note.listId));
    insert.bindText(3, note.voiceKey);
    insert.bindText(4, note.description);
    insert.bindText(5, note.noteText);
    insert.bindText(6, note.category);
    insert.bindInt64(7, note.isBookmarked ? 1 : 0);
    insert.bindDouble(8, EpochSeconds::fromDate(note.createdAt));
    insert.bindDouble(9, EpochSeconds::fromDate(note.updatedAt));
    insert.bindInt64(10, note.sortOrder);
    insert.bindInt64(11, 0);
    if (!insert.exec())
        return std::nullopt;
    return note;
}

std::optional<NoteItem> NotesManager::createNote(const NoteItem& note)
{
    NoteItem stored = note;
    // Creation and update times come from the clock and the position is 0, whatever the argument
    // held; only the ids and text fields are kept.
    stored.createdAt = now();
    stored.updatedAt = stored.createdAt;
    stored.sortOrder = 0;
    return insertNote(stored);
}

std::optional<NoteItem> NotesManager::updateNote(const NoteItem& note)
{
    auto lock = m_database.lock();
    {
        // The list, position and creation time cannot be changed through this statement.
        SqlStatement update(m_database.db(),
                            "UPDATE notes SET voice_key = ?, description = ?, note_text = ?, category = ?, "
                            "is_bookmarked = ?, updated_at = ? WHERE id = ?");
        update.bindText(1, note.voiceKey);
        update.bindText(2, note.description);
        update.bindText(3, note.noteText);
        update.bindText(4, note.category);
        update.bindInt64(5, note.isBookmarked ? 1 : 0);
        update.bindDouble(6, EpochSeconds::fromDate(now()));
        update.bindText(7, UuidText::upper(note.id));
        if (!update.exec())
            return std::nullopt;
    }
    // Re-read so the caller gets the stored update time. An id that matched no row also gives
    // nothing, because the UPDATE itself still succeeds.
    return getNote(note.id);
}

bool NotesManager::deleteNote(const QUuid& id)
{
    auto lock = m_database.lock();
    SqlStatement remove(m_database.db(), "DELETE FROM notes WHERE id = ?");
    remove.bindText(1, UuidText::upper(id));
    return remove.exec();
}

bool NotesManager::toggleBookmark(const QUuid& noteId)
{
    auto lock = m_database.lock();
    // The read and the write happen under one lock, so no other locked call runs between them. An
    // unknown id returns false without writing.
    const auto note = getNote(noteId);
    if (!note)
        return false;
    SqlStatement update(m_database.db(), "UPDATE notes SET is_bookmarked = ?, updated_at = ? WHERE id = ?");
    update.bindInt64(1, note->isBookmarked ? 0 : 1);
    update.bindDouble(2, EpochSeconds::fromDate(now()));
    update.bindText(3, UuidText::upper(noteId));
    return update.exec();
}

void NotesManager::incrementUses(const QString& noteId)
{
    auto lock = m_database.lock();
    // A closed database is skipped silently, and no result is reported either way.
    if (!m_database.isOpen())
        return;
    // Ids are stored upper-case; accept the id in either case.
    const auto parsed = UuidText::parse(noteId);
    SqlStatement update(m_database.db(), "UPDATE notes SET uses = uses + 1 WHERE id = ?;");
    // Text that does not parse is bound as given, and it matches only an id stored in exactly that
    // form.
    update.bindText(1, parsed ? UuidText::upper(*parsed) : noteId);
    update.exec();
}

bool NotesManager::updateGeneratedMetadata(const QString& noteId, const QString& voiceKey, const QString& description,
                                           const QDateTime& updatedAt)
{
    auto lock = m_database.lock();
    // Sets only the key, the description and the given update time; the id is bound exactly as
    // passed.
    SqlStatement update(m_database.db(), "UPDATE notes SET voice_key = ?, description = ?, updated_at = ? WHERE id = ?");
    update.bindText(1, voiceKey);
    update.bindText(2, description);
    update.bindDouble(3, EpochSeconds::fromDate(updatedAt));
    update.bindText(4, noteId);
    return update.exec();
}

QList<NotesManager::VoiceKeyNote> NotesManager::voiceKeyNotes(const QUuid& listId, const std::optional<QString>& category)
{
    QString sql = QStringLiteral("SELECT id, voice_key, note_text, category, description FROM notes");
    QStringList conditions;
    // Conditions and binds follow one order, category then list. With both, the query is "...
    // WHERE category = ? AND list_id = ?;" with the category bound at 1 and the list at 2. A null
    // list id searches every list, and no category matches every category.
    if (category)
        conditions << QStringLiteral("category = ?");
    if (!listId.isNull())
        conditions << QStringLiteral("list_id = ?");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QLatin1Char(';');

    QList<VoiceKeyNote> notes;
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(), sql);
    int index = 1;
    if (category)
        select.bindText(index++, *category);
    if (!listId.isNull())
        select.bindText(index++, UuidText::upper(listId));
    while (select.next()) {
        VoiceKeyNote note;
        note.id = select.text(0);
        note.voiceKey = select.text(1);
        note.noteText = select.text(2);
        // A null category leaves the field unset.
        if (!select.isNull(3))
            note.category = select.text(3);
        note.description = select.text(4);
        notes.append(note);
    }
    return notes;
}

qint64 NotesManager::noteCount()
{
    auto lock = m_database.lock();
    SqlStatement count(m_database.db(), "SELECT COUNT(*) FROM notes;");
    // An empty table gives 0, and so does a query that returns no row.
    return count.next() ? count.int64(0) : 0;
}

// Static and handed the database, so it works without a manager. Rows with a null id or category,
// or an id that does not parse, are skipped.
QList<std::pair<QUuid, QString>> NotesManager::noteCategories(DatabaseManager& database)
{
    auto lock = database.lock();
    QList<std::pair<QUuid, QString>> rows;
    SqlStatement notes(database.db(), "SELECT id, category FROM notes");
    while (notes.next()) {
        if (notes.isNull(0) || notes.isNull(1))
            continue;
        if (const auto noteId = UuidText::parse(notes.text(0)))
            rows.append({*noteId, notes.text(1)});
    }
    return rows;
}

QList<NoteItem> NotesManager::reorderNotes(const QList<NoteItem>& shown, const QList<int>& fromOffsets, int toOffset)
{
    // The new order of the shown notes depends only on the arguments, so it is computed before the
    // lock is taken.
    const QList<NoteItem> moved = movedElements(shown, fromOffsets, toOffset);
    auto lock = m_database.lock();
    // Reordering applies to the active list; with no active list, nothing is written and the shown
    // order comes back.
    const auto active = getActiveList();
    if (!active)
        return shown;

    QSet<QUuid> movedIds;
    for (const NoteItem& note : moved)
        movedIds.insert(note.id);
    // The moved notes take the first positions, and the active list's other notes follow in their
    // stored order. If the shown notes move to C, A, B and D is hidden, the writes are C=0, A=1,
    // B=2, D=3.
    QList<NoteItem> order = moved;
    for (const NoteItem& note : active->notes) {
        if (!movedIds.contains(note.id))
            order.append(note);
    }

    // All positions are written in one transaction. The first failed update returns false, and the
    // caller then gets the old shown order.
    const bool written = m_database.transaction([&] {
        for (qsizetype position = 0; position < order.size(); ++position) {
            SqlStatement update(m_database.db(), "UPDATE notes SET sort_order = ? WHERE id = ?");
            update.bindInt64(1, position);
            update.bindText(2, UuidText::upper(order.at(position).id));
            if (!update.exec())
                return false;
        }
        return true;
    });
    return written ? moved : shown;
}

QCoro::Task<QList<NoteItem>> NotesManager::reorderNotesAsync(QList<NoteItem> shown, QList<int> fromOffsets, int toOffset)
{
    // The lists are copied into the lambda, since the worker may run after the caller's arguments
    // are gone; this is captured as well.
    return DatabaseWorker::awaited(m_worker.run([this, shown, fromOffsets, toOffset] { return reorderNotes(shown, fromOffsets, toOffset); }));
}

std::optional<QByteArray> NotesManager::exportNotes()
{
    QJsonArray entries;
    // Entries are flat, one per note, in list order and then note order. Each carries its list's
    // name, which importNotes uses to rebuild the lists, and its dates as epoch seconds.
    for (const NotesList& list : getAllLists()) {
        for (const NoteItem& note : list.notes) {
            entries.append(QJsonObject{
                {QStringLiteral("listName"), list.name},
                {QStringLiteral("id"), UuidText::upper(note.id)},
                {QStringLiteral("voiceKey"), note.voiceKey},
                {QStringLiteral("description"), note.description},
                {QStringLiteral("noteText"), note.noteText},
                {QStringLiteral("category"), note.category},
                {QStringLiteral("isBookmarked"), note.isBookmarked},
                {QStringLiteral("createdAt"), EpochSeconds::fromDate(note.createdAt)},
                {QStringLiteral("updatedAt"), EpochSeconds::fromDate(note.updatedAt)},
                {QStringLiteral("sortOrder"), note.sortOrder},
            });
        }
    }
    QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Indented);
    if (json.isEmpty())
        return std::nullopt;
    return json;
}

bool NotesManager::importNotes(const QByteArray& data, QString* error)
{
    // A backup is restored whole or not at all: the first entry that cannot be restored refuses
    // the file, and the notes stay exactly as they were.
    const auto refuse = [error](const QString& reason) {
        qCWarning(lcNotes).noquote() << "Notes backup refused:" << reason;
        if (error)
            *error = reason;
        return false;
    };
    // A closed database is refused before the file is read.
    if (!m_database.isOpen())
        return refuse(QStringLiteral("the database is not open"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // The message gives Qt's parse error and the byte offset where it occurred.
    if (parseError.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("the file is not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isArray())
        return refuse(QStringLiteral("the file is not a list of notes"));

    // Everything is checked before the tables are touched.
    const QJsonArray entries = document.array();
    QList<ImportedNote> notes;
    QStringList listNames;
    // Maps each id to the index of its first entry, so a duplicate's message can name the earlier
    // entry.
    QHash<QUuid, qsizetype> firstEntryOf;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QJsonValue value = entries.at(index);
        QString reason = QStringLiteral("it is not an object");
        // A non-object entry keeps the default reason; an object that fails carries the reason
        // importedNoteFrom gave.
        auto note = value.isObject() ? importedNoteFrom(value.toObject(), &reason) : std::nullopt;
        if (note) {
            // Ids name notes whatever their case: a second entry with the same one would replace
            // or lose the first.
            const auto earlier = firstEntryOf.constFind(note->id);
            if (earlier != firstEntryOf.constEnd()) {
                reason = QStringLiteral("its id %1 is the id of %2").arg(UuidText::upper(note->id), entryName(*earlier, entries.at(*earlier)));
                note.reset();
            }
        }
        // The message names the entry and the total: if the third of five fails, it reads "entry 3
        // of 5 cannot be restored: ...".
        if (!note)
            return refuse(QStringLiteral("%1 of %2 cannot be restored: %3").arg(entryName(index, value)).arg(entries.size()).arg(reason));
        firstEntryOf.insert(note->id, index);
        // List names are kept in order of first appearance and compared as exact text, so "Work"
        // and "work" make two lists.
        if (!listNames.contains(note->listName))
            listNames.append(note->listName);
        notes.append(std::move(*note));
    }
    // An empty array is refused, so a restore never leaves both tables empty.
    if (notes.isEmpty())
        return refuse(QStringLiteral("the file holds no notes"));

    // One time serves every note without dates, so the undated notes of one import share it.
    const QDateTime time = now();
    QString databaseError;
    const bool committed = m_database.transaction([&] {
        if (!m_database.execute(QStringLiteral("DELETE FROM notes;"), &databaseError)
            || !m_database.execute(QStringLiteral("DELETE FROM note_lists;"), &databaseError))
            return false;
        // The file lists the newest list first; creating the lists from the last to the first keeps
        // that order. Notes keep their stored order and dates; without them, the order of the file.
        QHash<QString, QUuid> listIds;
        // With names [Work, Home], Home is created first and Work last. Work is therefore newer,
        // or tied with the higher rowid, and reads first.
        for (auto name = listNames.crbegin(); name != listNames.crend(); ++name) {
            const auto list = createList(*name);
            if (!list) {
                databaseError = m_database.lastError();
                return false;
            }
            listIds.insert(*name, list->id);
        }
        QHash<QUuid, int> nextPosition;
        for (const ImportedNote& entry : std::as_const(notes)) {
            // Every entry's list name went into listNames and was created above, so this lookup
            // always finds an id.
            const QUuid listId = listIds.value(entry.listName);
            NoteItem note;
            note.id = entry.id;
            note.listId = listId;
            note.voiceKey = entry.voiceKey;
            note.description = entry.description;
            note.noteText = entry.noteText;
            note.category = entry.category;
            note.isBookmarked = entry.isBookmarked;
            // A per-list counter that advances for every note of the list, whether or not it has a
            // stored order. Two undated entries of one list get 0 and 1, and the list's third
            // entry, if undated, gets 2 even when the second held sortOrder 7.
            int& position = nextPosition[listId];
            note.sortOrder = entry.sortOrder.value_or(position);
            note.createdAt = entry.createdAt.value_or(time);
            note.updatedAt = entry.updatedAt.value_or(time);
            if (!insertNote(note)) {
                databaseError = m_database.lastError();
                return false;
            }
            ++position;
        }
        return true;
    });
    if (!committed) {
        if (databaseError.isEmpty())
            databaseError = m_database.lastError();
        return refuse(QStringLiteral("the notes could not be stored (%1)").arg(databaseError));
    }

    // The first list read back, which is the newest, becomes active, replacing an id that the
    // emptied tables no longer hold.
    const QList<NotesList> lists = getAllLists();
    if (!lists.isEmpty())
        setActiveList(lists.first());
    // A successful restore posts promptUsed with no user info.
    m_notifications.post(QString::fromLatin1(NotificationNames::promptUsed));
    return true;
}
