/*
 * Reads and writes task lists and tasks in the shared database, and keeps the manager's cached
 * lists and active list id in step with them. Row operations each take the connection lock and run
 * one statement or one read; the manager's operations combine them, reload `m_taskLists`, emit
 * `changed()` and refresh the statistics. Each Async form wraps the same database part in a job
 * sent through queue() to the worker, and finishChange or finishListChange applies the result
 * afterwards. Import validates the whole backup first, then replaces every row in one transaction
 * and makes the newest list active.
 */
#include "tasks/TasksManager.h"

#include "activity/ActivityManager.h"
#include "platform/NotificationCenter.h"
#include "platform/OrderedMove.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/SqlStatement.h"
#include "tasks/SimpleTaskExport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QtDebug>


#include <algorithm>
#include <utility>

namespace {

// Ties (lists made within the same second) go to the later insert, which is the newer list.
const char* const kSelectTaskLists =
    "SELECT id, name, created_at, updated_at, original_prompt, project_plan FROM task_lists "
    "ORDER BY created_at DESC, rowid DESC;";

// Ties of sort order keep the order of insertion. Both selects name their columns, which
// fetchTaskLists() and fetchTasks() read by position.
const char* const kSelectTasks =
    "SELECT id, list_id, title, description, status, is_bookmarked, sort_order, created_at, updated_at FROM tasks\n"
    "WHERE list_id = ? ORDER BY sort_order ASC, rowid ASC;";

// The nine placeholders follow the column order, and insertTaskRow binds them in that order.
const char* const kInsertTask =
    "INSERT INTO tasks (id, list_id, title, description, status, is_bookmarked, sort_order, created_at, updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";

// Neither list_id nor created_at is written, so a task cannot change list through updateTaskRow;
// the id comes last, at position 7.
const char* const kUpdateTask =
    "UPDATE tasks\n"
    "SET title = ?, description = ?, status = ?, is_bookmarked = ?, sort_order = ?, updated_at = ?\n"
    "WHERE id = ?;";

// Converts to local time before formatting, so a UTC time is stored as local wall-clock time,
// which dateFromText reads back with Qt::LocalTime.
QString dateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QString::fromLatin1(TasksManager::dateFormat));
}

// The digits of text[from, from + count) as a number; -1 when one of them is not a digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    // Callers check the text's length first, so every index is in range; with at most four digits
    // the value stays at most 9999. For example "2024" gives 2024 and "20a4" gives -1.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Fetchers pass their read time as `fallback`, so an unreadable date shows up as the moment the
// rows were read.
QDateTime dateFromText(const QString& text, const QDateTime& fallback)
{
    // The texts this store writes ("2024-03-01 14:05:09") are read directly, which is much faster
    // than the format parser on lists of thousands of tasks; anything else goes through it.
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' && text.at(13) == u':'
        && text.at(16) == u':') {
        // For "2024-03-01 14:05:09" these give 2024, 3, 1, 14, 5 and 9.
        const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
        const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        // A year of -1 is still a valid QDate year, so the non-negative checks are needed besides
        // isValid() to reject a field holding a non-digit.
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0 && date.isValid() && time.isValid()) {
            const QDateTime read(date, time, Qt::LocalTime);
            // When the combined local date-time is not valid, the text still gets a second chance
            // with the format parser below.
            if (read.isValid())
                return read;
        }
    }
    // The same format dateText writes; any text it cannot parse yields the fallback.
    const QDateTime date = QDateTime::fromString(text, QString::fromLatin1(TasksManager::dateFormat));
    return date.isValid() ? date : fallback;
}

// Binds the id in the same upper-case text form every write stores, so the WHERE clause matches
// rows written by this store.
bool executeWithId(DatabaseManager& database, const char* sql, const QUuid& id)
{
    auto lock = database.lock();
    // Declared after the lock, the statement is destroyed while the lock is still held.
    SqlStatement statement(database.db(), sql);
    statement.bindText(1, UuidText::upper(id));
    return statement.exec();
}

} // namespace

