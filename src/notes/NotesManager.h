#pragma once

#include "notes/NoteItem.h"
#include "notes/NotesList.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class DatabaseManager;
class DatabaseWorker;
class NotificationCenter;
class UserDefaults;

// The one store of note lists and notes, in the tables `note_lists` and `notes` of the shared
// database, with the active list remembered under the user-defaults key "activeNotesList".
//
// Every operation runs its SQL at once on the caller's thread, holding the connection lock, and
// returns plain values; nothing is cached. The ones that read or renumber many rows also come as
// coroutines for the screens (…Async): the work runs on the database worker while the main thread
// awaits it. Failures are quiet: reads answer empty lists or
// nothing, writes answer false or nothing. Bulk changes (reorder, import) run in one transaction
// and change nothing when they fail.
class NotesManager {
public:
    NotesManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults, NotificationCenter& notifications,
                 Clock clock = systemClock());

    NotesManager(const NotesManager&) = delete;
    NotesManager& operator=(const NotesManager&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static NotesManager& shared();

    const QString activeListKey;

    // Creates "My Notes" and makes it active when there is no list at all.
    void ensureDefaultList();

    // Every list with its notes, newest list first.
    QList<NotesList> getAllLists();
    QCoro::Task<QList<NotesList>> getAllListsAsync();
    std::optional<NotesList> getList(const QUuid& id);
    std::optional<NotesList> createList(const QString& name);
    // Renames the list's row; true also when no row matched.
    bool updateList(const NotesList& list);
    // Deletes the list's notes and the list together.
    bool deleteList(const NotesList& list);

    // The stored active list; with no readable stored id, the newest list (then stored).
    std::optional<NotesList> getActiveList();
    void setActiveList(const NotesList& list);
    // The active-list rule over lists already read (newest first), for a caller that read them
    // off the main thread: the list of the stored id (nothing when it is gone), else the newest,
    // which is then stored.
    std::optional<NotesList> activeListIn(const QList<NotesList>& lists);

    // The list's notes in display order: sort order, then newest first.
    QList<NoteItem> getNotes(const QUuid& listId);
    std::optional<NoteItem> getNote(const QUuid& id);
    // Stores a new note (both dates now, sort order 0) and answers it as stored.
    std::optional<NoteItem> createNote(const NoteItem& note);
    // Writes the editable fields; answers the note re-read, or nothing when its row is gone.
    std::optional<NoteItem> updateNote(const NoteItem& note);
    bool deleteNote(const QUuid& id);
    bool toggleBookmark(const QUuid& noteId);
    // Counts one insertion of the note by voice.
    void incrementUses(const QString& noteId);
    // Stores the note as given, its dates and sort order included (a note made by voice or from a
    // transcript); answers it as stored.
    std::optional<NoteItem> insertNote(const NoteItem& note);
    // Writes the voice key, the description and the update time that a generated title brings,
    // and nothing else; false when the statement fails.
    bool updateGeneratedMetadata(const QString& noteId, const QString& voiceKey, const QString& description,
                                 const QDateTime& updatedAt);

    // A note as the voice keys read it: the stored id text as it is, and the category when the
    // row has one.
    struct VoiceKeyNote {
        QString id;
        QString voiceKey;
        QString noteText;
        std::optional<QString> category;
        QString description;
    };
    // The notes of one list (every list when `listId` is null), only those of `category` when
    // given, in the table's order.
    QList<VoiceKeyNote> voiceKeyNotes(const QUuid& listId, const std::optional<QString>& category = std::nullopt);
    // How many notes there are (0 when they cannot be counted).
    qint64 noteCount();

    // Every note's id and category, for the tags' first link-up; rows without either are left out.
    static QList<std::pair<QUuid, QString>> noteCategories(DatabaseManager& database);

    // Moves the shown notes (possibly a filtered part of the active list) and renumbers the active
    // list: the moved notes first, then the hidden ones in their previous order. Answers the moved
    // array (with its old sort orders), or `shown` unmoved when nothing could be written.
    QList<NoteItem> reorderNotes(const QList<NoteItem>& shown, const QList<int>& fromOffsets, int toOffset);
    QCoro::Task<QList<NoteItem>> reorderNotesAsync(QList<NoteItem> shown, QList<int> fromOffsets, int toOffset);

    // The backup: every note of every list as a pretty-printed JSON array.
    std::optional<QByteArray> exportNotes();
    // Replaces every list and note with the backup's, all or nothing: true when every entry was
    // restored and committed. A file that is not a backup, holds no notes, or has an entry that
    // cannot be restored (no id, description, voice key or text, an id that is not a UUID, an id
    // that an earlier entry has in any case) changes nothing: false, with the reason naming the
    // first such entry in `error` and in the log. Notes keep their ids, order, dates, bookmarks
    // and categories, lists their names and order. Posts "PromptUsed" after a restore.
    bool importNotes(const QByteArray& data, QString* error = nullptr);

private:
    QDateTime now() const { return m_clock(); }

    DatabaseManager& m_database;
    DatabaseWorker& m_worker;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    Clock m_clock;
};
