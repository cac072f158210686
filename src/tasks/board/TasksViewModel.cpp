#include "tasks/board/TasksViewModel.h"

#include "library/TagsManager.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/OrderedMove.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "processing/TasksAPI.h"
#include "tasks/TaskStatus.h"
#include "tasks/board/TaskBoardLog.h"
#include "tasks/TasksManager.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString kGeneral = QStringLiteral("General");

TaskList emptyList(const QString& name, const std::optional<QString>& prompt, const std::optional<QString>& projectPlan)
{
    const QDateTime now = QDateTime::currentDateTime();
    return TaskList{UuidText::make(), name, {}, now, now, prompt, projectPlan};
}

// A plain function: g++ 12 rejects the logging macros inside coroutines.
void logNotSaved()
{
    qCWarning(lcTaskBoard) << "A task could not be saved: there is no list to file it in";
}

QList<TaskItem> sortedBySortOrder(QList<TaskItem> tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskItem& a, const TaskItem& b) { return a.sortOrder < b.sortOrder; });
    return tasks;
}

} // namespace

TasksViewModel::TasksViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    connect(&m_services.tasks, &TasksManager::changed, this, &TasksViewModel::scheduleReload);
    connect(&m_services.tags, &TagsManager::tagsChanged, this, [this] {
        // A renamed or deleted tag changes what the rows show and what the filter finds: the
        // tasks' tags are read again with the next reload.
        emit tagsChanged();
        emit tasksChanged();
        reload();
    });
    m_services.notifications.addObserver(QString::fromLatin1(NotificationNames::taskTitleGenerated), this,
                                         [this](const Notification& notification) {
                                             const QVariant id = notification.userInfo.value(QLatin1String(NotificationUserInfoKeys::taskId));
                                             if (const auto taskId = UuidText::parse(id.toString()))
                                                 m_titledTasks.insert(*taskId);
                                         });
    loadTaskLists();
}

// State ---------------------------------------------------------------------------------------

void TasksViewModel::setActiveTaskList(const std::optional<TaskList>& list)
{
    // The list's tasks as last loaded are shown at once; the reload after the store's change of
    // its active list brings them fresh.
    ++m_loadGeneration;
    m_activeTaskList = list;
    emit listsChanged();
    m_tasks = list ? list->tasks : QList<TaskItem>();
    rebuildIndex();
    emit tasksChanged();
}

void TasksViewModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit filtersChanged();
}

void TasksViewModel::selectStatusTab(int tab)
{
    m_selectedStatusTab = tab;
    emit filtersChanged();
    setShowBookmarked(false);
}

void TasksViewModel::setShowBookmarked(bool show)
{
    m_showBookmarked = show;
    emit filtersChanged();
    // The filter works on the tasks in memory; the reload reads them afresh on the worker (a read
    // here would show the stored state over changes still being written).
    reload();
}

void TasksViewModel::setSelectedTag(const QString& tag)
{
    if (m_selectedTag == tag)
        return;
    m_selectedTag = tag;
    emit filtersChanged();
}

void TasksViewModel::setShowNewTaskListDialog(bool show)
{
    m_showNewTaskListDialog = show;
    emit dialogsChanged();
}

void TasksViewModel::setShowTaskListSelectorDialog(bool show)
{
    m_showTaskListSelectorDialog = show;
    emit dialogsChanged();
}

void TasksViewModel::setShowEditTaskListDialog(bool show)
{
    m_showEditTaskListDialog = show;
    emit dialogsChanged();
}

void TasksViewModel::setShowAISpecificationsDialog(bool show)
{
    m_showAISpecificationsDialog = show;
    emit dialogsChanged();
}

void TasksViewModel::setShowingTagManager(bool show)
{
    m_showingTagManager = show;
    emit dialogsChanged();
}

void TasksViewModel::setListToRename(const std::optional<TaskList>& list)
{
    m_listToRename = list;
    emit dialogsChanged();
}

void TasksViewModel::setNewListName(const QString& name)
{
    m_newListName = name;
    emit dialogsChanged();
}

void TasksViewModel::requestEditActiveList()
{
    if (m_activeTaskList) {
        m_listToRename = m_activeTaskList;
        m_newListName = m_activeTaskList->name;
    }
    setShowEditTaskListDialog(true);
}

