// The help page's view-model over a real database file: what it publishes before and after a
// load, the current task list, the tool settings and the shortcut text.
#include "AwaitTask.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "help/FFmpegVersion.h"
#include "help/HelpViewModel.h"
#include "notes/NotesManager.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "processing/ToolSettingsManager.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace {

// The managers are built in declaration order, which the initialiser list relies on. env comes
// first, notes feed activity, activity feeds tasks, and grabber exists before hotKeys takes it.
struct HelpFixture {
    HelpFixture()
        : notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
        , tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock())
        , tools(*env.database)
        , hotKeys(env.defaults, grabber)
        , model(notes, tasks, tools, hotKeys, env.worker)
    {
        // Every changed signal records the note count and toolsLoaded. Tests can then see the
        // empty state a load publishes before its data arrives.
        QObject::connect(&model, &HelpViewModel::changed, [this] { seen.append({model.customNotes().size(), model.toolsLoaded()}); });
    }

    // The clock moves one minute before each list, so a list added later has newer timestamps. Its
    // tasks get positions 0 to tasksCount minus one.
    TaskList addList(const QString& name, int tasksCount)
    {
        env.time.advance(60 * 1000);
        TaskList list{QUuid::createUuid(), name, {}, env.time.now(), env.time.now(), std::nullopt, std::nullopt};
        EXPECT_TRUE(tasks.insertTaskList(list));
        for (int i = 0; i < tasksCount; ++i) {
            TaskItem task{QUuid::createUuid(), QStringLiteral("%1 task %2").arg(name).arg(i), QString(), TaskStatus::todo, false,
                          env.time.now(), env.time.now(), list.id, i, false};
            EXPECT_TRUE(tasks.insertTaskRow(task));
        }
        return list;
    }

    // ASSERT_TRUE inside a void helper ends only the helper, not the test that called it.
    void load() { ASSERT_TRUE(testsupport::awaitTask(model.load()).finished); }

    testsupport::StoreEnvironment env;
    NotesManager notes;
    ActivityManager activity;
    TasksManager tasks;
    ToolSettingsManager tools;
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys;
    HelpViewModel model;
    // The (note count, toolsLoaded) pairs recorded by the changed handler, in signal order.
    QList<std::pair<qsizetype, bool>> seen;
};

TEST(HelpViewModel, PublishesNothingBeforeTheFirstLoadAndEmptiesBetweenLoads)
{
    HelpFixture f;
    EXPECT_TRUE(f.model.customNotes().isEmpty());
    EXPECT_TRUE(f.model.taskLists().isEmpty());
    EXPECT_EQ(f.model.currentTaskList(), std::nullopt);
    EXPECT_TRUE(f.model.toolSettings().isEmpty());
    EXPECT_FALSE(f.model.toolsLoaded());
    // The hotkey text is still empty right after construction. It appears only once the event loop
    // has run.
    EXPECT_EQ(f.model.holdToRecordHotkey(), QString());
    testsupport::processEvents();
    EXPECT_EQ(f.model.holdToRecordHotkey(), QStringLiteral("Not Set"));

    // No note list at all: no notes; the tool settings seeded by the schema.
    f.load();
    EXPECT_TRUE(f.model.customNotes().isEmpty());
    EXPECT_TRUE(f.model.toolsLoaded());
    // A fresh schema seeds exactly these two tool settings, in this order.
    EXPECT_EQ(f.model.toolSettings().keys(), (QStringList{QStringLiteral("ai_edit"), QStringLiteral("fast_mode")}));

    const std::optional<NotesList> list = f.notes.createList(QStringLiteral("Mine"));
    ASSERT_TRUE(list);
    f.notes.setActiveList(*list);
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = list->id;
    note.description = QStringLiteral("Greeting");
    ASSERT_TRUE(f.notes.createNote(note));
    // The log is cleared so that it holds only what the next two loads publish.
    f.seen.clear();
    f.load();
    f.load();
    ASSERT_EQ(f.model.customNotes().size(), 1);
    EXPECT_EQ(f.model.customNotes().first().description, QStringLiteral("Greeting"));
    // Each load starts from the empty values, and ends with the same data.
    ASSERT_FALSE(f.seen.isEmpty());
    EXPECT_EQ(f.seen.first(), (std::pair<qsizetype, bool>{0, false}));
    EXPECT_TRUE(f.seen.contains(std::pair<qsizetype, bool>{1, true}));
    // Two (0, false) entries, one at the start of each of the two loads.
    EXPECT_EQ(f.seen.count(std::pair<qsizetype, bool>{0, false}), 2);
}