// Lists are loaded (a Default list created when there are none) before the manager registers as
// the figures source, so the activity manager never queries an unloaded store.
TasksManager::TasksManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults,
                           NotificationCenter& notifications, ActivityManager& activity, Clock clock, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_worker(worker)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_activity(activity)
    , m_clock(std::move(clock))
{
    loadTaskLists();
    m_activity.setTaskFiguresSource(this);
}

TasksManager::~TasksManager()
{
    // A job still queued uses this store: it runs (and its write is kept) before the store goes.
    for (QFuture<void>& job : m_queued) {
        // waitForFinished() rethrows an exception stored in the future; catching it lets the
        // remaining jobs still be waited for.
        try {
            job.waitForFinished();
        } catch (...) {
            // A job the worker refused, or one that failed: nothing is left to wait for.
        }
    }
    // Clears the source only while it still points here, so another source registered since is
    // left alone.
    if (m_activity.taskFiguresSource() == this)
        m_activity.setTaskFiguresSource(nullptr);
}

template<typename Job>
auto TasksManager::queue(Job job)
{
    // Finished futures are dropped first, so the list holds only jobs that may still be pending.
    m_queued.removeIf([](const QFuture<void>& queued) { return queued.isFinished(); });
    auto future = m_worker.run(std::move(job));
    // A void copy of the same future is kept for the destructor; the typed future goes back to the
    // caller.
    m_queued.append(QFuture<void>(future));
    return future;
}

// Row operations ------------------------------------------------------------------------------

QList<QUuid> TasksManager::taskIds(DatabaseManager& database)
{
    // Static and given the database, so it needs no manager; NULL and unparseable ids are skipped.
    auto lock = database.lock();
    QList<QUuid> ids;
    SqlStatement tasks(database.db(), "SELECT id FROM tasks");
    while (tasks.next()) {
        if (tasks.isNull(0))
            continue;
        if (const auto taskId = UuidText::parse(tasks.text(0)))
            ids.append(*taskId);
    }
    return ids;
}

QList<TaskItem> TasksManager::fetchTasks(const QUuid& listId)
{
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(), kSelectTasks);
    select.bindText(1, UuidText::upper(listId));
    // Taken once, so every unreadable date in this read gets the same fallback time.
    const QDateTime readTime = now();
    QList<TaskItem> tasks;
    while (select.next()) {
        const auto id = UuidText::parse(select.text(0));
        const auto status = TaskStatuses::fromRawValue(select.text(4));
        // A row whose id does not parse or whose status text is not one of the three raw values is
        // left out.
        if (!id || !status)
            continue;
        TaskItem task;
        task.id = *id;
        task.title = select.text(2);
        task.description = select.text(3);
        task.status = *status;
        task.isBookmarked = select.int64(5) != 0;
        task.sortOrder = static_cast<qint32>(select.int64(6));
        task.createdAt = dateFromText(select.text(7), readTime);
        task.updatedAt = dateFromText(select.text(8), readTime);
        // Set from the argument rather than read from column 1, which the WHERE clause already
        // fixed.
        task.listId = listId;
        tasks.append(task);
    }
    return tasks;
}

QList<TaskList> TasksManager::fetchTaskLists()
{
    auto lock = m_database.lock();
    QList<TaskList> lists;
    {
        SqlStatement select(m_database.db(), kSelectTaskLists);
        const QDateTime readTime = now();
        while (select.next()) {
            const auto id = UuidText::parse(select.text(0));
            if (!id)
                continue;
            TaskList list;
            list.id = *id;
            list.name = select.text(1);
            list.createdAt = dateFromText(select.text(2), readTime);
            list.updatedAt = dateFromText(select.text(3), readTime);
            list.originalPrompt = select.optionalText(4);
            list.projectPlan = select.optionalText(5);
            lists.append(list);
        }
    }
    for (TaskList& list : lists)
        list.tasks = fetchTasks(list.id);
    return lists;
}

QCoro::Task<QList<TaskList>> TasksManager::fetchTaskListsAsync()
{
    // Runs on the worker behind every earlier queued job; it does not touch `m_taskLists`.
    return DatabaseWorker::awaited(queue([this] { return fetchTaskLists(); }));
}

