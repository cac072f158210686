// "talvo create task <text>": a task at the top of the active task list, titled later by the chat
// model.
#include "processing/ParserService.h"

#include "platform/NotificationCenter.h"
#include "platform/UuidText.h"
#include "processing/OpenAIService.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "tasks/TasksManager.h"

#include <QPointer>
#include <QTimer>

std::optional<QString> ParserService::processTalvoCreateTaskCommand(const QString& text)
{
    return runCreateCommand(createTaskPhrases(), text, [this](const QString& content) { return createTask(content); });
}

bool ParserService::createTask(const QString& content)
{
    const std::optional<TaskList> active = m_tasks.activeList();
    if (!active)
        return false;

    TaskItem task;
    task.id = UuidText::make();
    task.title = content;
    task.description = content;
    task.status = TaskStatus::todo;
    task.isBookmarked = false;
    task.createdAt = m_clock();
    task.updatedAt = task.createdAt;
    task.listId = active->id;
    task.sortOrder = 0;
    task.isHighlighted = false;

    // A task that could not be stored must not swallow the dictation: the parse goes on with the
    // spoken words.
    if (!m_tasks.addTask(task))
        return false;

    QTimer::singleShot(0, this, [this] {
        m_notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::tasks));
    });
    titleTaskLater(task, content);
    return true;
}

QCoro::Task<> ParserService::titleTaskLater(TaskItem task, QString content)
{
    QPointer<ParserService> self(this);
    const std::optional<QString> title = co_await generateTaskTitle(content);
    if (self)
        self->applyGeneratedTaskTitle(task, title, content);
}

QCoro::Task<std::optional<QString>> ParserService::generateTaskTitle(QString content)
{
    const QList<ChatMessage> messages{
        makeChatMessage(QStringLiteral("system"), taskTitleSystemPrompt()),
        makeChatMessage(QStringLiteral("user"), content),
    };
    try {
        const QString reply = co_await m_chat.chat(messages);
        co_return reply;
    } catch (...) {
        co_return std::nullopt;
    }
}

void ParserService::applyGeneratedTaskTitle(const TaskItem& task, const std::optional<QString>& title, const QString& content)
{
    const QString newTitle = title.value_or(content);

    // The title request owns the title only: the task is read again so that a status, bookmark,
    // order or description the user changed meanwhile stays. A task deleted meanwhile stays gone.
    std::optional<TaskItem> current;
    for (const TaskList& list : m_tasks.fetchTaskLists()) {
        for (const TaskItem& item : list.tasks) {
            if (item.id == task.id)
                current = item;
        }
    }
    if (current) {
        current->title = newTitle;
        current->updatedAt = m_clock();
        // Announces the change to the store's observers and refreshes the task statistics.
        m_tasks.updateTask(*current);
    }

    m_notifications.post(QLatin1String(NotificationNames::taskTitleGenerated), QVariant(),
                         QVariantMap{{QLatin1String(NotificationUserInfoKeys::taskId), UuidText::upper(task.id)},
                                     {QLatin1String(NotificationUserInfoKeys::generatedTitle), newTitle},
                                     {QLatin1String(NotificationUserInfoKeys::wasGenerated), title.has_value()}});
}
