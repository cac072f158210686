#pragma once

#include "activity/TaskCounts.h"
#include "activity/TaskFiguresSource.h"
#include "platform/Clock.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QFuture>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ActivityManager;
class DatabaseManager;
class DatabaseWorker;
class NotificationCenter;
class UserDefaults;

// The one store of task lists and tasks, in the tables `task_lists` and `tasks` of the shared
// database, with the active list remembered under `activeTaskListId`.
//
// Two layers: row operations run one statement (or one read) and touch no state of the manager;
// the manager's operations combine them with `taskLists` and the active list, send `changed()`
// after a completed change and keep the task counters of the statistics in step. Statements run
// on the caller's thread under the connection lock; the manager's fields belong to the main
// thread. Failures are quiet: writes answer false, reads answer what they could read. Changes
// of several rows (add with push-down, move, renumbering, import) run in one transaction.
//
// The screens call the coroutine forms (…Async): their database work, the statistics counters
// included, runs on the database worker in the order the calls were made, and the manager's
// fields and `changed()` are touched on the main thread once it is done. A job still queued when
// the manager goes away is waited for by its destructor, so it is written and never runs against
// a destroyed store; a coroutine whose manager is gone by the time its job ends answers false and
// touches nothing.
class TasksManager : public QObject, public TaskFiguresSource {
    Q_OBJECT
public:
    // Dates in both tables: local wall-clock time to the second.
    static constexpr const char* dateFormat = "yyyy-MM-dd HH:mm:ss";

    TasksManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults, NotificationCenter& notifications,
                 ActivityManager& activity, Clock clock = systemClock(), QObject* parent = nullptr);
    ~TasksManager() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static TasksManager& shared();

    // Row operations.
    // The list's tasks by ascending sort order; rows that cannot be read are skipped.
    QList<TaskItem> fetchTasks(const QUuid& listId);
    // Every list with its tasks, newest first.
    QList<TaskList> fetchTaskLists();
    QCoro::Task<QList<TaskList>> fetchTaskListsAsync();
    bool insertTaskList(const TaskList& list);
    bool updateTaskListRow(const TaskList& list);
    bool deleteTaskListRow(const QUuid& id);
    bool insertTaskRow(const TaskItem& task);
    // Writes title, description, status, bookmark, sort order and the record's own `updatedAt`.
    bool updateTaskRow(const TaskItem& task);
    bool deleteTaskRow(const QUuid& id);
    TaskCounts taskCounts() override;

    // Every list with its tasks as last loaded, newest first. Screens may assign it directly
    // (without the change signal) with the result of fetchTaskLists().
    const QList<TaskList>& taskLists() const { return m_taskLists; }
    void setTaskLists(const QList<TaskList>& lists) { m_taskLists = lists; }
    std::optional<QUuid> activeListId() const { return m_activeListId; }

    // The manager's operations.
    void loadTaskLists();
    QList<TaskList> reloadTaskLists();
    // With no active id, the newest list; else the loaded list with that id.
    std::optional<TaskList> activeList() const;
    void setActiveList(const QUuid& id);
    bool addTaskList(const TaskList& list);
    QCoro::Task<bool> addTaskListAsync(TaskList list);
    bool updateTaskList(const TaskList& list);
    QCoro::Task<bool> updateTaskListAsync(TaskList list);
    // Deletes the list with its tasks. When it was the active list, the newest remaining list
    // becomes active.
    bool deleteTaskList(const QUuid& id);
    QCoro::Task<bool> deleteTaskListAsync(QUuid id);
    QList<TaskItem> activeListTasks();
    QCoro::Task<QList<TaskItem>> activeListTasksAsync();
    // A task with sort order 0 goes to the top of its list (the others move down by one).
    bool addTask(const TaskItem& task);
    // `andThen` runs on the database worker right after the task was stored, in the same job, so
    // that no later operation comes between the two (the board rewrites the task's tag links).
    QCoro::Task<bool> addTaskAsync(TaskItem task, std::function<void()> andThen = {});
    bool updateTask(const TaskItem& task);
    QCoro::Task<bool> updateTaskAsync(TaskItem task, std::function<void()> andThen = {});
    bool deleteTask(const QUuid& id);
    QCoro::Task<bool> deleteTaskAsync(QUuid id);
    // Moves tasks of the active list (offsets into its tasks) and renumbers it 0, 1, 2, ...
    void moveTasks(const QList<int>& fromOffsets, int toOffset);
    // Answers whether there was an active list to renumber.
    QCoro::Task<bool> moveTasksAsync(QList<int> fromOffsets, int toOffset);
    bool toggleBookmark(const QUuid& taskId);
    QCoro::Task<bool> toggleBookmarkAsync(QUuid taskId);
    TaskCounts getTaskCounts() { return taskCounts(); }
    // Every task's id, for the tags' first link-up.
    static QList<QUuid> taskIds(DatabaseManager& database);
    // Closes gaps and ties in the active list's sort orders, keeping its order.
    void normalizeSortOrders();

    // The backup: list name, title and description of every task, as pretty-printed JSON.
    std::optional<QByteArray> exportSimpleTasks();
    // Replaces every list and task with the backup's in one transaction; false (and nothing
    // changed) when the bytes are not a tasks backup or the database work fails.
    bool importSimpleTasks(const QByteArray& data);

    qint64 reloadTaskListsCount() override;
    qint64 taskListsCount() override { return fetchTaskLists().size(); }

signals:
    // Sent after every completed change of the store.
    void changed();

private:
    QDateTime now() const { return m_clock(); }
    void storeActiveListId(const std::optional<QUuid>& id);
    void refreshStatistics();
    // The database parts of the operations, safe on any thread.
    bool insertTaskAtPosition(const TaskItem& task);
    void renumber(const QUuid& listId);
    void moveTaskRows(const QUuid& listId, const QList<int>& fromOffsets, int toOffset);
    bool toggleBookmarkRow(const QUuid& listId, const QUuid& taskId);
    // Queues `job` on the database worker and keeps its future until it has run, for the
    // destructor to wait for.
    template<typename Job>
    auto queue(Job job);
    // The main-thread end of a change written on the worker: `changed()` when it was written.
    QCoro::Task<bool> finishChange(QFuture<bool> written);
    // The same for a change that reloads the lists: they are taken over before `changed()`; after
    // a deleted list the active list is looked after.
    QCoro::Task<bool> finishListChange(QFuture<std::optional<QList<TaskList>>> reloaded, std::optional<QUuid> deletedList);
    void afterListDeleted(const QUuid& id);

    DatabaseManager& m_database;
    DatabaseWorker& m_worker;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    ActivityManager& m_activity;
    Clock m_clock;
    QList<TaskList> m_taskLists;
    std::optional<QUuid> m_activeListId;
    // Jobs handed to the worker that may not have run yet.
    QList<QFuture<void>> m_queued;
};
