/*
 * Drives the task-list sheets of the board page (new list, edit, picker and specifications) with
 * simulated clicks and keys. The board model in the fixture is built on the test base's store,
 * tags, API, defaults, notifications, scheduler and worker, and the page owns it. Each test checks
 * the widgets and then the board's or store's state, waiting for the store's writes where an
 * action is asynchronous. Several sheets are rendered to PNG in light and dark appearance after a
 * check that no text is clipped and no control is unnamed.
 */
#include "TaskBoardTestSupport.h"

#include "AwaitTask.h"

#include "ScreenRender.h"
#include "platform/linux/QtPasteboard.h"
#include "tasks/board/TaskListDialogModels.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskBoardHeader.h"
#include "tasks/views/TaskListDialogs.h"
#include "tasks/views/TasksView.h"
#include "ui/kit/AppTextEditor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/StyledButton.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The board page with its list sheets, in the desktop session.
class TaskListDialogsTest : public BoardTestBase {
protected:
    TaskListDialogsTest()
    {
        // The services are the base's stores and environment plus this fixture's clipboard; the
        // page takes ownership of the model, and the tests reach it through board().
        auto model = std::make_unique<TasksViewModel>(TasksViewModel::Services{*tasks, tags, api, env.defaults, env.notifications,
                                                                               clipboard, scheduler, env.worker, [] {}});
        page = std::make_unique<TasksView>(std::move(model), TaskEditorModel::Services{api, env.defaults, env.notifications, clipboard, scheduler},
                                           TasksView::HandOver{}, nullptr);
        page->resize(920, 620);
        page->show();
        testsupport::processEvents();
    }

    // Waits for any reload or write still running before the members are destroyed; the wait's
    // result is ignored, so a timeout does not stop the teardown.
    ~TaskListDialogsTest() override
    {
        testsupport::waitUntil([&] { return !board().isReloading() && !board().isWriting(); });
    }

    TasksViewModel& board() { return page->board(); }
    TaskListSheets& sheets() { return *page->listSheets(); }

    // Creates a list through the board and answers, once the store has written it, whether it did.
    bool createList(const QString& name) { return testsupport::awaitTask(board().createTaskList(name)).value.value_or(false); }

    QStringList listNames()
    {
        QStringList names;
        for (const TaskList& list : board().taskLists())
            names.append(list.name);
        return names;
    }

    // The model is given clipboard, and page is declared after it, so the page and its model are
    // destroyed first.
    QtPasteboard clipboard;
    std::unique_ptr<TasksView> page;
};