// What the board shows ---------------------------------------------------------------------------

QList<TaskItem> TasksViewModel::filteredTasks() const
{
    QList<TaskItem> shown;
    shown.reserve(m_tasks.size());
    for (const TaskItem& task : m_tasks) {
        if (m_selectedStatusTab == todoTab && task.status != TaskStatus::todo)
            continue;
        if (m_selectedStatusTab == completeTab && task.status != TaskStatus::done)
            continue;
        if (!m_searchText.isEmpty() && !task.title.contains(m_searchText, Qt::CaseInsensitive)
            && !task.description.contains(m_searchText, Qt::CaseInsensitive))
            continue;
        if (m_showBookmarked && !task.isBookmarked)
            continue;
        shown.append(task);
    }
    return sortedBySortOrder(std::move(shown));
}

QList<TaskItem> TasksViewModel::displayedTasks() const
{
    QList<TaskItem> shown = filteredTasks();
    if (m_selectedTag == QLatin1String(allTags) || m_selectedTag == QLatin1String("bookmarked"))
        return shown;
    shown.removeIf([this](const TaskItem& task) { return !hasTag(task.id, m_selectedTag); });
    return shown;
}

bool TasksViewModel::hasTag(const QUuid& taskId, const QString& name) const
{
    const auto found = m_taskTags.constFind(taskId);
    if (found == m_taskTags.constEnd())
        return false;
    return std::any_of(found->cbegin(), found->cend(), [&](const Tag& tag) { return tag.name == name; });
}

int TasksViewModel::totalTaskCount() const
{
    if (!m_showBookmarked)
        return static_cast<int>(m_tasks.size());
    return static_cast<int>(std::count_if(m_tasks.cbegin(), m_tasks.cend(), [](const TaskItem& task) { return task.isBookmarked; }));
}

int TasksViewModel::taskCount(const QString& tagName) const
{
    return static_cast<int>(std::count_if(m_tasks.cbegin(), m_tasks.cend(), [&](const TaskItem& task) {
        return (!m_showBookmarked || task.isBookmarked) && hasTag(task.id, tagName);
    }));
}

std::optional<int> TasksViewModel::fullListIndex(const QUuid& taskId) const
{
    const auto found = m_fullIndex.constFind(taskId);
    if (found == m_fullIndex.constEnd())
        return std::nullopt;
    return *found;
}

Tag TasksViewModel::displayTag(const QUuid& taskId) const
{
    const QList<Tag> own = m_taskTags.value(taskId);
    if (!own.isEmpty())
        return own.first();
    for (const Tag& tag : m_services.tags.tags()) {
        if (tag.name == kGeneral)
            return tag;
    }
    for (const Tag& tag : Tag::defaultTags()) {
        if (tag.name == kGeneral)
            return tag;
    }
    return Tag{QUuid(), kGeneral, QStringLiteral("square.grid.2x2"), QStringLiteral("gray"), {}, {}};
}

QString TasksViewModel::editorTag(const QUuid& taskId) const
{
    const QList<Tag> own = m_taskTags.value(taskId);
    return own.isEmpty() ? kGeneral : own.first().name;
}

