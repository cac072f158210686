/*
 * Tests the simple JSON task backup. Export writes one entry per task with its list name, title
 * and description. Import replaces every task list with lists rebuilt from the entries.
 * fillStore() builds three lists through the fixture's store, and shape() reads the store back as
 * text for comparison. The cases cover a round trip through a backup file, the grouping of
 * scattered entries, the refusal and rollback of bad input, and an empty backup that leaves notes
 * and tags in place.
 */
#include "TasksTestSupport.h"

#include "library/TagsManager.h"
#include "platform/UuidText.h"
#include "storage/BackupFile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class TasksBackupTest : public TasksTestBase {
protected:
    // List names with their task titles, lists newest first, tasks in board order.
    QStringList shape()
    {
        QStringList result;
        // Example line: "Errands: bank, post"; an empty list gives "Empty: ".
        for (const TaskList& list : tasks->fetchTaskLists())
            result.append(list.name + QStringLiteral(": ") + titles(list.tasks).join(QStringLiteral(", ")));
        return result;
    }

    // Default (older, three tasks in a hand-made order, one done and bookmarked), an empty list,
    // and Errands (newest, two tasks).
    void fillStore()
    {
        // The store's first start made this Default list and made it active.
        const QUuid defaultId = tasks->activeList()->id;
        // Each added task goes on top, so the order is measure, sand, paint; moving position 2 to
        // 0 then gives paint, measure, sand.
        for (const char* title : {"paint", "sand", "measure"})
            ASSERT_TRUE(tasks->addTask(newTask(defaultId, QString::fromLatin1(title))));
        tasks->moveTasks({2}, 0);
        TaskItem done = tasks->fetchTasks(defaultId).first();
        done.status = TaskStatus::done;
        done.isBookmarked = true;
        ASSERT_TRUE(tasks->updateTask(done));
        // One second between lists makes Errands the newest, so it comes first in fetchTaskLists.
        env.time.advance(1000);
        ASSERT_TRUE(tasks->addTaskList(newList(QStringLiteral("Empty"))));
        env.time.advance(1000);
        const TaskList errands = newList(QStringLiteral("Errands"));
        ASSERT_TRUE(tasks->addTaskList(errands));
        ASSERT_TRUE(tasks->addTask(newTask(errands.id, QStringLiteral("post"))));
        // Added after "post", "bank" goes on top of it.
        ASSERT_TRUE(tasks->addTask(newTask(errands.id, QStringLiteral("bank"))));
    }
};

TEST_F(TasksBackupTest, ExportThenImportKeepsListsTitlesDescriptionsAndOrder)
{
    fillStore();
    ASSERT_EQ(shape(), (QStringList{"Errands: bank, post", "Empty: ", "Default: paint, measure, sand"}));
    const auto exported = tasks->exportSimpleTasks();
    ASSERT_TRUE(exported.has_value());
    const QJsonArray entries = QJsonDocument::fromJson(*exported).array();
    // Three Default tasks and two Errands tasks; the empty list adds no entry.
    ASSERT_EQ(entries.size(), 5);
    // The first entry is the top task of the newest list, with exactly these three keys: no
    // status, bookmark or times.
    EXPECT_EQ(entries.first().toObject(),
              (QJsonObject{{"listName", "Errands"}, {"title", "bank"}, {"description", "about bank"}}));

    const QString path = env.folder.filePath(QStringLiteral("quillvoice_tasks.json"));
    ASSERT_TRUE(BackupFile::write(path, *exported));
    // Errands is deleted so that the import has to bring it back.
    ASSERT_TRUE(tasks->deleteTaskList(tasks->fetchTaskLists().first().id));
    // From here on, changes counts only the import.
    changes->clear();
    // An hour later, so that the creation time set by the import can be told from the original
    // ones.
    env.time.advance(3600 * 1000);

    ASSERT_TRUE(tasks->importSimpleTasks(*BackupFile::read(path)));
    // The empty list is not part of a backup; everything else comes back in its order.
    EXPECT_EQ(shape(), (QStringList{"Errands: bank, post", "Default: paint, measure, sand"}));
    for (const TaskList& list : tasks->fetchTaskLists()) {
        EXPECT_EQ(list.createdAt, env.time.now());
        for (const TaskItem& task : list.tasks) {
            // Status and bookmark are not in the backup, so the done, bookmarked "paint" comes
            // back as a plain to-do task.
            EXPECT_EQ(task.status, TaskStatus::todo);
            EXPECT_FALSE(task.isBookmarked);
            EXPECT_EQ(task.description, QStringLiteral("about ") + task.title);
        }
        // The sort orders are numbered again from 0 in each list.
        EXPECT_EQ(sortOrders(list.tasks), list.tasks.size() == 2 ? (QList<qint64>{0, 1}) : (QList<qint64>{0, 1, 2}));
    }
    // After the import, the active list is Errands, the first list of the backup, and its id is
    // stored.
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Errands"));
    EXPECT_EQ(storedActiveId(), UuidText::upper(tasks->activeList()->id));
    // The whole import makes a single change announcement.
    EXPECT_EQ(changes->count(), 1);
    // The statistics match the imported tasks: five created, none completed.
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 5);
    EXPECT_EQ(env.scalar("SELECT tasks_completed FROM activity_stats WHERE id = 1"), 0);
    EXPECT_FALSE(env.postedNames().contains(QStringLiteral("ActiveTaskListChanged")));

    // A second round trip gives the same backup.
    EXPECT_EQ(QJsonDocument::fromJson(*tasks->exportSimpleTasks()).array(), entries);
}