TEST_F(TaskListDialogsTest, TheNewListDialogCreatesByNameAndHoldsStillWhileGenerating)
{
    QTest::mouseClick(page->header()->newListButton(), Qt::LeftButton);
    NewTaskListView* dialog = sheets().newListSheet();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(600, 400));
    // Create List starts disabled because the name is empty.
    EXPECT_FALSE(dialog->createButton()->isEnabled());

    // Without a key the prompt is locked and a click on it goes to the provider settings.
    setVerified(false);
    dialog->model().setName(QString());
    // With the key unverified, a shield covers the prompt; clicking it posts NavigateToTab and
    // leaves the dialog open.
    EXPECT_TRUE(dialog->promptShield()->isVisible());
    QTest::mouseClick(dialog->promptShield(), Qt::LeftButton);
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("NavigateToTab")));
    EXPECT_TRUE(dialog->isVisible());

    // Return in the name field neither creates nor closes; Create List does both.
    QTest::keyClicks(dialog->nameField()->input(), QStringLiteral("Errands"));
    QTest::keyClick(dialog->nameField()->input(), Qt::Key_Return);
    EXPECT_EQ(board().taskLists().size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // The dialog holds still while the store writes the list, and closes once it is stored.
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board().showNewTaskListDialog(); }));
    EXPECT_EQ(board().activeTaskList()->name, QStringLiteral("Errands"));

    // A held generation: everything that could close or restart is off, Escape included.
    setVerified(true);
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response reply = FakeChatServer::chatReply(QStringLiteral("# Spec"));
        // A held reply keeps the request open, so the dialog stays in its generating state until
        // releaseHeld.
        reply.hold = true;
        return reply;
    });
    board().setShowNewTaskListDialog(true);
    dialog = sheets().newListSheet();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField()->input(), QStringLiteral("Party"));
    QTest::keyClicks(dialog->promptEditor()->editor(), QStringLiteral("plan it"));
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    EXPECT_TRUE(dialog->generatingBadge()->isVisible());
    EXPECT_EQ(dialog->createButton()->text(), QStringLiteral("Generating"));
    for (QWidget* control : {static_cast<QWidget*>(dialog->createButton()), static_cast<QWidget*>(dialog->cancelButton()),
                             static_cast<QWidget*>(dialog->closeButton())})
        EXPECT_FALSE(control->isEnabled()) << qPrintable(control->objectName());
    EXPECT_TRUE(dialog->nameField()->isDisabled());
    // Escape is ignored while generating, so the dialog stays visible.
    QTest::keyClick(dialog, Qt::Key_Escape);
    testsupport::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    for (const bool dark : {false, true}) {
        KitAppearance::apply(dialog, dark ? Appearance::dark : Appearance::light);
        EXPECT_TRUE(screenrender::savePng(dialog, QStringLiteral("tasks-new-list-generating-%1.png").arg(dark ? "dark" : "light")));
    }

    // The failure comes back on the error line, with the controls on again.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response reply;
        reply.status = 500;
        reply.body = R"({"error":{"message":"Server exploded"}})";
        return reply;
    });
    // The handler is replaced before the release, and the held request is answered by the new 500
    // handler, whose message reaches the error line.
    server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->model().isGenerating(); }, 10000));
    EXPECT_TRUE(dialog->errorLine()->isVisible());
    EXPECT_TRUE(dialog->errorLine()->text().contains(QStringLiteral("Server exploded")));
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_EQ(dialog->promptEditor()->text(), QStringLiteral("plan it"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    testsupport::processEvents();
    EXPECT_FALSE(board().showNewTaskListDialog());
    // Escape closes the dialog once generation has ended; the failed generation added no list,
    // leaving Default and Errands.
    EXPECT_EQ(board().taskLists().size(), 2);
}

TEST_F(TaskListDialogsTest, TheOnlyListCannotBeDeletedAndAConfirmedDeletionHappensOnce)
{
    // One list: the notice and no Delete.
    QTest::mouseClick(page->header()->editButton(), Qt::LeftButton);
    EditTaskListView* dialog = sheets().editSheet();
    ASSERT_NE(dialog, nullptr);
    // With a single list the sheet has no Delete button and shows the notice instead.
    EXPECT_EQ(dialog->deleteButton(), nullptr);
    ASSERT_NE(dialog->onlyListNotice(), nullptr);
    EXPECT_EQ(dialog->onlyListNotice()->text(), EditTaskListView::onlyListNoticeText());

    // An emptied name cannot be saved; blanks are saved as typed.
    dialog->nameField()->input()->selectAll();
    QTest::keyClick(dialog->nameField()->input(), Qt::Key_Backspace);
    // Clearing the name disables Save; " Home " is then saved with its blanks kept.
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClicks(dialog->nameField()->input(), QStringLiteral(" Home "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return listNames() == QStringList{" Home "}; }));
    EXPECT_FALSE(board().showEditTaskListDialog());

    // Two lists: Delete asks; Escape closes only the confirmation, Return deletes.
    ASSERT_TRUE(createList(QStringLiteral("Work")));
    board().setShowEditTaskListDialog(true);
    dialog = sheets().editSheet();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->deleteButton(), nullptr);
    EXPECT_EQ(dialog->onlyListNotice(), nullptr);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    ASSERT_NE(dialog->deleteSheet(), nullptr);
    EXPECT_EQ(dialog->deleteSheet()->size(), QSize(600, 240));
    // Escape on the confirmation closes only the confirmation; the edit sheet stays open.
    QTest::keyClick(dialog->deleteSheet(), Qt::Key_Escape);
    testsupport::processEvents();
    EXPECT_EQ(dialog->deleteSheet(), nullptr);
    EXPECT_TRUE(dialog->isVisible());

    QSignalSpy deletions(dialog, &EditTaskListView::deleteRequested);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTest::keyClick(dialog->deleteSheet(), Qt::Key_Return);
    testsupport::processEvents();
    // Confirming with Return emits exactly one delete request, and only " Home " is left.
    EXPECT_EQ(deletions.size(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return listNames() == QStringList{" Home "}; }));
    // The board shows the list the store activated.
    ASSERT_TRUE(board().activeTaskList());
    // The board's active list is the one the store activated after the delete, and the header
    // selector shows its name.
    EXPECT_EQ(board().activeTaskList()->id, tasks->activeList()->id);
    EXPECT_EQ(page->header()->selector()->text(), QStringLiteral(" Home "));
    EXPECT_FALSE(board().showEditTaskListDialog());
}