QString TasksViewModel::copyAllText(const QList<TaskItem>& tasks)
{
    QStringList blocks;
    for (qsizetype index = 0; index < tasks.size(); ++index) {
        const TaskItem& task = tasks.at(index);
        QString block = QString::number(index + 1) + QStringLiteral(". ") + task.title + QLatin1Char(' ')
            + (task.isBookmarked ? QString(QChar(0x2605)) : QString()) + QStringLiteral(" [") + TaskStatuses::rawValue(task.status)
            + QLatin1Char(']');
        if (!task.description.isEmpty())
            block += QStringLiteral("\n\n    ") + task.description;
        blocks.append(block);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString TasksViewModel::rowCopyText(const TaskItem& task)
{
    return task.title + QStringLiteral(":\n") + task.description;
}

// Loading ------------------------------------------------------------------------------------

void TasksViewModel::reload()
{
    scheduleReload();
}

void TasksViewModel::scheduleReload()
{
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reloadScheduled = false;
            reloadInBackground();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> TasksViewModel::reloadInBackground()
{
    QPointer<TasksViewModel> self(this);
    const quint64 generation = m_loadGeneration;
    DatabaseManager* database = &m_services.tags.database();
    DatabaseWorker& worker = m_services.worker;
    ++m_reloadsRunning;
    QList<TaskList> lists = co_await m_services.tasks.fetchTaskListsAsync();
    QHash<QUuid, QList<Tag>> taskTags;
    if (self)
        taskTags = co_await DatabaseWorker::awaited(worker.run([database] { return TagsManager::tagsOfAllTasks(*database); }));
    if (!self)
        co_return;
    --m_reloadsRunning;
    if (generation != m_loadGeneration || m_pendingWrites > 0)
        co_return;
    applyLists(std::move(lists), std::move(taskTags));
}

void TasksViewModel::loadTaskLists()
{
    ++m_loadGeneration;
    applyLists(m_services.tasks.fetchTaskLists(), m_services.tags.getTagsForAllTasks());
}

// A reload applied here leaves the generation alone: reloads end in the order they started, so
// one that is still running started later and reads newer data.
void TasksViewModel::applyLists(QList<TaskList> lists, QHash<QUuid, QList<Tag>> taskTags)
{
    m_taskLists = std::move(lists);
    m_services.tasks.setTaskLists(m_taskLists);
    m_activeTaskList = m_services.tasks.activeList();
    emit listsChanged();
    // The lists were read with their tasks: the active one's are the board's.
    m_tasks = m_activeTaskList ? m_activeTaskList->tasks : QList<TaskItem>{};
    m_taskTags = std::move(taskTags);
    rebuildIndex();
    emit tasksChanged();
}

void TasksViewModel::loadTasks()
{
    ++m_loadGeneration;
    m_tasks = m_services.tasks.activeListTasks();
    readTaskTags();
    rebuildIndex();
    emit tasksChanged();
}

void TasksViewModel::readTaskTags()
{
    m_taskTags = m_services.tags.getTagsForAllTasks();
}

void TasksViewModel::rebuildIndex()
{
    const QList<TaskItem> ordered = sortedBySortOrder(m_tasks);
    m_fullIndex.clear();
    m_fullIndex.reserve(ordered.size());
    for (qsizetype index = 0; index < ordered.size(); ++index)
        m_fullIndex.insert(ordered.at(index).id, static_cast<int>(index));
}

// Lists ----------------------------------------------------------------------------------------

QCoro::Task<bool> TasksViewModel::createTaskList(QString name)
{
    QPointer<TasksViewModel> self(this);
    const TaskList list = emptyList(name, std::nullopt, std::nullopt);
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.addTaskListAsync(list);
    // A list that was not stored is not made active: the active id would name nothing.
    if (stored)
        store.setActiveList(list.id);
    if (self)
        showStoredLists(stored, "A task list could not be stored");
    co_return stored;
}

QCoro::Task<bool> TasksViewModel::renameTaskList()
{
    if (!m_listToRename)
        co_return false;
    TaskList list = *m_listToRename;
    list.name = m_newListName;
    list.updatedAt = QDateTime::currentDateTime();
    co_return co_await updateTaskList(std::move(list));
}

QCoro::Task<bool> TasksViewModel::deleteTaskList(std::optional<TaskList> list)
{
    if (!list)
        co_return false;
    QPointer<TasksViewModel> self(this);
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.deleteTaskListAsync(list->id);
    if (self)
        showStoredLists(stored, "A task list could not be deleted");
    co_return stored;
}

QCoro::Task<bool> TasksViewModel::updateTaskList(TaskList list)
{
    QPointer<TasksViewModel> self(this);
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.updateTaskListAsync(std::move(list));
    if (self)
        showStoredLists(stored, "A task list could not be saved");
    co_return stored;
}

void TasksViewModel::showStoredLists(bool stored, const char* what)
{
    if (!stored)
        qCWarning(lcTaskBoard) << what;
    // Task writes still pending were queued after the store's reload: their reload comes later.
    if (!stored || m_pendingWrites > 0) {
        scheduleReload();
        return;
    }
    // The store reloaded its lists with their tasks after the change; the tasks' tags are as read.
    // Reloads that started before the change read older lists.
    ++m_loadGeneration;
    applyLists(m_services.tasks.taskLists(), m_taskTags);
}

QCoro::Task<> TasksViewModel::addTaskListWithAI(QString name, QString command)
{
    // The store, the chat client and the profile refresh outlive the page; the request was paid
    // for, so its list is stored even when the board went away while it ran.
    QPointer<TasksViewModel> self(this);
    TasksAPI& api = m_services.api;
    TasksManager& store = m_services.tasks;
    const std::function<void()> refreshProfile = m_services.refreshProfile;
    const TasksAPI::TaskListGeneration generated = co_await api.generateTaskList(name, command);

    const TaskList list = emptyList(generated.listName, command, generated.projectPlan);
    if (!co_await store.addTaskListAsync(list))
        throw TaskListNotStoredError();
    store.setActiveList(list.id);

    // The store reloaded its lists with the new one: the tasks it holds already (normally none).
    const std::optional<TaskList> active = store.activeList();
    const QList<TaskItem> existing = active ? active->tasks : QList<TaskItem>();
    qint64 first = 0;
    if (!existing.isEmpty()) {
        first = std::max_element(existing.cbegin(), existing.cend(), [](const TaskItem& a, const TaskItem& b) {
                    return a.sortOrder < b.sortOrder;
                })->sortOrder + 1;
    }
    for (qsizetype index = 0; index < generated.tasks.size(); ++index) {
        TaskItem task = TasksAPI::makeTaskItem(generated.tasks.at(index), list.id);
        task.sortOrder = first + index;
        co_await store.addTaskAsync(task);
    }
    qCInfo(lcTaskBoard) << "Generated task list with" << generated.tasks.size() << "tasks";
    if (refreshProfile)
        refreshProfile();
    if (self)
        co_await reloadInBackground();
}

// Tasks ----------------------------------------------------------------------------------------

QCoro::Task<bool> TasksViewModel::addTask(TaskItem task)
{
    return fileTask(std::move(task), {});
}

// The new task is shown at once; the pulses that mark it come once it is stored.
QCoro::Task<bool> TasksViewModel::fileTask(TaskItem task, std::function<void()> links)
{
    if (!m_activeTaskList)
        co_return false;
    QPointer<TasksViewModel> self(this);
    task.listId = m_activeTaskList->id;
    showTask(task, true);
    beginWrite();
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.addTaskAsync(task, std::move(links));
    if (!self)
        co_return stored;
    endWrite(stored, "A task could not be stored");
    if (!stored)
        co_return false;

    m_lastAddedTaskId = task.id;
    m_scrollToTop = true;
    emit pulsesChanged();
    // Each add has its own pair of timers; a later add does not cancel an earlier one's.
    m_services.scheduler.callAfter(scrollToTopMs, this, [this] {
        m_scrollToTop = false;
        emit pulsesChanged();
    });
    m_services.scheduler.callAfter(lastAddedMs, this, [this] {
        m_lastAddedTaskId.reset();
        emit pulsesChanged();
    });
    co_return true;
}

QCoro::Task<bool> TasksViewModel::deleteTask(std::optional<TaskItem> task)
{
    if (!task)
        co_return false;
    QPointer<TasksViewModel> self(this);
    // Shown at once without the task, the others numbered 0, 1, 2, ... as the store renumbers them.
    const QUuid id = task->id;
    QList<TaskItem> remaining = sortedBySortOrder(m_tasks);
    remaining.removeIf([&](const TaskItem& item) { return item.id == id; });
    for (qsizetype position = 0; position < remaining.size(); ++position)
        remaining[position].sortOrder = position;
    m_tasks = std::move(remaining);
    rebuildIndex();
    emit tasksChanged();
    beginWrite();
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.deleteTaskAsync(id);
    if (self)
        endWrite(stored, "A task could not be deleted");
    co_return stored;
}

bool TasksViewModel::ensureActiveList()
{
    if (m_activeTaskList)
        return true;
    // With no list at all the store makes its "Default" list; with a remembered list that is
    // gone, the newest one counts.
    m_services.tasks.loadTaskLists();
    const std::optional<TaskList> active = m_services.tasks.activeList();
    if (!active)
        return false;
    m_services.tasks.setActiveList(active->id);
    loadTaskLists();
    return m_activeTaskList.has_value();
}

QCoro::Task<bool> TasksViewModel::saveEditedTask(TaskItem task, QString tagName)
{
    QPointer<TasksViewModel> self(this);
    // The tag links are rewritten on the worker right after the task is stored, in the same job.
    std::optional<Tag> tag;
    if (tagName != kGeneral) {
        const QList<Tag> all = m_services.tags.tags();
        const auto found = std::find_if(all.cbegin(), all.cend(), [&](const Tag& candidate) { return candidate.name == tagName; });
        if (found != all.cend())
            tag = *found;
    }
    // The tag store outlives the worker's jobs: the composition root finishes the worker first.
    TagsManager* tags = &m_services.tags;
    const QUuid id = task.id;
    const std::optional<QUuid> tagId = tag ? std::optional<QUuid>(tag->id) : std::nullopt;
    std::function<void()> links = [tags, id, tagId] {
        tags->removeAllTagsFromTask(id);
        if (tagId)
            tags->addTagToTask(id, *tagId);
    };

    const auto stored = std::find_if(m_tasks.cbegin(), m_tasks.cend(), [&](const TaskItem& item) { return item.id == task.id; });
    bool saved = false;
    if (stored != m_tasks.cend()) {
        TaskItem updated = task;
        updated.sortOrder = stored->sortOrder;
        updated.createdAt = stored->createdAt;
        updated.listId = stored->listId;
        showTag(id, tag);
        showTask(updated, false);
        beginWrite();
        TasksManager& store = m_services.tasks;
        saved = co_await store.updateTaskAsync(updated, std::move(links));
        if (self)
            endWrite(saved, "A task could not be saved");
    } else if (ensureActiveList()) {
        showTag(id, tag);
        saved = co_await fileTask(task, std::move(links));
    } else {
        logNotSaved();
    }
    co_return saved;
}

QCoro::Task<bool> TasksViewModel::changeStatus(TaskItem task)
{
    // Only the status and its time come from the click: the rest is the row as shown now, whose
    // place may have changed since the click's copy was made (a delete or drag still being written).
    const auto shown = std::find_if(m_tasks.cbegin(), m_tasks.cend(), [&](const TaskItem& item) { return item.id == task.id; });
    if (shown == m_tasks.cend())
        co_return false;
    TaskItem changed = *shown;
    changed.status = task.status;
    changed.updatedAt = task.updatedAt;
    // The store writes the row, announces the change and rewrites the task counters.
    QPointer<TasksViewModel> self(this);
    showTask(changed, false);
    beginWrite();
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.updateTaskAsync(changed);
    if (self)
        endWrite(stored, "A task's status could not be saved");
    co_return stored;
}

QCoro::Task<bool> TasksViewModel::toggleBookmark(QUuid taskId)
{
    const auto shown = std::find_if(m_tasks.cbegin(), m_tasks.cend(), [&](const TaskItem& item) { return item.id == taskId; });
    if (shown == m_tasks.cend())
        co_return false;
    QPointer<TasksViewModel> self(this);
    TaskItem toggled = *shown;
    toggled.isBookmarked = !toggled.isBookmarked;
    showTask(toggled, false);
    beginWrite();
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.toggleBookmarkAsync(taskId);
    if (self)
        endWrite(stored, "A task's bookmark could not be saved");
    co_return stored;
}

void TasksViewModel::showTask(const TaskItem& task, bool added)
{
    if (added) {
        // As the store files it: sort order 0 pushes the list's other tasks down by one.
        if (task.sortOrder == 0) {
            for (TaskItem& other : m_tasks)
                other.sortOrder += 1;
        }
        m_tasks = sortedBySortOrder(m_tasks + QList<TaskItem>{task});
    } else {
        for (TaskItem& shown : m_tasks) {
            if (shown.id == task.id)
                shown = task;
        }
    }
    rebuildIndex();
    emit tasksChanged();
}

void TasksViewModel::showTag(const QUuid& taskId, const std::optional<Tag>& tag)
{
    QList<Tag> tags;
    if (tag)
        tags.append(*tag);
    m_taskTags.insert(taskId, tags);
}

void TasksViewModel::beginWrite()
{
    // A reload that started before this change reads an older state: it is dropped.
    ++m_loadGeneration;
    ++m_pendingWrites;
}

void TasksViewModel::endWrite(bool stored, const char* what)
{
    --m_pendingWrites;
    if (stored)
        return;
    qCWarning(lcTaskBoard) << what;
    // What the store holds comes back: the row of a refused delete, the status before a refused
    // click. A stored write brings its reload through the store's change signal.
    scheduleReload();
}

void TasksViewModel::moveDisplayedTasks(const QList<int>& rows, int destination)
{
    const QList<TaskItem> displayed = displayedTasks();
    const int count = static_cast<int>(displayed.size());
    QSet<QUuid> dragged;
    for (const int row : rows) {
        if (row >= 0 && row < count)
            dragged.insert(displayed.at(row).id);
    }
    if (dragged.isEmpty())
        return;
    destination = std::clamp(destination, 0, count);

    QList<int> from;
    for (auto it = m_fullIndex.cbegin(); it != m_fullIndex.cend(); ++it) {
        if (dragged.contains(it.key()))
            from.append(it.value());
    }
    // The dragged tasks go before the first shown task after the drop place that is not dragged
    // itself, or else right after the last such task before it.
    std::optional<int> to;
    for (int row = destination; row < count && !to; ++row) {
        if (!dragged.contains(displayed.at(row).id))
            to = m_fullIndex.value(displayed.at(row).id);
    }
    for (int row = destination - 1; row >= 0 && !to; --row) {
        if (!dragged.contains(displayed.at(row).id))
            to = m_fullIndex.value(displayed.at(row).id) + 1;
    }
    if (!to)
        return;

    // The new order is shown at once, numbered 0, 1, 2, ... as the store will number it.
    QList<TaskItem> ordered = sortedBySortOrder(m_tasks);
    ordered = movedElements(ordered, from, *to);
    for (qsizetype position = 0; position < ordered.size(); ++position)
        ordered[position].sortOrder = position;
    m_tasks = ordered;
    rebuildIndex();
    emit tasksChanged();
    // The store's change signal brings the stored order back in a reload.
    writeMove(from, *to);
}

QCoro::Task<> TasksViewModel::writeMove(QList<int> from, int to)
{
    QPointer<TasksViewModel> self(this);
    beginWrite();
    TasksManager& store = m_services.tasks;
    const bool stored = co_await store.moveTasksAsync(std::move(from), to);
    if (self)
        endWrite(stored, "The order of the tasks could not be saved");
}

void TasksViewModel::copyAllDisplayed()
{
    m_services.pasteboard.setText(copyAllText(displayedTasks()));
    m_showCopyAllSuccess = true;
    emit pulsesChanged();
    m_services.scheduler.callAfter(copyConfirmationMs, this, [this] {
        m_showCopyAllSuccess = false;
        emit pulsesChanged();
    });
}

void TasksViewModel::copyTask(const TaskItem& task)
{
    m_services.pasteboard.setText(rowCopyText(task));
    const QUuid id = task.id;
    m_copiedTasks.insert(id);
    emit pulsesChanged();
    // The first copy's timer ends the confirmation, as the first click's does.
    m_services.scheduler.callAfter(copyConfirmationMs, this, [this, id] {
        if (m_copiedTasks.remove(id))
            emit pulsesChanged();
    });
}

// The hand-over ----------------------------------------------------------------------------------

std::optional<TaskItem> TasksViewModel::pendingVoiceTask(const QString& text) const
{
    if (text.isEmpty())
        return std::nullopt;
    // The coordinator names the dictated task only together with the flag of its title request.
    const bool named = m_services.defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::pendingTaskIsGeneratingTitle));
    const auto id = m_services.defaults.stringValue(QString::fromLatin1(UserDefaultsKeys::pendingTaskId));
    if (named && id) {
        if (const auto taskId = UuidText::parse(*id)) {
            for (const TaskItem& task : m_tasks) {
                if (task.id == *taskId)
                    return task;
            }
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    return TaskItem{UuidText::make(), QString(), text, TaskStatus::todo, false, now, now,
                    m_activeTaskList ? m_activeTaskList->id : UuidText::make(), 0, false};
}

std::optional<QString> TasksViewModel::storedTitle(const QUuid& taskId)
{
    for (const TaskItem& task : m_services.tasks.activeListTasks()) {
        if (task.id == taskId)
            return task.title;
    }
    return std::nullopt;
}

void TasksViewModel::prepareTags()
{
    m_services.tags.ensureDefaultTags();
    m_services.tags.migrateToTagsOnce();
    readTaskTags();
    emit tasksChanged();
}

#include "moc_TasksViewModel.cpp"
