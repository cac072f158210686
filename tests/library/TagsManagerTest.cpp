/*
 * Tests the tag store against a real database, fake clock and settings. They cover the default
 * tags and their time-gated recheck, reloads of the cached list, and deleted or renamed defaults
 * staying retired across restarts. They also cover the one-time migration that links notes and
 * tasks to tags, and per-task tag links. Each test calls start() again to model an app restart;
 * the new manager then reads only what the database and settings kept.
 */
#include "library/TagsManager.h"

#include "StoreEnvironment.h"
#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/UuidText.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>

namespace {

class TagsManagerTest : public ::testing::Test {
protected:
    // Every test begins with a manager and a change spy already built.
    TagsManagerTest() { start(); }

    // A new start of the store (the time stamps of the last load and check start over).
    void start()
    {
        // The spy is rebuilt with the manager so it watches the current object, and counts start
        // from zero after each restart.
        tags = std::make_unique<TagsManager>(*env.database, env.defaults, env.time.clock());
        changes = std::make_unique<QSignalSpy>(tags.get(), &TagsManager::tagsChanged);
    }

    // Names are kept in list order, so comparisons also check the order the store returns.
    QStringList names(const QList<Tag>& list)
    {
        QStringList result;
        for (const Tag& tag : list)
            result.append(tag.name);
        return result;
    }

    // A missing name records a failure but returns an empty Tag, so the test goes on and later
    // checks fail visibly.
    Tag findTag(const QString& name)
    {
        for (const Tag& tag : tags->tags()) {
            if (tag.name == name)
                return tag;
        }
        ADD_FAILURE() << "no tag " << qPrintable(name);
        return {};
    }

    Tag userTag(const QString& name)
    {
        // Each call gets a fresh id, so two tags with the same name are still distinct rows; both
        // time stamps are the current fake time.
        return Tag{QUuid::createUuid(), name, QStringLiteral("tag"), QStringLiteral("blue"), env.time.now(), env.time.now()};
    }

    // The table name is spliced into a COUNT query; only fixed table names from the tests are
    // passed.
    qint64 linkCount(const char* table) { return env.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)).toUtf8().constData()); }

    testsupport::StoreEnvironment env;
    std::unique_ptr<TagsManager> tags;
    std::unique_ptr<QSignalSpy> changes;
};

// The five defaults sorted by name, which is the order tags() lists them in.
const QStringList kDefaultsByName = {"Bug", "General", "Idea", "Prompt", "Research"};

TEST_F(TagsManagerTest, DefaultTagsAreCreatedOnceAndListedByName)
{
    EXPECT_TRUE(tags->tags().isEmpty());
    tags->ensureDefaultTags();
    EXPECT_EQ(names(tags->tags()), kDefaultsByName);
    EXPECT_GE(changes->count(), 1);

    // A second check within 5 seconds does nothing, even with a default missing.
    ASSERT_TRUE(env.execute(QStringLiteral("DELETE FROM tags WHERE name = 'Bug';")));
    // At 4999 ms the check is still skipped, so the deleted Bug row stays missing.
    env.time.advance(4999);
    tags->ensureDefaultTags();
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM tags"), 4);
    // At exactly 5000 ms the check runs again and recreates Bug, giving five rows.
    env.time.advance(1);
    tags->ensureDefaultTags();
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM tags"), 5);
    EXPECT_EQ(names(tags->tags()), kDefaultsByName);
}