TEST_F(TaskListDialogsTest, ThePickerActivatesAListAndHandsOverToANewOne)
{
    ASSERT_TRUE(createList(QStringLiteral("Homework")));
    ASSERT_TRUE(createList(QStringLiteral("WORK ITEMS")));
    QTest::mouseClick(page->header()->selector(), Qt::LeftButton);
    TaskListSelectorDialog* picker = sheets().pickerSheet();
    ASSERT_NE(picker, nullptr);
    // Three lists are listed, and the most recently created (WORK ITEMS) is active and first.
    ASSERT_EQ(picker->rows().size(), 3);
    EXPECT_TRUE(picker->rows().first()->isActive());
    EXPECT_FALSE(picker->searchBox()->clearButton()->isVisible());

    QTest::keyClicks(picker->searchBox()->field(), QStringLiteral("work"));
    testsupport::processEvents();
    // The search ignores case, so "work" keeps Homework and WORK ITEMS; the clear button shows
    // only while there is text.
    ASSERT_EQ(picker->rows().size(), 2);
    EXPECT_TRUE(picker->searchBox()->clearButton()->isVisible());
    EXPECT_TRUE(picker->rows().first()->isVisible());
    for (const bool dark : {false, true}) {
        KitAppearance::apply(picker, dark ? Appearance::dark : Appearance::light);
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(picker) + screenrender::unnamedControls(picker)), "");
        EXPECT_TRUE(screenrender::savePng(picker, QStringLiteral("tasks-list-picker-%1.png").arg(dark ? "dark" : "light")));
    }

    // Homework, created first of the two, is the last row.
    const TaskListPickerRow* homework = picker->rows().last();
    ASSERT_EQ(homework->list().name, QStringLiteral("Homework"));
    QTest::mouseClick(picker->rows().last(), Qt::LeftButton);
    testsupport::processEvents();
    EXPECT_EQ(board().activeTaskList()->name, QStringLiteral("Homework"));
    // The click activates the list on both the board and the store, posts ActiveTaskListChanged
    // and closes the picker.
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Homework"));
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("ActiveTaskListChanged")));
    EXPECT_FALSE(board().showTaskListSelectorDialog());

    board().setShowTaskListSelectorDialog(true);
    picker = sheets().pickerSheet();
    ASSERT_NE(picker, nullptr);
    // The picker's create button closes the picker and opens the new-list sheet in its place.
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    testsupport::processEvents();
    EXPECT_FALSE(board().showTaskListSelectorDialog());
    EXPECT_TRUE(board().showNewTaskListDialog());
    ASSERT_NE(sheets().newListSheet(), nullptr);
    EXPECT_TRUE(sheets().newListSheet()->isVisible());
}

TEST_F(TaskListDialogsTest, TheSpecificationsAreEditedCopiedAndSaved)
{
    TaskList list = *tasks->activeList();
    list.originalPrompt = QStringLiteral("plan a party");
    list.projectPlan = QStringLiteral("# Party plan");
    ASSERT_TRUE(tasks->updateTaskList(list));
    // The list was changed directly in the store, so the board is reloaded before the dialog opens
    // and reads it.
    board().loadTaskLists();
    board().setShowAISpecificationsDialog(true);
    AISpecificationsDialog* dialog = sheets().specificationsSheet();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(700, 520));
    // Save is off until an editor's text differs from what is stored; editor 0 holds the plan and
    // editor 1 the prompt.
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->editor(0)->text(), QStringLiteral("# Party plan"));

    QTest::mouseClick(dialog->tab(1), Qt::LeftButton);
    EXPECT_TRUE(dialog->editor(1)->isVisible());
    dialog->editor(1)->selectAll();
    QTest::keyClicks(dialog->editor(1), QStringLiteral("a bigger party"));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // Copy takes the text of the tab being shown, here the edited prompt.
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard.text(), QStringLiteral("a bigger party"));
    for (const bool dark : {false, true}) {
        KitAppearance::apply(dialog, dark ? Appearance::dark : Appearance::light);
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(dialog) + screenrender::unnamedControls(dialog)), "");
        EXPECT_TRUE(screenrender::savePng(dialog, QStringLiteral("tasks-specifications-%1.png").arg(dark ? "dark" : "light")));
    }
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    testsupport::processEvents();
    EXPECT_FALSE(board().showAISpecificationsDialog());
    // Save closes the dialog at once, and the prompt is written later; the plan, which was not
    // edited, is kept as stored.
    ASSERT_TRUE(testsupport::waitUntil([&] { return board().activeTaskList()->originalPrompt == QStringLiteral("a bigger party"); }));
    EXPECT_EQ(tasks->activeList()->originalPrompt, QStringLiteral("a bigger party"));
    EXPECT_EQ(tasks->activeList()->projectPlan, QStringLiteral("# Party plan"));
    EXPECT_EQ(board().activeTaskList()->originalPrompt, QStringLiteral("a bigger party"));
}

} // namespace