bool TasksManager::insertTaskList(const TaskList& list)
{
    auto lock = m_database.lock();
    SqlStatement insert(m_database.db(),
                        "INSERT INTO task_lists (id, name, created_at, updated_at, original_prompt, project_plan) "
                        "VALUES (?, ?, ?, ?, ?, ?);");
    // Only the list's own row is written; `list.tasks` is not stored here.
    insert.bindText(1, UuidText::upper(list.id));
    insert.bindText(2, list.name);
    insert.bindText(3, dateText(list.createdAt));
    insert.bindText(4, dateText(list.updatedAt));
    insert.bindOptionalText(5, list.originalPrompt);
    insert.bindOptionalText(6, list.projectPlan);
    return insert.exec();
}

bool TasksManager::updateTaskListRow(const TaskList& list)
{
    auto lock = m_database.lock();
    // created_at is left as it was; only the name, the optional texts and updated_at change.
    SqlStatement update(m_database.db(),
                        "UPDATE task_lists SET name = ?, updated_at = ?, original_prompt = ?, project_plan = ? WHERE id = ?;");
    update.bindText(1, list.name);
    update.bindText(2, dateText(list.updatedAt));
    update.bindOptionalText(3, list.originalPrompt);
    update.bindOptionalText(4, list.projectPlan);
    update.bindText(5, UuidText::upper(list.id));
    return update.exec();
}

bool TasksManager::deleteTaskListRow(const QUuid& id)
{
    return executeWithId(m_database, "DELETE FROM task_lists WHERE id = ?;", id);
}

bool TasksManager::insertTaskRow(const TaskItem& task)
{
    auto lock = m_database.lock();
    // Writes the row as given; pushing other tasks down is insertTaskAtPosition's part.
    SqlStatement insert(m_database.db(), kInsertTask);
    insert.bindText(1, UuidText::upper(task.id));
    insert.bindText(2, UuidText::upper(task.listId));
    insert.bindText(3, task.title);
    insert.bindText(4, task.description);
    insert.bindText(5, TaskStatuses::rawValue(task.status));
    insert.bindInt64(6, task.isBookmarked ? 1 : 0);
    insert.bindInt64(7, task.sortOrder);
    insert.bindText(8, dateText(task.createdAt));
    insert.bindText(9, dateText(task.updatedAt));
    return insert.exec();
}

bool TasksManager::updateTaskRow(const TaskItem& task)
{
    auto lock = m_database.lock();
    SqlStatement update(m_database.db(), kUpdateTask);
    update.bindText(1, task.title);
    update.bindText(2, task.description);
    update.bindText(3, TaskStatuses::rawValue(task.status));
    update.bindInt64(4, task.isBookmarked ? 1 : 0);
    update.bindInt64(5, task.sortOrder);
    update.bindText(6, dateText(task.updatedAt));
    update.bindText(7, UuidText::upper(task.id));
    return update.exec();
}

bool TasksManager::deleteTaskRow(const QUuid& id)
{
    return executeWithId(m_database, "DELETE FROM tasks WHERE id = ?;", id);
}

TaskCounts TasksManager::taskCounts()
{
    TaskCounts counts;
    // Counts come from the stored rows, not the cache, so they stay right when `m_taskLists` is
    // stale. Lists of 3 and 2 tasks with one done give all 5 and done 1.
    for (const TaskList& list : fetchTaskLists()) {
        counts.all += list.tasks.size();
        counts.done += std::count_if(list.tasks.cbegin(), list.tasks.cend(),
                                     [](const TaskItem& task) { return task.status == TaskStatus::done; });
    }
    return counts;
}

qint64 TasksManager::reloadTaskListsCount()
{
    // Also replaces the cache as a side effect.
    return reloadTaskLists().size();
}

// The manager's operations ----------------------------------------------------------------------

