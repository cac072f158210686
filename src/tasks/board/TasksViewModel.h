#pragma once

#include "storage/Tag.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class DatabaseWorker;
class NotificationCenter;
class Pasteboard;
class Scheduler;
class TagsManager;
class TasksAPI;
class TasksManager;
class UserDefaults;

// The store refused a generated list.
class TaskListNotStoredError : public std::exception {
public:
    const char* what() const noexcept override { return "The task list could not be saved."; }
};

// The state behind the task board: the store's lists and the active list's tasks as last read,
// the board's filters (status tab, search, bookmarks, tag), the flags that open its dialogs, and
// the board's operations on lists and tasks, each carried out by the task store and followed by a
// fresh read. It holds no data of its own: every change of the store (from the board, a voice
// command, a backup import) reaches it through the store's changed() and a reload on the next turn
// of the event loop, read on the database worker.
//
// The task operations (status, bookmark, save, delete, drag) show their result at once and leave
// the writing to the store's database worker, which writes them in the order they were made;
// meanwhile no reload replaces what is shown. A write the store refuses is logged and followed by
// a reload, so the board shows what is stored again (a deleted row comes back); the editor's
// Save answers whether the task was stored.
//
// The tags of the shown tasks are read once per reload (one query for all tasks), so filtering,
// counting and drawing never go to the database.
//
// Main thread only.
class TasksViewModel : public QObject {
    Q_OBJECT
public:
    // The status tabs: all tasks, only to-do ones, only done ones.
    enum StatusTab { allTab = 0, todoTab = 1, completeTab = 2 };
    // How long the add pulses last: the scroll to the top and the mark of the new task.
    static constexpr qint64 scrollToTopMs = 500;
    static constexpr qint64 lastAddedMs = 1000;
    static constexpr qint64 copyConfirmationMs = 1000;
    // The tag filter's value for "no tag filter"; "bookmarked" filters nothing either.
    static constexpr char allTags[] = "all";

    struct Services {
        TasksManager& tasks;
        TagsManager& tags;
        TasksAPI& api;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Pasteboard& pasteboard;
        Scheduler& scheduler;
        // Where the reloads after a change of the store read the database.
        DatabaseWorker& worker;
        // Asks the account service to refresh the signed-in user's profile (after an AI list).
        std::function<void()> refreshProfile;
    };

    explicit TasksViewModel(Services services, QObject* parent = nullptr);

    // Data as last read.
    const QList<TaskList>& taskLists() const { return m_taskLists; }
    const std::optional<TaskList>& activeTaskList() const { return m_activeTaskList; }
    // The picker sets it right after it changed the store's active list; the list's tasks as
    // loaded are shown until the reload that the store's change brings.
    void setActiveTaskList(const std::optional<TaskList>& list);
    const QList<TaskItem>& tasks() const { return m_tasks; }

    // Filters.
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int selectedStatusTab() const { return m_selectedStatusTab; }
    // A tab click: sets the tab and turns the bookmark filter off.
    void selectStatusTab(int tab);
    bool showBookmarked() const { return m_showBookmarked; }
    // Every assignment reloads the tasks (on the database worker), also one that keeps the value.
    void setShowBookmarked(bool show);
    // "all" or the name of a tag.
    const QString& selectedTag() const { return m_selectedTag; }
    void setSelectedTag(const QString& tag);

    // Pulses of an added task.
    bool scrollToTop() const { return m_scrollToTop; }
    const std::optional<QUuid>& lastAddedTaskId() const { return m_lastAddedTaskId; }
    bool showCopyAllSuccess() const { return m_showCopyAllSuccess; }

