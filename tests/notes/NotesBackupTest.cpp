/*
 * Checks the notes backup through NotesManager on a real SQLite store: export then import must
 * bring back the same lists, notes, order, bookmarks and active list, and a re-export must equal
 * the first one. Any input that is not a usable backup, or a backup with one bad entry, must be
 * refused with nothing changed, no change of the active list and no notification posted. A refused
 * entry is reported by position, voice key and reason, both in the error text and in the log.
 * shape() compares contents as the store reads them, while storedRows() compares the raw rows, and
 * triggers make the database itself fail to prove the import is rolled back as a whole.
 */
#include "notes/NotesManager.h"

#include "LogCapture.h"
#include "StoreEnvironment.h"
#include "platform/UuidText.h"
#include "storage/BackupFile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// What a restore must bring back: the list names and, per list, the notes in display order with
// everything but their dates.
struct NoteShape {
    QString list;
    QString id;
    QString voiceKey;
    QString description;
    QString text;
    QString category;
    bool bookmarked;
    int sortOrder;

    // The defaulted comparison covers every field, so EXPECT_EQ on two vectors of shapes compares
    // each note field by field.
    bool operator==(const NoteShape&) const = default;
};

// googletest finds this overload in the type's namespace and uses it to print shapes in failure
// messages.
void PrintTo(const NoteShape& note, std::ostream* out)
{
    *out << qPrintable(note.list) << " / " << qPrintable(note.text) << " (" << qPrintable(note.category) << ", "
         << (note.bookmarked ? "bookmarked, " : "") << note.sortOrder << ")";
}

class NotesBackupTest : public ::testing::Test {
protected:
    NotesBackupTest()
        : store(std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock()))
    {
    }

    // Ids are written in upper case so their case in storage does not matter. A list without notes
    // still yields one row, with empty fields and sortOrder -1, so an emptied or vanished list
    // changes the shape.
    std::vector<NoteShape> shape()
    {
        std::vector<NoteShape> result;
        for (const NotesList& list : store->getAllLists()) {
            for (const NoteItem& note : list.notes) {
                result.push_back({list.name, UuidText::upper(note.id), note.voiceKey, note.description, note.noteText,
                                  note.category, note.isBookmarked, note.sortOrder});
            }
            if (list.notes.isEmpty())
                result.push_back({list.name, {}, {}, {}, {}, {}, false, -1});
        }
        return result;
    }

    NoteItem add(const QUuid& listId, const QString& text, const QString& category = QStringLiteral("General"))
    {
        // One second on the test clock before each note, so every note gets its own time.
        env.time.advance(1000);
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = listId;
        note.voiceKey = text.toLower();
        note.description = QStringLiteral("about ") + text;
        note.noteText = text;
        note.category = category;
        // The value handed back is the note as createNote returned it.
        return *store->createNote(note);
    }

    // Two lists with notes in a hand-made order, a bookmark and a few categories.
    void fillStore()
    {
        // The list that is active in a fresh store receives the first three notes.
        const QUuid personal = store->getActiveList()->id;
        add(personal, QStringLiteral("Address"));
        const NoteItem phone = add(personal, QStringLiteral("Phone"), QStringLiteral("Todo"));
        add(personal, QStringLiteral("Signature"), QStringLiteral("Meeting"));
        ASSERT_TRUE(store->toggleBookmark(phone.id));
        store->reorderNotes(store->getNotes(personal), {2}, 0);

        // The Work list is created a second after the last note, so it is the newer list.
        env.time.advance(1000);
        const QUuid work = store->createList(QStringLiteral("Work"))->id;
        add(work, QStringLiteral("Standup"), QStringLiteral("Meeting"));
        add(work, QStringLiteral("Report"), QStringLiteral("Research"));
        // Work is made active; after a round trip the active list must again be "Work".
        store->setActiveList(*store->getList(work));
    }

    // Every stored row of both tables, each value quoted exactly as SQLite holds it.
    QStringList storedRows()
    {
        QStringList rows;
        auto lock = env.database->lock();
        for (const QString& table : QStringList{QStringLiteral("note_lists"), QStringLiteral("notes")}) {
            QStringList quoted;
            SqlStatement columns(env.database->db(), QStringLiteral("PRAGMA table_info(%1);").arg(table));
            while (columns.next())
                quoted.append(QStringLiteral("quote(%1)").arg(columns.text(1)));
            SqlStatement select(env.database->db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid;").arg(quoted.join(QStringLiteral("||'|'||")), table));
            while (select.next())
                rows.append(table + QLatin1Char(':') + select.text(0));
        }
        return rows;
    }

    testsupport::StoreEnvironment env;
    std::unique_ptr<NotesManager> store;
};

