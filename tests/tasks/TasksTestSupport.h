/*
 * Provides a gtest fixture that builds the notes, activity and task stores over one test
 * environment's database, in that dependency order. It can release them and build them again over
 * the reopened file to act like a restart. A signal spy on the task store's changed signal is made
 * fresh with each task store, so its count starts at zero after every start. Helpers build task
 * and list values stamped with the environment's clock, and pull titles or sort orders out of task
 * lists.
 */
#pragma once

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "tasks/TasksManager.h"

#include "StoreEnvironment.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

// The stores of a task test over one real database file: the notes store and the statistics
// that the task store works with, and the task store itself, started anew on demand.
class TasksTestBase : public ::testing::Test {
protected:
    // env is declared before the stores, so it is constructed first and its database exists when
    // these initializers dereference it.
    TasksTestBase()
        : notes(std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock()))
        , activity(std::make_unique<ActivityManager>(*env.database, env.worker, env.defaults, env.notifications, *notes, env.time.clock()))
    {
        // The task store takes the activity store, so it can only start after both initializers
        // have run.
        startTasks();
    }

    // A new start of the application over the same file.
    void restart()
    {
        // Each store is handed the one built before it, so they are released from the last built
        // to the first, and all of them before the database is reopened.
        tasks.reset();
        activity.reset();
        notes.reset();
        env.reopenDatabase();
        notes = std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
        activity = std::make_unique<ActivityManager>(*env.database, env.worker, env.defaults, env.notifications, *notes, env.time.clock());
        startTasks();
    }

    void startTasks()
    {
        tasks = std::make_unique<TasksManager>(*env.database, env.worker, env.defaults, env.notifications, *activity, env.time.clock());
        // A new spy per task store means the changes count covers only this store's signals.
        changes = std::make_unique<QSignalSpy>(tasks.get(), &TasksManager::changed);
    }

    TaskItem newTask(const QUuid& listId, const QString& title, qint64 sortOrder = 0)
    {
        // Both timestamps take the environment's current time, so tasks made without advancing the
        // clock share one time.
        const QDateTime time = env.time.now();
        return TaskItem{QUuid::createUuid(), title, QStringLiteral("about ") + title, TaskStatus::todo, false, time, time,
                        listId, sortOrder, false};
    }

    TaskList newList(const QString& name)
    {
        const QDateTime time = env.time.now();
        return TaskList{QUuid::createUuid(), name, {}, time, time, std::nullopt, std::nullopt};
    }

    QStringList titles(const QList<TaskItem>& list)
    {
        QStringList result;
        for (const TaskItem& task : list)
            result.append(task.title);
        return result;
    }

    QList<qint64> sortOrders(const QList<TaskItem>& list)
    {
        QList<qint64> result;
        for (const TaskItem& task : list)
            result.append(task.sortOrder);
        return result;
    }

    // An unset key reads as an empty string.
    QString storedActiveId() { return env.defaults.stringValue(QStringLiteral("activeTaskListId")).value_or(QString()); }

    testsupport::StoreEnvironment env;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<ActivityManager> activity;
    std::unique_ptr<TasksManager> tasks;
    std::unique_ptr<QSignalSpy> changes;
};