    // Dialog flags; the list dialogs read and clear them.
    bool showNewTaskListDialog() const { return m_showNewTaskListDialog; }
    void setShowNewTaskListDialog(bool show);
    bool showTaskListSelectorDialog() const { return m_showTaskListSelectorDialog; }
    void setShowTaskListSelectorDialog(bool show);
    bool showEditTaskListDialog() const { return m_showEditTaskListDialog; }
    void setShowEditTaskListDialog(bool show);
    bool showAISpecificationsDialog() const { return m_showAISpecificationsDialog; }
    void setShowAISpecificationsDialog(bool show);
    bool showingTagManager() const { return m_showingTagManager; }
    void setShowingTagManager(bool show);
    const std::optional<TaskList>& listToRename() const { return m_listToRename; }
    void setListToRename(const std::optional<TaskList>& list);
    const QString& newListName() const { return m_newListName; }
    void setNewListName(const QString& name);
    // The header's Edit: the active list is prepared for renaming and the dialog asked for.
    void requestEditActiveList();

    // What the board shows.
    // The active list's tasks through the status, search and bookmark filters, by sort order.
    QList<TaskItem> filteredTasks() const;
    // filteredTasks() through the tag filter as well: the list, its empty state and Copy all.
    QList<TaskItem> displayedTasks() const;
    // Counts of the tag menu over all tasks of the list (search and tab aside; bookmarked ones only
    // while the bookmark filter is on).
    int totalTaskCount() const;
    int taskCount(const QString& tagName) const;
    // The task's place among all tasks of the active list by sort order; none when not there.
    std::optional<int> fullListIndex(const QUuid& taskId) const;
    // The task's tags as last read, by name.
    QList<Tag> tagsOf(const QUuid& taskId) const { return m_taskTags.value(taskId); }
    // The one tag a row shows: the task's first tag, else the stored "General", else the default.
    Tag displayTag(const QUuid& taskId) const;
    // The tag the editor starts with: the task's first tag's name, or "General".
    QString editorTag(const QUuid& taskId) const;
    bool contains(const QUuid& taskId) const { return m_fullIndex.contains(taskId); }
    // The header's states.
    bool canEditList() const { return !m_taskLists.isEmpty(); }
    bool hasSpecification() const { return m_activeTaskList && m_activeTaskList->originalPrompt.has_value(); }

    // Texts copied to the clipboard.
    static QString copyAllText(const QList<TaskItem>& tasks);
    static QString rowCopyText(const TaskItem& task);

    // Loading. The two loads read on the calling thread; the board itself uses reload(), which
    // reads the lists, tasks and tags on the database worker on the next turn of the event loop.
    void loadTaskLists();
    void loadTasks();
    void reload();

    // List operations. Names are used exactly as given. The store writes them on the database
    // worker and reloads its lists there; the board shows those lists once it is done, and each
    // answers then whether the list was stored.
    // False, with nothing activated, when the list was not stored.
    QCoro::Task<bool> createTaskList(QString name);
    QCoro::Task<bool> renameTaskList();
    QCoro::Task<bool> deleteTaskList(std::optional<TaskList> list);
    // A list whose project write-up was edited in its dialog.
    QCoro::Task<bool> updateTaskList(TaskList list);
    // Generates a project write-up and tasks for the prompt and stores them as the new active list;
    // throws the chat client's errors before anything is stored, and TaskListNotStoredError when
    // the store refuses the list (nothing is activated then).
    QCoro::Task<> addTaskListWithAI(QString name, QString command);

    // Task operations.
    // Each answers, once the store has written it, whether it was stored.
    // Files the task in the active list and marks it as added last once it is stored.
    QCoro::Task<bool> addTask(TaskItem task);
    QCoro::Task<bool> deleteTask(std::optional<TaskItem> task);
    // The editor's Save: an existing task keeps its stored sort order and creation time; a new one
    // goes to the top of the active list (made first when there is no list at all). Then the
    // task's tag links become the one named tag ("General", or a name no tag has, for none).
    // False, with nothing changed, when the task was not stored.
    QCoro::Task<bool> saveEditedTask(TaskItem task, QString tagName);
    // A row's status circle, with the task carrying its new status (and its time); false, with
    // nothing written, for a task the board does not show.
    QCoro::Task<bool> changeStatus(TaskItem task);
    QCoro::Task<bool> toggleBookmark(QUuid taskId);
    // A drag of the displayed rows at `rows` to before the displayed row `destination` (the count
    // for the end). Under a filter the dragged tasks move among all tasks of the list and the
    // hidden ones keep their relative order. The board shows the new order at once; the store
    // writes it on the database worker.
    void moveDisplayedTasks(const QList<int>& rows, int destination);
    // Whether the store is still writing a change shown already (a drag, a status, a bookmark, a
    // save or a delete).
    bool isWriting() const { return m_pendingWrites > 0; }
    // Whether a reload after a change of the store is still reading on the database worker.
    bool isReloading() const { return m_reloadScheduled || m_reloadsRunning > 0; }
    // Copy all: the displayed tasks onto the clipboard, with the confirmation for a second.
    void copyAllDisplayed();
    // A row's copy button: title and description, with the row's confirmation for a second.
    void copyTask(const TaskItem& task);
    bool isCopied(const QUuid& taskId) const { return m_copiedTasks.contains(taskId); }

