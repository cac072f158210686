#include "AwaitTask.h"
#include "notes/NoteCategory.h"
#include "notes/NotesManager.h"

#include "StoreEnvironment.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NotesManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<NotesManager> makeStore()
    {
        return std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
    }

    NoteItem newNote(const QUuid& listId, const QString& text)
    {
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = listId;
        note.voiceKey = QStringLiteral("key ") + text;
        note.noteText = text;
        return note;
    }

    QStringList texts(const QList<NoteItem>& notes)
    {
        QStringList result;
        for (const NoteItem& note : notes)
            result.append(note.noteText);
        return result;
    }

    QString storedActiveId() { return env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString()); }

    testsupport::StoreEnvironment env;
};

TEST_F(NotesManagerTest, FreshDatabaseGetsOneActiveDefaultList)
{
    auto store = makeStore();
    const QList<NotesList> lists = store->getAllLists();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().name, QStringLiteral("My Notes"));
    EXPECT_EQ(storedActiveId(), UuidText::upper(lists.first().id));

    // A second start over the same file creates nothing.
    store.reset();
    env.reopenDatabase();
    store = makeStore();
    EXPECT_EQ(store->getAllLists(), lists);
}

TEST_F(NotesManagerTest, ActiveListRule)
{
    auto store = makeStore();
    const NotesList defaultList = store->getAllLists().first();
    env.time.advance(1000);
    const NotesList newer = *store->createList(QStringLiteral("Newer"));

    // No stored value, or one that is not a UUID: the newest list, which is then stored.
    for (const QString& stored : {QString(), QStringLiteral("not-a-uuid")}) {
        if (stored.isNull())
            env.defaults.remove(QStringLiteral("activeNotesList"));
        else
            env.defaults.setString(QStringLiteral("activeNotesList"), stored);
        const auto active = store->getActiveList();
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->id, newer.id);
        EXPECT_EQ(storedActiveId(), UuidText::upper(newer.id));
    }

    // A stored id whose list is gone answers nothing, although another list exists.
    store->setActiveList(defaultList);
    ASSERT_TRUE(store->deleteList(defaultList));
    EXPECT_FALSE(store->getActiveList().has_value());
    // The same rule over lists read elsewhere (off the main thread).
    EXPECT_FALSE(store->activeListIn(store->getAllLists()).has_value());
    env.defaults.remove(QStringLiteral("activeNotesList"));
    EXPECT_EQ(store->activeListIn(store->getAllLists())->id, newer.id);
    EXPECT_EQ(storedActiveId(), UuidText::upper(newer.id));

    // No list at all: nothing, and nothing stored.
    ASSERT_TRUE(store->deleteList(newer));
    env.defaults.remove(QStringLiteral("activeNotesList"));
    EXPECT_FALSE(store->getActiveList().has_value());
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("activeNotesList")));
}

TEST_F(NotesManagerTest, NotesRoundTripThroughTheDatabaseFile)
{
    auto store = makeStore();
    const QUuid listId = store->getAllLists().first().id;
    NoteItem note = newNote(listId, QStringLiteral("Best regards,\nAnna"));
    note.description = QStringLiteral("Sign-off");
    note.category = QStringLiteral("Idea");
    note.isBookmarked = true;
    const auto created = store->createNote(note);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->createdAt, env.time.now());
    EXPECT_EQ(created->sortOrder, 0);

    // Read back after a restart, with its dates.
    store.reset();
    env.reopenDatabase();
    store = makeStore();
    auto read = store->getNote(note.id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, *created);
    EXPECT_EQ(read->createdAt, created->createdAt);
    EXPECT_EQ(read->updatedAt, created->updatedAt);

    env.time.advance(5000);
    NoteItem edited = *read;
    edited.noteText = QStringLiteral("Kind regards");
    edited.sortOrder = 7; // not written by an update
    const auto updated = store->updateNote(edited);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->noteText, QStringLiteral("Kind regards"));
    EXPECT_EQ(updated->sortOrder, 0);
    EXPECT_EQ(updated->createdAt, created->createdAt);
    EXPECT_EQ(updated->updatedAt, env.time.now());

    // A bookmark toggle changes only the flag (the dates take no part in equality).
    ASSERT_TRUE(store->toggleBookmark(note.id));
    NoteItem expected = *updated;
    expected.isBookmarked = false;
    EXPECT_EQ(*store->getNote(note.id), expected);

    // The same id twice fails and leaves the first note alone.
    NoteItem duplicate = newNote(listId, QStringLiteral("other"));
    duplicate.id = note.id;
    EXPECT_FALSE(store->createNote(duplicate).has_value());
    EXPECT_EQ(store->getNote(note.id)->noteText, QStringLiteral("Kind regards"));

    // Ids that name nothing.
    const QUuid missing = QUuid::createUuid();
    EXPECT_FALSE(store->toggleBookmark(missing));
    EXPECT_TRUE(store->deleteNote(missing));
    EXPECT_FALSE(store->updateNote(newNote(listId, QStringLiteral("ghost"))).has_value());
    NotesList ghostList{missing, QStringLiteral("Ghost"), {}, {}, {}};
    EXPECT_TRUE(store->updateList(ghostList));

    EXPECT_TRUE(store->deleteNote(note.id));
    EXPECT_FALSE(store->getNote(note.id).has_value());
}