TEST_F(TagsManagerTest, TheLoadedListIsReadAgainOnlyWhenStaleOrEmpty)
{
    const Tag outside = userTag(QStringLiteral("Outside"));
    auto insertDirectly = [&](const Tag& tag) {
        // Raw SQL bypasses the manager, so the row shows only when the manager rereads the table;
        // the id is stored as upper-case text and both time stamps as 0.
        ASSERT_TRUE(env.execute(QStringLiteral("INSERT INTO tags VALUES ('%1', '%2', 'tag', 'gray', 0, 0);")
                                    .arg(UuidText::upper(tag.id), tag.name)));
    };
    // An empty list is always read.
    insertDirectly(outside);
    tags->loadTags();
    EXPECT_EQ(names(tags->tags()), QStringList{"Outside"});

    insertDirectly(userTag(QStringLiteral("Later")));
    // At 29 seconds the cached one-tag list is still used; at 30 seconds it is read again and
    // Later appears.
    env.time.advance(29000);
    tags->loadTags();
    EXPECT_EQ(tags->tags().size(), 1);
    env.time.advance(1000);
    tags->loadTags();
    EXPECT_EQ(names(tags->tags()), (QStringList{"Later", "Outside"}));

    // Writes through the store show at once.
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("Fresh"))));
    Tag renamed = findTag(QStringLiteral("Later"));
    renamed.name = QStringLiteral("Sooner");
    env.time.advance(1000);
    // Updating stamps updatedAt with the current fake time, which is why the clock is moved first.
    ASSERT_TRUE(tags->updateTag(renamed));
    EXPECT_EQ(names(tags->tags()), (QStringList{"Fresh", "Outside", "Sooner"}));
    EXPECT_EQ(findTag(QStringLiteral("Sooner")).updatedAt, env.time.now());

    // A duplicate name is allowed; a duplicate id is not; an unknown id updates nothing.
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("Fresh"))));
    // This reuses the id of the existing Sooner row, so the insert fails.
    EXPECT_FALSE(tags->createTag(renamed));
    // The call still reports success, and the list below shows nothing changed.
    EXPECT_TRUE(tags->updateTag(userTag(QStringLiteral("Ghost"))));
    EXPECT_EQ(names(tags->tags()), (QStringList{"Fresh", "Fresh", "Outside", "Sooner"}));
}

TEST_F(TagsManagerTest, DeletedDefaultsStayDeleted)
{
    tags->ensureDefaultTags();
    const Tag idea = findTag(QStringLiteral("Idea"));
    // The task id is random and has no task row; the link is stored anyway.
    ASSERT_TRUE(tags->addTagToTask(QUuid::createUuid(), idea.id));
    ASSERT_TRUE(tags->deleteTag(idea));
    EXPECT_EQ(names(tags->tags()), (QStringList{"Bug", "General", "Prompt", "Research"}));
    // Deleting the tag also removed its task link.
    EXPECT_EQ(linkCount("task_tags"), 0);
    // The retired defaults are kept in settings as a JSON array of lower-case names.
    EXPECT_EQ(QJsonDocument::fromJson(env.defaults.dataValue(QStringLiteral("deletedDefaultTags"))).array(),
              QJsonArray{QStringLiteral("idea")});

    // A user tag that carries a default's name in other letters counts as that default.
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("BUG"))));
    ASSERT_TRUE(tags->deleteTag(findTag(QStringLiteral("BUG"))));
    // The upper-case BUG was stored as "bug", beside the earlier "idea".
    EXPECT_EQ(tags->deletedDefaultTags(), (QSet<QString>{"idea", "bug"}));

    // Neither the check nor the migration brings them back, also after a restart.
    ASSERT_TRUE(tags->deleteTag(findTag(QStringLiteral("Bug"))));
    // Ten seconds is past the 5 second recheck gate, so the check really runs here.
    env.time.advance(10000);
    tags->ensureDefaultTags();
    tags->migrateToTags();
    // After the restart the manager must read the retired names back from settings for Bug and
    // Idea to stay away.
    start();
    tags->ensureDefaultTags();
    tags->migrateToTags();
    EXPECT_EQ(names(tags->tags()), (QStringList{"General", "Prompt", "Research"}));

    // Renaming a default retires its old name, so it does not come back beside the renamed tag;
    // a change of letter case alone keeps the default.
    Tag prompt = findTag(QStringLiteral("Prompt"));
    prompt.name = QStringLiteral("Prompts");
    ASSERT_TRUE(tags->updateTag(prompt));
    Tag general = findTag(QStringLiteral("General"));
    general.name = QStringLiteral("GENERAL");
    // Only a letter-case change, so General is not retired.
    ASSERT_TRUE(tags->updateTag(general));
    env.time.advance(5000);
    tags->ensureDefaultTags();
    tags->migrateToTags();
    EXPECT_EQ(names(tags->tags()), (QStringList{"GENERAL", "Prompts", "Research"}));
    // Renaming Prompt added "prompt" to the retired set, but "general" was not added.
    EXPECT_EQ(tags->deletedDefaultTags(), (QSet<QString>{"idea", "bug", "prompt"}));
}

TEST_F(TagsManagerTest, UndecodableDeletedDefaultsCountAsNone)
{
    // start() is needed so a new manager reads the bad value when it is built.
    env.defaults.setData(QStringLiteral("deletedDefaultTags"), "not json");
    start();
    EXPECT_TRUE(tags->deletedDefaultTags().isEmpty());
    tags->ensureDefaultTags();
    EXPECT_EQ(tags->tags().size(), 5);
}