    // The hand-over of a dictated task text: the task the editor opens for it, or nothing for an
    // empty text. When the coordinator named a stored task (pendingTaskId), that task itself.
    std::optional<TaskItem> pendingVoiceTask(const QString& text) const;
    // Whether "TaskTitleGenerated" named this task since the board opened.
    bool wasTitled(const QUuid& taskId) const { return m_titledTasks.contains(taskId); }
    // The stored title of a task of the active list, read from the database.
    std::optional<QString> storedTitle(const QUuid& taskId);

    // Creates the default tags and links old notes and tasks to tags (once per database).
    void prepareTags();

    TasksManager& manager() const { return m_services.tasks; }
    TagsManager& tagsManager() const { return m_services.tags; }

signals:
    void listsChanged();
    void tasksChanged();
    void filtersChanged();
    void pulsesChanged();
    void dialogsChanged();
    // The tag store's list changed (names, icons, menus).
    void tagsChanged();

private:
    void scheduleReload();
    QCoro::Task<> reloadInBackground();
    QCoro::Task<> writeMove(QList<int> from, int to);
    QCoro::Task<bool> fileTask(TaskItem task, std::function<void()> links);
    // Around every write of a change shown already: no reload replaces it meanwhile, and a refused
    // one brings back what is stored.
    void beginWrite();
    void endWrite(bool stored, const char* what);
    // Shows a task as it will be stored: in place, or at its sort order with the store's push-down.
    void showTask(const TaskItem& task, bool added);
    void showTag(const QUuid& taskId, const std::optional<Tag>& tag);
    // After a list operation: the store's lists as it reloaded them, or a reload when it refused.
    void showStoredLists(bool stored, const char* what);
    void applyLists(QList<TaskList> lists, QHash<QUuid, QList<Tag>> taskTags);
    void readTaskTags();
    void rebuildIndex();
    bool hasTag(const QUuid& taskId, const QString& name) const;
    bool ensureActiveList();

    Services m_services;
    QList<TaskList> m_taskLists;
    std::optional<TaskList> m_activeTaskList;
    QList<TaskItem> m_tasks;
    QHash<QUuid, QList<Tag>> m_taskTags;
    QHash<QUuid, int> m_fullIndex;

    QString m_searchText;
    int m_selectedStatusTab = allTab;
    bool m_showBookmarked = false;
    QString m_selectedTag = QString::fromLatin1(allTags);

    bool m_scrollToTop = false;
    std::optional<QUuid> m_lastAddedTaskId;
    bool m_showCopyAllSuccess = false;

    bool m_showNewTaskListDialog = false;
    bool m_showTaskListSelectorDialog = false;
    bool m_showEditTaskListDialog = false;
    bool m_showAISpecificationsDialog = false;
    bool m_showingTagManager = false;
    std::optional<TaskList> m_listToRename;
    QString m_newListName;

    // Rows showing their copy confirmation.
    QSet<QUuid> m_copiedTasks;
    bool m_reloadScheduled = false;
    // Counts the loads made on the main thread and the changes shown before the store wrote them:
    // a background reload that started before one of them brings older data and is dropped.
    quint64 m_loadGeneration = 0;
    // Changes shown already that the store is still writing: a reload meanwhile would show an
    // older state.
    int m_pendingWrites = 0;
    int m_reloadsRunning = 0;
    QSet<QUuid> m_titledTasks;
};