void TasksManager::storeActiveListId(const std::optional<QUuid>& id)
{
    m_activeListId = id;
    const QString key = QString::fromLatin1(UserDefaultsKeys::activeTaskListId);
    // Removing the key on nullopt lets the next loadTaskLists fall back to the newest list.
    if (id)
        m_defaults.setString(key, UuidText::upper(*id));
    else
        m_defaults.remove(key);
}

void TasksManager::refreshStatistics()
{
    const TaskCounts counts = taskCounts();
    m_activity.updateTasksStats(counts.all, counts.done, true);
}

void TasksManager::loadTaskLists()
{
    m_taskLists = fetchTaskLists();
    // A stored id counts only while it names a list; otherwise the newest list is active.
    std::optional<QUuid> active;
    // A stored id naming a deleted list is ignored, and the newest list is then stored as active
    // instead.
    if (const auto stored = m_defaults.stringValue(QString::fromLatin1(UserDefaultsKeys::activeTaskListId))) {
        const auto id = UuidText::parse(*stored);
        if (id && std::any_of(m_taskLists.cbegin(), m_taskLists.cend(), [&](const TaskList& list) { return list.id == *id; }))
            active = id;
    }
    if (!active && !m_taskLists.isEmpty())
        active = m_taskLists.first().id;
    storeActiveListId(active);

    // With no lists the key was just removed; a Default list is created, made active, and the
    // cache reloaded so it holds that list.
    if (m_taskLists.isEmpty()) {
        const QDateTime time = now();
        const TaskList list{UuidText::make(), QStringLiteral("Default"), {}, time, time, std::nullopt, std::nullopt};
        insertTaskList(list);
        storeActiveListId(list.id);
        m_taskLists = fetchTaskLists();
    }
}

QList<TaskList> TasksManager::reloadTaskLists()
{
    m_taskLists = fetchTaskLists();
    return m_taskLists;
}

std::optional<TaskList> TasksManager::activeList() const
{
    // Without an id the newest cached list answers; an id not found in the cache answers nullopt
    // rather than falling back.
    if (!m_activeListId) {
        if (m_taskLists.isEmpty())
            return std::nullopt;
        return m_taskLists.first();
    }
    for (const TaskList& list : m_taskLists) {
        if (list.id == *m_activeListId)
            return list;
    }
    return std::nullopt;
}

void TasksManager::setActiveList(const QUuid& id)
{
    // The id is not checked against the loaded lists.
    storeActiveListId(id);
    emit changed();
    m_notifications.post(QString::fromLatin1(NotificationNames::activeTaskListChanged));
}

bool TasksManager::addTaskList(const TaskList& list)
{
    if (!insertTaskList(list))
        return false;
    // Reloaded from the database, so the new list lands in its created_at order, not simply at the
    // front.
    m_taskLists = fetchTaskLists();
    emit changed();
    return true;
}

QCoro::Task<bool> TasksManager::addTaskListAsync(TaskList list)
{
    // The reload runs in the same job as the insert; finishListChange takes the lists over
    // afterwards.
    return finishListChange(queue([this, list]() -> std::optional<QList<TaskList>> {
        if (!insertTaskList(list))
            return std::nullopt;
        return fetchTaskLists();
    }), std::nullopt);
}

bool TasksManager::updateTaskList(const TaskList& list)
{
    if (!updateTaskListRow(list))
        return false;
    m_taskLists = fetchTaskLists();
    emit changed();
    return true;
}

QCoro::Task<bool> TasksManager::updateTaskListAsync(TaskList list)
{
    return finishListChange(queue([this, list]() -> std::optional<QList<TaskList>> {
        if (!updateTaskListRow(list))
            return std::nullopt;
        return fetchTaskLists();
    }), std::nullopt);
}

bool TasksManager::deleteTaskList(const QUuid& id)
{
    if (!deleteTaskListRow(id))
        return false;
    // The cache is reloaded before afterListDeleted, which picks the first of the remaining lists.
    m_taskLists = fetchTaskLists();
    emit changed();
    afterListDeleted(id);
    return true;
}

QCoro::Task<bool> TasksManager::deleteTaskListAsync(QUuid id)
{
    return finishListChange(queue([this, id]() -> std::optional<QList<TaskList>> {
        if (!deleteTaskListRow(id))
            return std::nullopt;
        return fetchTaskLists();
    }), id);
}

