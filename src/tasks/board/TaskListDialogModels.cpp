/*
 * Holds the state behind three task list dialogs. NewTaskListModel either creates an empty list
 * through the board's createTaskList or generates a list through addTaskListWithAI. Each runs as a
 * coroutine that reports through changed() and emits closeRequested() when it succeeds.
 * TaskListPicker filters lists by name and makes the chosen list active in the store first and on
 * the board second. AISpecificationsModel edits copies of a list's original prompt and project
 * plan, and saveChanges returns the updated list without storing it.
 */
#include "tasks/board/TaskListDialogModels.h"

#include "names/UserDefaultsKeys.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "processing/ChatRequestError.h"
#include "settings/providers/ProviderDeepLink.h"
#include "tasks/TasksManager.h"
#include "tasks/board/TaskBoardLog.h"
#include "tasks/board/TasksViewModel.h"

#include <QDateTime>
#include <QPointer>

// New list ---------------------------------------------------------------------------------------

NewTaskListModel::NewTaskListModel(TasksViewModel& board, UserDefaults& defaults, NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_board(board)
    , m_defaults(defaults)
    , m_notifications(notifications)
{
}

void NewTaskListModel::setName(const QString& name)
{
    // Both fields are locked while a list is being generated; a plain create does not lock them.
    if (m_isGenerating || name == m_name)
        return;
    m_name = name;
    emit changed();
}

void NewTaskListModel::setAICommand(const QString& command)
{
    if (m_isGenerating || command == m_aiCommand)
        return;
    m_aiCommand = command;
    emit changed();
}

bool NewTaskListModel::keyVerified() const
{
    return m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::providerVerifiedPrefix) + QStringLiteral("openai"));
}

QString NewTaskListModel::promptPlaceholder() const
{
    return keyVerified() ? QStringLiteral("e.g., 'Build a website' or 'Plan a marketing campaign'")
                         : QStringLiteral("Add your OpenAI key in Settings > Providers to use this feature");
}

void NewTaskListModel::openProviderSettings()
{
    ProviderDeepLink::openProviderSettings(m_defaults, m_notifications, QStringLiteral("openai"));
}

void NewTaskListModel::createNewList()
{
    if (!canCreate())
        return;
    m_errorMessage.reset();
    // An empty command means plain creation under m_isSaving; any command means generation under
    // m_isGenerating.
    if (m_aiCommand.isEmpty()) {
        m_isSaving = true;
        emit changed();
        create(m_name);
        return;
    }
    m_isGenerating = true;
    emit changed();
    generate(m_name, m_aiCommand);
}

QCoro::Task<> NewTaskListModel::create(QString name)
{
    QPointer<NewTaskListModel> self(this);
    const bool stored = co_await m_board.createTaskList(std::move(name));
    if (!self)
        co_return;
    // A failed store keeps the dialog open with savingFailedMessage. A successful one emits
    // changed() and then closeRequested().
    m_isSaving = false;
    if (!stored)
        m_errorMessage = savingFailedMessage();
    emit changed();
    if (stored)
        emit closeRequested();
}

QCoro::Task<> NewTaskListModel::generate(QString name, QString command)
{
    QPointer<NewTaskListModel> self(this);
    std::optional<QString> error;
    try {
        // The board throws on any failure, including a generated list the store refused, so no
        // error means the list exists.
        co_await m_board.addTaskListWithAI(std::move(name), std::move(command));
    } catch (const ChatRequestError& failure) {
        error = failure.localizedDescription();
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // A dialog closed meanwhile (its page went away) has nothing left to show.
    if (!self)
        co_return;
    if (!error) {
        // m_isGenerating is left true on success, so the fields stay locked while the dialog
        // closes.
        emit closeRequested();
        co_return;
    }
    qCInfo(lcTaskBoard) << "Task list generation failed:" << *error;
    m_isGenerating = false;
    // An empty error message is replaced by a generic one, so the error line never shows blank.
    m_errorMessage = error->isEmpty() ? QStringLiteral("The operation couldn't be completed.") : *error;
    emit changed();
}

// Picker -----------------------------------------------------------------------------------------

QList<TaskList> TaskListPicker::filteredLists(const QList<TaskList>& lists, const QString& searchText)
{
    // An empty search returns every list. Otherwise the match is a case-insensitive substring of
    // the name, so "web" matches "Build a Website".
    if (searchText.isEmpty())
        return lists;
    QList<TaskList> found;
    for (const TaskList& list : lists) {
        if (list.name.contains(searchText, Qt::CaseInsensitive))
            found.append(list);
    }
    return found;
}

void TaskListPicker::selectList(TasksViewModel& board, const TaskList& list)
{
    TasksManager& store = board.manager();
    // The store's change brings a reload of the board on the database worker.
    store.setActiveList(list.id);
    // The store is set first, and the board is then given whatever the store reports as active.
    board.setActiveTaskList(store.activeList());
}

// Specifications ---------------------------------------------------------------------------------

AISpecificationsModel::AISpecificationsModel(std::optional<TaskList> taskList, Pasteboard& pasteboard, QObject* parent)
    : QObject(parent)
    , m_taskList(std::move(taskList))
    , m_pasteboard(pasteboard)
{
    // Loading in the constructor starts both texts from the list, with m_hasChanges false.
    loadFromList();
}

void AISpecificationsModel::selectTab(int tab)
{
    // Any other tab value is ignored and the selection stays as it was.
    if (tab != projectPlanTab && tab != originalPromptTab)
        return;
    m_selectedTab = tab;
    emit changed();
}

void AISpecificationsModel::loadFromList()
{
    // With no list, or a list without a prompt, the text is empty.
    m_originalPrompt = m_taskList ? m_taskList->originalPrompt.value_or(QString()) : QString();
    m_projectPlan = m_taskList ? m_taskList->projectPlan.value_or(QString()) : QString();
    m_hasChanges = false;
    emit changed();
}

void AISpecificationsModel::editText(int tab, const QString& text)
{
    (tab == originalPromptTab ? m_originalPrompt : m_projectPlan) = text;
    // This is set even when the new text equals the old one.
    m_hasChanges = true;
    emit changed();
}

const QString& AISpecificationsModel::currentText() const
{
    return m_selectedTab == originalPromptTab ? m_originalPrompt : m_projectPlan;
}

void AISpecificationsModel::copyCurrentText()
{
    m_pasteboard.clearContents();
    m_pasteboard.setText(currentText());
}

std::optional<TaskList> AISpecificationsModel::saveChanges() const
{
    // With no list there is nothing to update.
    if (!m_taskList)
        return std::nullopt;
    TaskList list = *m_taskList;
    // Empty text is stored as none, so clearing a field removes it. For example, a plan of ""
    // gives a projectPlan of nullopt. The list is returned whether or not anything was edited.
    list.originalPrompt = m_originalPrompt.isEmpty() ? std::nullopt : std::optional<QString>(m_originalPrompt);
    list.projectPlan = m_projectPlan.isEmpty() ? std::nullopt : std::optional<QString>(m_projectPlan);
    list.updatedAt = QDateTime::currentDateTime();
    return list;
}

#include "moc_TaskListDialogModels.cpp"