TEST_F(NotesManagerTest, ListsAreCreatedRenamedAndDeletedWithTheirNotes)
{
    auto store = makeStore();
    const auto empty = store->createList(QString());
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(store->getList(empty->id)->name, QString());

    NotesList renamed = *empty;
    renamed.name = QStringLiteral("Work");
    env.time.advance(2000);
    ASSERT_TRUE(store->updateList(renamed));
    const auto read = store->getList(empty->id);
    EXPECT_EQ(read->name, QStringLiteral("Work"));
    EXPECT_EQ(read->updatedAt, env.time.now());

    ASSERT_TRUE(store->createNote(newNote(empty->id, QStringLiteral("a"))));
    ASSERT_TRUE(store->createNote(newNote(empty->id, QStringLiteral("b"))));
    EXPECT_EQ(store->getList(empty->id)->notes.size(), 2);
    ASSERT_TRUE(store->deleteList(*read));
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM notes"), 0);
    EXPECT_FALSE(store->getList(empty->id).has_value());

    // A note for a list that does not exist is refused by the connection's foreign keys.
    EXPECT_FALSE(store->createNote(newNote(QUuid::createUuid(), QStringLiteral("orphan"))).has_value());
}

TEST_F(NotesManagerTest, RowsAreReadByTheirColumnsAndUnreadableOnesSkipped)
{
    auto store = makeStore();
    const QString listId = UuidText::upper(store->getAllLists().first().id);
    const QString older = UuidText::makeUpper();
    const QString newer = UuidText::makeUpper();
    ASSERT_TRUE(env.execute(QStringLiteral(
        "INSERT INTO notes (id, list_id, note_text, is_bookmarked, created_at, updated_at, sort_order) VALUES "
        "('%1', '%2', 'older', 2, 100.5, 100.5, 0),"
        "('%3', '%2', 'newer', 1, 200.25, 200.25, 0),"
        "('not-a-uuid', '%2', 'broken', 0, 300, 300, 0)").arg(older, listId, newer)));

    const QList<NoteItem> notes = store->getNotes(UuidText::parse(listId).value());
    // Equal sort orders: newest first; the unreadable row is left out.
    EXPECT_EQ(texts(notes), (QStringList{"newer", "older"}));
    EXPECT_TRUE(notes.at(0).isBookmarked);
    EXPECT_FALSE(notes.at(1).isBookmarked); // only 1 counts
    EXPECT_EQ(notes.at(1).category, QStringLiteral("General"));
    EXPECT_EQ(notes.at(1).createdAt, QDateTime::fromMSecsSinceEpoch(100500, Qt::UTC));
}

TEST_F(NotesManagerTest, ReorderRenumbersTheActiveListAroundTheShownNotes)
{
    auto store = makeStore();
    const QUuid listId = store->getActiveList()->id;
    // Created one after another, so the newest shows first: e d c b a.
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        env.time.advance(1000);
        ASSERT_TRUE(store->createNote(newNote(listId, QString::fromLatin1(text))));
    }
    QList<NoteItem> all = store->getNotes(listId);
    ASSERT_EQ(texts(all), (QStringList{"e", "d", "c", "b", "a"}));

    // The page shows three of the five (e, c, a) and drags a to the top.
    const QList<NoteItem> shown = {all[0], all[2], all[4]};
    const QList<NoteItem> moved = store->reorderNotes(shown, {2}, 0);
    EXPECT_EQ(texts(moved), (QStringList{"a", "e", "c"}));
    const QList<NoteItem> after = store->getNotes(listId);
    EXPECT_EQ(texts(after), (QStringList{"a", "e", "c", "d", "b"}));
    QList<int> orders;
    for (const NoteItem& note : after)
        orders.append(note.sortOrder);
    EXPECT_EQ(orders, (QList<int>{0, 1, 2, 3, 4}));

    // The screens' form does the same on the database worker: c goes back behind a.
    const auto again = testsupport::awaitTask(store->reorderNotesAsync(after.mid(0, 3), {2}, 1));
    EXPECT_EQ(texts(again.value.value()), (QStringList{"a", "c", "e"}));
    const QList<NoteItem> current = store->getNotes(listId);
    EXPECT_EQ(texts(current), (QStringList{"a", "c", "e", "d", "b"}));
    EXPECT_EQ(testsupport::awaitTask(store->getAllListsAsync()).value, store->getAllLists());

    // Without an active list nothing moves and nothing is written.
    env.defaults.setString(QStringLiteral("activeNotesList"), UuidText::makeUpper());
    const QList<NoteItem> unmoved = store->reorderNotes(current, {0}, 5);
    EXPECT_EQ(unmoved, current);
    EXPECT_EQ(store->getNotes(listId), current);
}

TEST_F(NotesManagerTest, UsesAreCountedForTheNoteOnly)
{
    auto store = makeStore();
    const QUuid listId = store->getActiveList()->id;
    const NoteItem note = *store->createNote(newNote(listId, QStringLiteral("a")));
    store->incrementUses(UuidText::upper(note.id));
    store->incrementUses(note.id.toString(QUuid::WithoutBraces)); // lower case works too
    store->incrementUses(QStringLiteral("unknown"));
    EXPECT_EQ(env.scalar("SELECT uses FROM notes"), 2);
}

TEST(NoteCategoryTest, RawValuesRoundTrip)
{
    const QList<NoteCategory>& all = NoteCategories::allCases();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(NoteCategories::rawValue(all.at(3)), QStringLiteral("Todo"));
    for (NoteCategory category : all)
        EXPECT_EQ(NoteCategories::fromRawValue(NoteCategories::rawValue(category)), category);
    EXPECT_FALSE(NoteCategories::fromRawValue(QStringLiteral("general")).has_value());
}

} // namespace