void TasksManager::afterListDeleted(const QUuid& id)
{
    // With no active id the comparison is unequal, so nothing changes.
    if (m_activeListId != id)
        return;
    // The deleted list was the active one: the newest remaining list takes its place.
    if (m_taskLists.isEmpty()) {
        storeActiveListId(std::nullopt);
        emit changed();
        m_notifications.post(QString::fromLatin1(NotificationNames::activeTaskListChanged));
    } else {
        setActiveList(m_taskLists.first().id);
    }
}

QList<TaskItem> TasksManager::activeListTasks()
{
    const auto list = activeList();
    return list ? fetchTasks(list->id) : QList<TaskItem>{};
}

QCoro::Task<QList<TaskItem>> TasksManager::activeListTasksAsync()
{
    const auto list = activeList();
    // A ready future lets callers await both cases the same way.
    if (!list)
        return DatabaseWorker::awaited(QtFuture::makeReadyFuture(QList<TaskItem>{}));
    // The list is chosen at call time, not when the job runs.
    const QUuid id = list->id;
    return DatabaseWorker::awaited(queue([this, id] { return fetchTasks(id); }));
}

bool TasksManager::insertTaskAtPosition(const TaskItem& task)
{
    return m_database.transaction([&] {
        // Sort order 0 pushes every existing task down by one first: orders 0, 1, 2 become 1, 2, 3
        // and the new task takes 0. Any other order is inserted as given and may tie with an
        // existing task.
        if (task.sortOrder == 0) {
            for (TaskItem other : fetchTasks(task.listId)) {
                other.sortOrder += 1;
                // A failed row write ends the lambda with false, which becomes transaction()'s
                // result.
                if (!updateTaskRow(other))
                    return false;
            }
        }
        return insertTaskRow(task);
    });
}

bool TasksManager::addTask(const TaskItem& task)
{
    if (!insertTaskAtPosition(task))
        return false;
    emit changed();
    refreshStatistics();
    return true;
}

QCoro::Task<bool> TasksManager::addTaskAsync(TaskItem task, std::function<void()> andThen)
{
    return finishChange(queue([this, task, andThen = std::move(andThen)] {
        if (!insertTaskAtPosition(task))
            return false;
        // Runs in the same worker job right after the insert and before the statistics refresh.
        if (andThen)
            andThen();
        refreshStatistics();
        return true;
    }));
}

bool TasksManager::updateTask(const TaskItem& task)
{
    if (!updateTaskRow(task))
        return false;
    emit changed();
    refreshStatistics();
    return true;
}

QCoro::Task<bool> TasksManager::updateTaskAsync(TaskItem task, std::function<void()> andThen)
{
    return finishChange(queue([this, task, andThen = std::move(andThen)] {
        if (!updateTaskRow(task))
            return false;
        if (andThen)
            andThen();
        refreshStatistics();
        return true;
    }));
}

bool TasksManager::deleteTask(const QUuid& id)
{
    if (!deleteTaskRow(id))
        return false;
    // Renumbers the active list, whatever list the deleted task belonged to; deleting order 1 of
    // 0, 1, 2 leaves 0, 2, which becomes 0, 1.
    normalizeSortOrders();
    emit changed();
    refreshStatistics();
    return true;
}

QCoro::Task<bool> TasksManager::deleteTaskAsync(QUuid id)
{
    const auto list = activeList();
    // Taken at call time, so the job renumbers that list even if another becomes active before it
    // runs.
    const std::optional<QUuid> listId = list ? std::optional<QUuid>(list->id) : std::nullopt;
    return finishChange(queue([this, id, listId] {
        if (!deleteTaskRow(id))
            return false;
        if (listId)
            renumber(*listId);
        refreshStatistics();
        return true;
    }));
}