TEST_F(NotesBackupTest, ExportThenImportRestoresWhatWasThere)
{
    fillStore();
    const std::vector<NoteShape> before = shape();
    // Five rows: three notes in the first list and two in Work.
    ASSERT_EQ(before.size(), 5u);

    const auto exported = store->exportNotes();
    ASSERT_TRUE(exported.has_value());
    const QString path = env.folder.filePath(QStringLiteral("quillvoice_notes.json"));
    ASSERT_TRUE(BackupFile::write(path, *exported));

    // Things change after the backup.
    const NotesList work = store->getAllLists().first();
    // Deletes the first list returned and adds a note to the next first list, so the store clearly
    // differs from the backup.
    ASSERT_TRUE(store->deleteList(work));
    add(store->getAllLists().first().id, QStringLiteral("Later"));
    ASSERT_NE(shape(), before);
    // Cleared so that only what the import posts is checked below.
    env.posted.clear();

    // A minute passes before the import; had the import stamped new dates, the re-export below
    // would differ from the backup.
    env.time.advance(60000);
    const auto bytes = BackupFile::read(path);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(store->importNotes(*bytes));
    EXPECT_EQ(shape(), before);
    // The newest list of the backup is the active one.
    EXPECT_EQ(store->getActiveList()->name, QStringLiteral("Work"));
    EXPECT_EQ(env.postedNames(), QStringList{QStringLiteral("PromptUsed")});

    // The restored store exports the very same backup again, dates included.
    EXPECT_EQ(QJsonDocument::fromJson(*store->exportNotes()), QJsonDocument::fromJson(*exported));
}

TEST_F(NotesBackupTest, ExportWithoutNotesIsAnEmptyArray)
{
    const auto exported = store->exportNotes();
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*exported).array(), QJsonArray());
}

TEST_F(NotesBackupTest, UnusableBackupLeavesEverythingUntouched)
{
    fillStore();
    const std::vector<NoteShape> before = shape();
    const QString active = env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString());
    env.posted.clear();

    // Refused inputs range from empty bytes and non-JSON text over an object and an empty array to
    // an array of numbers and an entry whose id is not a valid id.
    const char* inputs[] = {
        "",
        "not json",
        R"({"listName": "A"})",
        "[]",
        "[1, 2]",
        R"([{"id": "x", "voiceKey": "k", "description": "d", "noteText": "t"}])",
        // Without a description (or with a number in it) an object is not importable.
        R"([{"id": "6F1B1C2E-8D43-4B8A-9C1D-2E7F0A9B3C4D", "voiceKey": "k", "noteText": "t"}])",
        R"([{"id": "6F1B1C2E-8D43-4B8A-9C1D-2E7F0A9B3C4D", "voiceKey": "k", "description": 4, "noteText": "t"}])",
    };
    for (const char* input : inputs) {
        EXPECT_FALSE(store->importNotes(QByteArray(input))) << input;
        EXPECT_EQ(shape(), before) << input;
    }
    // The stored active list is read with an empty fallback, so "absent before and after" also
    // passes.
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString()), active);
    EXPECT_TRUE(env.postedNames().isEmpty());
}

TEST_F(NotesBackupTest, AnEntryThatCannotBeRestoredRefusesTheWholeFile)
{
    fillStore();
    const QStringList before = storedRows();
    const QString active = env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString());
    env.posted.clear();

    const QString id = UuidText::makeUpper();
    const QJsonObject good{{"listName", "Work"}, {"id", id}, {"voiceKey", "good"}, {"description", "d"}, {"noteText", "t"}};
    // Each bad entry starts from the good one with voiceKey "bad" and a fresh id, then sets the
    // given key, or removes it when the value is Undefined; "same id" thus sets the good entry's
    // id back on purpose.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject entry = good;
        entry.insert(QLatin1String("voiceKey"), QStringLiteral("bad"));
        entry.insert(QLatin1String("id"), UuidText::makeUpper());
        if (value.isUndefined())
            entry.remove(QLatin1String(key));
        else
            entry.insert(QLatin1String(key), value);
        return entry;
    };
    struct Case {
        const char* name;
        QJsonArray backup;
        QString reason;
    };
    // The reason names the entry's position, its voice key and the total. An entry with the good
    // id in lower case still counts as the same id, and the reason shows that id in upper case. An
    // entry that is not an object has no voice key to show.
    const Case cases[] = {
        {"same id", {good, with("id", id)}, QStringLiteral("entry 2 (\"bad\") of 2 cannot be restored: its id %1 is the id of entry 1 (\"good\")").arg(id)},
        {"same id in lower case", {good, with("id", id.toLower())},
         QStringLiteral("entry 2 (\"bad\") of 2 cannot be restored: its id %1 is the id of entry 1 (\"good\")").arg(id)},
        {"no description", {good, with("description", QJsonValue::Undefined), good},
         QStringLiteral("entry 2 (\"bad\") of 3 cannot be restored: it has no \"description\"")},
        {"a number as description", {good, with("description", 4)},
         QStringLiteral("entry 2 (\"bad\") of 2 cannot be restored: its \"description\" is not a text")},
        {"invalid id", {good, with("id", "6F1B1C2E-8D43-4B8A-9C1D")},
         QStringLiteral("entry 2 (\"bad\") of 2 cannot be restored: its id \"6F1B1C2E-8D43-4B8A-9C1D\" is not a valid id")},
        {"no id", {good, with("id", QJsonValue::Undefined)}, QStringLiteral("entry 2 (\"bad\") of 2 cannot be restored: it has no \"id\"")},
        {"not an object", {good, 3}, QStringLiteral("entry 2 of 2 cannot be restored: it is not an object")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case captures the log afresh, so the check below only sees lines of this import.
        testsupport::LogCapture log;
        QString error;
        EXPECT_FALSE(store->importNotes(QJsonDocument(c.backup).toJson(), &error));
        EXPECT_EQ(error, c.reason);
        // The same reason that comes back through the error argument must also appear in the log.
        EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(c.reason)) << log.lines().join(QLatin1Char('\n')).toStdString();
        // Raw rows rather than shape(), so even a change in a value the store would not show is
        // caught.
        EXPECT_EQ(storedRows(), before);
    }
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString()), active);
    EXPECT_TRUE(env.postedNames().isEmpty());
}