TEST(HelpViewModel, TheCurrentListIsTheStoresActiveOneAmongTheListsJustRead)
{
    HelpFixture f;
    // The store begins with a "Default" list, which it makes active.
    f.load();
    ASSERT_TRUE(f.model.currentTaskList());
    EXPECT_EQ(f.model.currentTaskList()->name, QStringLiteral("Default"));

    const TaskList older = f.addList(QStringLiteral("Older"), 2);
    f.addList(QStringLiteral("Newer"), 3);
    // The manager's in-memory lists are emptied, so this load has to read them from the database.
    // The check below shows that the load writes them back into the manager.
    f.tasks.setTaskLists({});
    f.load();
    ASSERT_EQ(f.model.taskLists().size(), 3);
    // The newest list comes first. "Newer" was created a minute after "Older".
    EXPECT_EQ(f.model.taskLists().first().name, QStringLiteral("Newer"));
    EXPECT_EQ(f.model.taskLists().first().tasks.size(), 3);
    EXPECT_EQ(f.tasks.taskLists(), f.model.taskLists());
    // Adding lists did not change which list is active, so the current list stays "Default".
    EXPECT_EQ(f.model.currentTaskList()->name, QStringLiteral("Default"));

    f.tasks.setActiveList(older.id);
    f.load();
    ASSERT_TRUE(f.model.currentTaskList());
    EXPECT_EQ(f.model.currentTaskList()->name, QStringLiteral("Older"));
    EXPECT_EQ(f.model.currentTaskList()->tasks.size(), 2);

    // The active list is gone: there is no current list.
    ASSERT_TRUE(f.tasks.deleteTaskListRow(older.id));
    f.load();
    EXPECT_EQ(f.model.currentTaskList(), std::nullopt);
    EXPECT_EQ(f.model.taskLists().size(), 2);
}

TEST(HelpViewModel, TheShortcutReadsAsTheHotKeyLayerShowsIt)
{
    HelpFixture f;
    // A period with the command and shift modifiers reads as "Ctrl+Shift+.".
    f.hotKeys.setShortcut(QStringLiteral("holdToRecord"),
                          GlobalShortcut{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier | GlobalShortcut::shiftModifier});
    // The test re-reads the shortcut through refreshHotkey after each change.
    f.model.refreshHotkey();
    EXPECT_EQ(f.model.holdToRecordHotkey(), QStringLiteral("Ctrl+Shift+."));
    f.hotKeys.setShortcut(QStringLiteral("holdToRecord"), std::nullopt);
    f.model.refreshHotkey();
    EXPECT_EQ(f.model.holdToRecordHotkey(), QStringLiteral("Not Set"));
}

TEST(FFmpegVersion, NamesTheSystemsProgramOrSaysNoneWasFound)
{
    const std::optional<FFmpegVersion::Report> parsed = FFmpegVersion::parse(
        QStringLiteral("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
                       "built with gcc 12 (Debian 12.2.0-14+deb12u1)\nconfiguration: --prefix=/usr\n"));
    ASSERT_TRUE(parsed);
    // The version is the token after "ffmpeg version", and the build is the rest of the "built
    // with" line.
    EXPECT_EQ(parsed->version, QStringLiteral("5.1.9-0+deb12u1"));
    EXPECT_EQ(parsed->build, QStringLiteral("gcc 12 (Debian 12.2.0-14+deb12u1)"));
    EXPECT_EQ(FFmpegVersion::parse(QStringLiteral("something else")), std::nullopt);
    EXPECT_TRUE(FFmpegVersion::noticeTexts(parsed, true).first().contains(QStringLiteral("(ffmpeg 5.1.9-0+deb12u1, built with gcc 12")));
    EXPECT_TRUE(FFmpegVersion::noticeTexts(std::nullopt, true).first().contains(QStringLiteral("none was found")));

    // The real program of this machine, and one that does not exist.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(program.isEmpty()) << "ffmpeg is installed by scripts/setup.sh";
    // Three paths are probed: the installed program, a missing file and an empty path. Only the
    // installed program yields a report.
    for (const QString& path : {program, QStringLiteral("/nonexistent/ffmpeg"), QString()}) {
        FFmpegVersion probe(path);
        probe.start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return probe.isFinished(); }));
        EXPECT_EQ(probe.report().has_value(), path == program) << path.toStdString();
    }
}

} // namespace