TEST_F(TasksBackupTest, EntriesAreGroupedByListNameInTheirOrder)
{
    // Entries of list A are split by an entry of list B.
    const QJsonArray backup = {
        QJsonObject{{"listName", "A"}, {"title", "one"}, {"description", ""}, {"status", "Done"}},
        QJsonObject{{"listName", "B"}, {"title", "two"}, {"description", "x"}},
        QJsonObject{{"listName", "A"}, {"title", "three"}, {"description", ""}},
    };
    ASSERT_TRUE(tasks->importSimpleTasks(QJsonDocument(backup).toJson()));
    // The entries of each name are gathered into one list in file order.
    EXPECT_EQ(shape(), (QStringList{"A: one, three", "B: two"}));
    // The extra "status" key is ignored, so "one" comes back as a to-do task.
    EXPECT_EQ(tasks->fetchTaskLists().first().tasks.first().status, TaskStatus::todo);
}

TEST_F(TasksBackupTest, AnInvalidBackupChangesNothing)
{
    fillStore();
    const QStringList before = shape();
    const QString active = storedActiveId();
    changes->clear();
    // The inputs are: empty, not JSON, an object instead of an array, a missing description, a
    // null description, a title that is not a string, and a good entry followed by a non-object.
    // Each is refused as a whole.
    const char* inputs[] = {
        "",
        "not json",
        R"({"listName": "A", "title": "t", "description": ""})",
        R"([{"listName": "A", "title": "t"}])",
        R"([{"listName": "A", "title": "t", "description": null}])",
        R"([{"listName": "A", "title": 3, "description": ""}])",
        R"([{"listName": "A", "title": "t", "description": ""}, 7])",
    };
    for (const char* input : inputs) {
        EXPECT_FALSE(tasks->importSimpleTasks(QByteArray(input))) << input;
        EXPECT_EQ(shape(), before) << input;
    }
    EXPECT_EQ(storedActiveId(), active);
    EXPECT_EQ(changes->count(), 0);

    // A failing delete rolls the import back.
    ASSERT_TRUE(env.execute(QStringLiteral(
        "CREATE TRIGGER keep_lists BEFORE DELETE ON task_lists BEGIN SELECT RAISE(ABORT, 'kept'); END;")));
    // This backup is valid, so only the trigger's abort on deleting the lists can make it fail.
    EXPECT_FALSE(tasks->importSimpleTasks(R"([{"listName": "A", "title": "t", "description": ""}])"));
    EXPECT_EQ(shape(), before);
}

TEST_F(TasksBackupTest, AnEmptyBackupEmptiesTheStoreAndLeavesNotesAndTagsAlone)
{
    fillStore();
    // The tag manager shares the store's database, and a tag is attached to the top task of the
    // newest list.
    TagsManager tags(*env.database, env.defaults, env.time.clock());
    tags.ensureDefaultTags();
    const QUuid taskId = tasks->fetchTaskLists().first().tasks.first().id;
    ASSERT_TRUE(tags.addTagToTask(taskId, tags.tags().first().id));
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = notes->getActiveList()->id;
    note.noteText = QStringLiteral("kept");
    ASSERT_TRUE(notes->createNote(note));

    // "[]" is a valid backup with no entries, so every list and task goes.
    ASSERT_TRUE(tasks->importSimpleTasks("[]"));
    EXPECT_TRUE(tasks->fetchTaskLists().isEmpty());
    EXPECT_FALSE(tasks->activeList().has_value());
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 0);
    EXPECT_EQ(env.scalar("SELECT tasks_completed FROM activity_stats WHERE id = 1"), 0);
    EXPECT_EQ(notes->getNote(note.id)->noteText, QStringLiteral("kept"));
    // The import leaves the task_tags table as it was.
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM task_tags"), 1);
    // The tags themselves all remain.
    EXPECT_EQ(tags.tags().size(), 5);

    // With no list left, the next start makes Default again.
    restart();
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Default"));
}

} // namespace