void TasksManager::moveTaskRows(const QUuid& listId, const QList<int>& fromOffsets, int toOffset)
{
    const QList<TaskItem> moved = movedElements(fetchTasks(listId), fromOffsets, toOffset);
    // Each position in the moved order becomes that task's sort order; the transaction's result is
    // not checked.
    m_database.transaction([&] {
        for (qsizetype position = 0; position < moved.size(); ++position) {
            TaskItem task = moved.at(position);
            task.sortOrder = position;
            if (!updateTaskRow(task))
                return false;
        }
        return true;
    });
    // After a complete write every order is already in place and renumber writes nothing.
    renumber(listId);
}

void TasksManager::moveTasks(const QList<int>& fromOffsets, int toOffset)
{
    const auto list = activeList();
    if (!list)
        return;
    moveTaskRows(list->id, fromOffsets, toOffset);
    emit changed();
}

QCoro::Task<bool> TasksManager::moveTasksAsync(QList<int> fromOffsets, int toOffset)
{
    const auto list = activeList();
    // Without an active list the ready false still goes through finishChange, so no signal is
    // sent.
    if (!list)
        return finishChange(QtFuture::makeReadyFuture(false));
    const QUuid listId = list->id;
    return finishChange(queue([this, listId, fromOffsets, toOffset] {
        moveTaskRows(listId, fromOffsets, toOffset);
        return true;
    }));
}

void TasksManager::normalizeSortOrders()
{
    if (const auto list = activeList())
        renumber(list->id);
}

void TasksManager::renumber(const QUuid& listId)
{
    QList<TaskItem> tasks = fetchTasks(listId);
    // fetchTasks already orders by sort order and rowid; the stable sort keeps that order among
    // ties.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TaskItem& a, const TaskItem& b) { return a.sortOrder < b.sortOrder; });
    m_database.transaction([&] {
        for (qsizetype position = 0; position < tasks.size(); ++position) {
            TaskItem& task = tasks[position];
            // Only rows whose order differs are written: 0, 0, 3 becomes 0, 1, 2 with the first
            // row untouched.
            if (task.sortOrder == position)
                continue;
            task.sortOrder = position;
            if (!updateTaskRow(task))
                return false;
        }
        return true;
    });
}

QCoro::Task<bool> TasksManager::finishChange(QFuture<bool> written)
{
    // Taken before the wait, so a manager destroyed meanwhile is detected afterwards.
    const QPointer<TasksManager> self(this);
    const bool done = co_await written;
    // The job's result is answered either way; the signal is sent only for a completed write while
    // the manager exists.
    if (done && self)
        emit changed();
    co_return done;
}

QCoro::Task<bool> TasksManager::finishListChange(QFuture<std::optional<QList<TaskList>>> reloaded, std::optional<QUuid> deletedList)
{
    const QPointer<TasksManager> self(this);
    std::optional<QList<TaskList>> lists = co_await reloaded;
    // nullopt means the write failed; the cache is left as it was.
    if (!lists)
        co_return false;
    if (!self)
        co_return true;
    // The lists are taken over before changed(), and afterListDeleted then works on the reloaded
    // lists.
    m_taskLists = std::move(*lists);
    emit changed();
    if (deletedList)
        afterListDeleted(*deletedList);
    co_return true;
}

bool TasksManager::toggleBookmarkRow(const QUuid& listId, const QUuid& taskId)
{
    // Searches only the given list, so a task of another list answers false without any write.
    for (TaskItem task : fetchTasks(listId)) {
        if (task.id != taskId)
            continue;
        task.isBookmarked = !task.isBookmarked;
        // The toggle also stamps the task's updatedAt with the current clock time.
        task.updatedAt = now();
        return updateTaskRow(task);
    }
    return false;
}

bool TasksManager::toggleBookmark(const QUuid& taskId)
{
    const auto list = activeList();
    if (!list || !toggleBookmarkRow(list->id, taskId))
        return false;
    emit changed();
    return true;
}

QCoro::Task<bool> TasksManager::toggleBookmarkAsync(QUuid taskId)
{
    const auto list = activeList();
    if (!list)
        return finishChange(QtFuture::makeReadyFuture(false));
    const QUuid listId = list->id;
    return finishChange(queue([this, listId, taskId] { return toggleBookmarkRow(listId, taskId); }));
}