TEST_F(NotesBackupTest, AFailingDatabaseRollsTheWholeImportBack)
{
    fillStore();
    const std::vector<NoteShape> before = shape();
    const QByteArray backup = *store->exportNotes();

    // Clearing fails.
    ASSERT_TRUE(env.execute(QStringLiteral(
        "CREATE TRIGGER keep_lists BEFORE DELETE ON note_lists BEGIN SELECT RAISE(ABORT, 'kept'); END;")));
    EXPECT_FALSE(store->importNotes(backup));
    EXPECT_EQ(shape(), before);
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TRIGGER keep_lists;")));

    // Every note insert fails: nothing was restored, so nothing may be lost either.
    ASSERT_TRUE(env.execute(QStringLiteral(
        "CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    EXPECT_FALSE(store->importNotes(backup));
    EXPECT_EQ(shape(), before);
}

TEST_F(NotesBackupTest, ObjectsAreReadLeniently)
{
    const QString lower = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A lower-case id, sortOrder and createdAt given as texts, an entry without listName and a
    // bookmark given as the text "yes" are all accepted.
    const QJsonArray backup = {
        QJsonObject{{"id", lower}, {"voiceKey", "a"}, {"description", ""}, {"noteText", "in meeting"}, {"category", "Meeting"},
                    {"sortOrder", "ignored"}, {"createdAt", "ignored"}},
        QJsonObject{{"id", UuidText::makeUpper()}, {"voiceKey", "b"}, {"description", ""}, {"noteText", "no list"}},
        QJsonObject{{"listName", "Shared"}, {"id", UuidText::makeUpper()}, {"voiceKey", "c"}, {"description", ""}, {"noteText", "first"},
                    {"isBookmarked", true}},
        QJsonObject{{"listName", "Shared"}, {"id", UuidText::makeUpper()}, {"voiceKey", "e"}, {"description", ""},
                    {"noteText", "third"}, {"isBookmarked", "yes"}},
    };
    ASSERT_TRUE(store->importNotes(QJsonDocument(backup).toJson()));

    QStringList names;
    for (const NotesList& list : store->getAllLists())
        names.append(list.name);
    // After the import the list names are exactly these three. The entry without listName but with
    // category "Meeting" lands in a list named "Meeting"; the one with neither lands in "Imported
    // Notes".
    EXPECT_EQ(names, (QStringList{"Meeting", "Imported Notes", "Shared"}));

    const auto inMeeting = store->getNote(UuidText::parse(lower).value());
    ASSERT_TRUE(inMeeting.has_value());
    EXPECT_EQ(inMeeting->category, QStringLiteral("Meeting"));
    // The lower-case id is stored in upper case: exactly one row has the upper-case form.
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM notes WHERE id = '%1'").arg(lower.toUpper()).toUtf8().constData()), 1);

    const NotesList shared = store->getAllLists().last();
    ASSERT_EQ(shared.notes.size(), 2);
    EXPECT_EQ(shared.notes.at(0).noteText, QStringLiteral("first"));
    EXPECT_TRUE(shared.notes.at(0).isBookmarked);
    EXPECT_EQ(shared.notes.at(1).noteText, QStringLiteral("third"));
    // The text "yes" does not set the bookmark; only the boolean true does.
    EXPECT_FALSE(shared.notes.at(1).isBookmarked);
    // A note imported without a category gets "General".
    EXPECT_EQ(store->getAllLists().at(1).notes.first().category, QStringLiteral("General"));
}

} // namespace