TEST_F(TagsManagerTest, MigrationLinksNotesByCategoryAndTasksToTodo)
{
    // Without the notes and tasks tables the links are skipped.
    tags->migrateToTags();
    // The migration also creates the default tags.
    EXPECT_EQ(names(tags->tags()), kDefaultsByName);

    // These managers now share the database, so later migrations find notes and tasks to link.
    NotesManager notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
    ActivityManager activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock());
    TasksManager tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock());
    const QUuid listId = notes.getActiveList()->id;
    auto addNote = [&](const QString& category) {
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = listId;
        note.noteText = category;
        note.category = category;
        return notes.createNote(note)->id;
    };
    const QUuid general = addNote(QStringLiteral("general"));
    // This category matches no tag, so this note gets no link.
    addNote(QStringLiteral("Unknown"));
    const QDateTime time = env.time.now();
    const TaskItem task{QUuid::createUuid(), QStringLiteral("t"), QString(), TaskStatus::todo, false, time, time,
                        tasks.activeList()->id, 0, false};
    ASSERT_TRUE(tasks.insertTaskRow(task));

    // No tag named todo: no task is linked.
    tags->migrateToTags();
    // The lower-case category "general" still linked to the General tag.
    EXPECT_EQ(linkCount("note_tags"), 1);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM note_tags WHERE note_id = '%1' AND tag_id = '%2'")
                             .arg(UuidText::upper(general), UuidText::upper(findTag(QStringLiteral("General")).id))
                             .toUtf8()
                             .constData()),
              1);
    EXPECT_EQ(linkCount("task_tags"), 0);

    // With Todo and todo, the first by name (upper case sorts first) wins; repeating adds nothing.
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("todo"))));
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("Todo"))));
    tags->migrateToTags();
    tags->migrateToTags();
    EXPECT_EQ(linkCount("note_tags"), 1);
    EXPECT_EQ(names(tags->getTagsForTask(task.id)), QStringList{"Todo"});
}

// The link-up runs once: a tag the user took off a task afterwards stays off.
TEST_F(TagsManagerTest, MigrationOnceLeavesLaterChoicesAlone)
{
    NotesManager notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
    ActivityManager activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock());
    TasksManager tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock());
    ASSERT_TRUE(tags->createTag(userTag(QStringLiteral("todo"))));
    const QDateTime time = env.time.now();
    const TaskItem task{QUuid::createUuid(), QStringLiteral("t"), QString(), TaskStatus::todo, false, time, time,
                        tasks.activeList()->id, 0, false};
    ASSERT_TRUE(tasks.insertTaskRow(task));

    tags->migrateToTagsOnce();
    EXPECT_EQ(names(tags->getTagsForTask(task.id)), QStringList{"todo"});
    ASSERT_TRUE(tags->removeAllTagsFromTask(task.id));
    // The restart shows that the once mark outlives the manager object, so the removed link is not
    // restored.
    start();
    tags->migrateToTagsOnce();
    EXPECT_TRUE(tags->getTagsForTask(task.id).isEmpty());
}

TEST_F(TagsManagerTest, TaskLinksAreKeptPerPair)
{
    tags->ensureDefaultTags();
    const QUuid task = QUuid::createUuid();
    ASSERT_TRUE(tags->addTagToTask(task, findTag(QStringLiteral("Research")).id));
    ASSERT_TRUE(tags->addTagToTask(task, findTag(QStringLiteral("Bug")).id));
    // Adding the same pair twice reports success but keeps one row.
    ASSERT_TRUE(tags->addTagToTask(task, findTag(QStringLiteral("Bug")).id));
    EXPECT_EQ(linkCount("task_tags"), 2);
    // A task's tags come back sorted by name.
    EXPECT_EQ(names(tags->getTagsForTask(task)), (QStringList{"Bug", "Research"}));
    EXPECT_TRUE(tags->getTagsForTask(QUuid::createUuid()).isEmpty());
    const QUuid other = QUuid::createUuid();
    ASSERT_TRUE(tags->addTagToTask(other, findTag(QStringLiteral("Idea")).id));
    // Keyed by task id, with only tasks that have links, so this has two entries.
    const QHash<QUuid, QList<Tag>> all = tags->getTagsForAllTasks();
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(names(all.value(task)), (QStringList{"Bug", "Research"}));
    EXPECT_EQ(names(all.value(other)), QStringList{"Idea"});
    const int before = changes->count();
    ASSERT_TRUE(tags->removeAllTagsFromTask(task));
    EXPECT_TRUE(tags->getTagsForTask(task).isEmpty());
    // Removing a task's links emits no tagsChanged.
    EXPECT_EQ(changes->count(), before);
}

} // namespace