// Backup ------------------------------------------------------------------------------------------

std::optional<QByteArray> TasksManager::exportSimpleTasks()
{
    QJsonArray entries;
    // Read from the database: lists newest first, each list's tasks in sort order.
    for (const TaskList& list : fetchTaskLists()) {
        for (const TaskItem& task : list.tasks)
            entries.append(SimpleTaskExport{list.name, task.title, task.description}.toJson());
    }
    QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Indented);
    // An empty store still encodes as an empty JSON array, so this branch only catches a writer
    // that produced nothing.
    if (json.isEmpty()) {
        qWarning().noquote() << "Error encoding simple tasks: the JSON writer produced nothing";
        return std::nullopt;
    }
    return json;
}

bool TasksManager::importSimpleTasks(const QByteArray& data)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    QString error;
    if (parseError.error != QJsonParseError::NoError)
        error = parseError.errorString();
    else if (!document.isArray())
        error = QStringLiteral("the backup is not a JSON array");

    // Entries grouped by list name, the groups in the order of their first entry.
    QStringList listNames;
    QHash<QString, QList<SimpleTaskImport>> groups;
    // Every entry is checked before anything is deleted, so one bad entry rejects the whole backup
    // and leaves the database untouched.
    if (error.isEmpty()) {
        const QJsonArray array = document.array();
        for (qsizetype index = 0; index < array.size() && error.isEmpty(); ++index) {
            const QJsonValue value = array.at(index);
            QString entryError = QStringLiteral("not an object");
            // fromJson fills `entryError`; a value that is not an object keeps "not an object".
            const auto entry = value.isObject() ? SimpleTaskImport::fromJson(value.toObject(), &entryError) : std::nullopt;
            if (!entry) {
                // The index is zero-based, as in "entry 3: not an object" for the fourth entry.
                error = QStringLiteral("entry %1: %2").arg(index).arg(entryError);
                break;
            }
            // Grouping is by exact name: entries for A, B, A give lists A and B, with A holding
            // two tasks.
            if (!groups.contains(entry->listName))
                listNames.append(entry->listName);
            groups[entry->listName].append(*entry);
        }
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << "Error decoding simple tasks:" << error;
        return false;
    }

    const QDateTime time = now();
    const bool committed = m_database.transaction([&] {
        // Tasks are deleted before the lists they belong to.
        if (!m_database.execute(QStringLiteral("DELETE FROM tasks;")) || !m_database.execute(QStringLiteral("DELETE FROM task_lists;")))
            return false;
        // The backup lists the newest list first; creating the lists from the last to the first
        // keeps that order, and each list's tasks keep the order of the file.
        for (auto name = listNames.crbegin(); name != listNames.crend(); ++name) {
            // Every list gets the same created_at, so their order on reading comes from the rowid
            // tie-break: for names Work, Home, Home is inserted first and Work, with the larger
            // rowid, reads first again.
            const TaskList list{UuidText::make(), *name, {}, time, time, std::nullopt, std::nullopt};
            // A list that fails to insert is skipped with its tasks; the transaction still
            // commits.
            if (!insertTaskList(list))
                continue;
            qint64 position = 0;
            for (const SimpleTaskImport& entry : std::as_const(groups[*name])) {
                // Every imported task starts as To Do, without bookmark, stamped with the import
                // time.
                const TaskItem task{UuidText::make(), entry.title, entry.description, TaskStatus::todo, false, time, time,
                                    list.id, position, false};
                // Position advances only on a stored task, so the orders run 0, 1, 2 without gaps.
                if (insertTaskRow(task))
                    ++position;
            }
        }
        return true;
    });
    if (!committed)
        return false;

    m_taskLists = fetchTaskLists();
    // An empty backup leaves no lists and no active id; no Default list is created here.
    if (m_taskLists.isEmpty())
        storeActiveListId(std::nullopt);
    else
        storeActiveListId(m_taskLists.first().id);
    refreshStatistics();
    emit changed();
    return true;
}

#include "moc_TasksManager.cpp"
