/*
 * Assembles the Tasks page: a TasksView that owns its TasksViewModel, the task editor's services,
 * an optional hand-over of text waiting to become a task, and a tag-manager dialog factory.
 */
#include "app/TasksPage.h"

#include "app/AppCoordinator.h"
#include "app/AppServices.h"
#include "storage/DatabaseWorker.h"
#include "help/account/AuthService.h"
#include "library/views/TagManagementView.h"
#include "platform/linux/QtPasteboard.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TasksView.h"

QWidget* makeTasksPage(AppServices& services, QWidget* parent)
{
    AuthService* account = &services.account();
    // The view takes ownership of the board. The board's last service asks the account to fetch
    // the user profile again.
    auto board = std::make_unique<TasksViewModel>(TasksViewModel::Services{
        services.tasks(), services.tags(), services.modeEdits(), services.userDefaults(), services.notificationCenter(),
        services.pasteboard(), services.scheduler(), services.databaseWorker(), [account] { account->fetchUserProfile(); }});
    const TaskEditorModel::Services editor{services.modeEdits(), services.userDefaults(), services.notificationCenter(),
                                           services.pasteboard(), services.scheduler()};
    AppCoordinator* coordinator = services.hasCoordinator() ? &services.coordinator() : nullptr;
    TasksView::HandOver handOver;
    // Without a coordinator the hand-over stays empty and no signal is connected, so the page gets
    // no pending text.
    if (coordinator) {
        handOver.pendingText = [coordinator] { return coordinator->pendingCreateTaskText(); };
        handOver.clear = [coordinator] { coordinator->clearPendingCreateTaskText(); };
    }
    TagsManager* tags = &services.tags();
    auto makeTagManager = [tags](QWidget* sheetParent) -> QDialog* { return new TagManagementView(*tags, sheetParent); };
    auto* page = new TasksView(std::move(board), editor, handOver, std::move(makeTagManager), parent);
    // Each later change of the pending text reaches takePendingText. Qt drops the connection when
    // either object is destroyed.
    if (coordinator)
        QObject::connect(coordinator, &AppCoordinator::pendingCreateTaskTextChanged, page, &TasksView::takePendingText);
    return page;
}
