/*
 * Drives the task board page end to end through real mouse and key events on a shown widget. Each
 * test builds a TasksViewModel over the fixture's stores and hands it to a TasksView, together
 * with editor services and an optional hand-over. It then clicks rows, buttons and fields, and
 * checks both the widgets and what the stores or the database hold. Writes run in the background,
 * so checks on stored data wait until the board is no longer writing. A closed editor panel stays
 * alive until the manual scheduler is advanced by TasksView::editorRemovalMs. The last test also
 * saves light and dark pictures of the board and of the open editor.
 */
#include "TaskBoardTestSupport.h"

#include "AwaitTask.h"

#include "ScreenRender.h"
#include "platform/linux/QtPasteboard.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskBoardHeader.h"
#include "tasks/views/TaskDeleteSheet.h"
#include "tasks/views/TaskEditorPanel.h"
#include "tasks/views/TaskRows.h"
#include "tasks/views/TasksView.h"
#include "ui/kit/AppTextField.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/StyledButton.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds the page under test; openPage must run before board(), list() or clickRow(), since they
// all go through page.
class TasksViewTest : public BoardTestBase {
protected:
    // The model and the editor share the clipboard and scheduler members. Copies therefore land in
    // clipboard, and the test's scheduler.advance() drives timed steps such as the editor's
    // removal. The default HandOver is empty; a test passes one to feed in text at start. Showing
    // the page and processing events lets it lay out and take its first state before any
    // assertion.
    void openPage(TasksView::HandOver handOver = {})
    {
        auto model = std::make_unique<TasksViewModel>(TasksViewModel::Services{*tasks, tags, api, env.defaults, env.notifications,
                                                                               clipboard, scheduler, env.worker, [] {}});
        page = std::make_unique<TasksView>(std::move(model), TaskEditorModel::Services{api, env.defaults, env.notifications, clipboard, scheduler},
                                           std::move(handOver), nullptr);
        page->resize(920, 620);
        page->show();
        testsupport::processEvents();
    }

    // Runs before page and the base's stores are destroyed, so a reload or write still in flight
    // ends while everything it uses still exists; it is skipped when no page was opened.
    ~TasksViewTest() override
    {
        if (page)
            testsupport::waitUntil([&] { return !board().isReloading() && !board().isWriting(); });
    }

    TasksViewModel& board() { return page->board(); }
    TaskListView* list() { return page->list(); }

    // Clicks the viewport, not the list, at the centre of the given part of a row, so the list's
    // own hit-testing decides what the click does.
    void clickRow(int row, TaskListView::Part part)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->centreOf(row, part));
    }

    // Both models are given this clipboard. Members are destroyed in reverse order of declaration,
    // so declaring it before page makes it outlive the page.
    QtPasteboard clipboard;
    std::unique_ptr<TasksView> page;
};

TEST_F(TasksViewTest, TheBoardShowsItsStatesAndItsRowsAct)
{
    // No list at all: the title control, " List" and "Task" only, and no list to show.
    ASSERT_TRUE(tasks->deleteTaskList(activeListId()));
    openPage();
    EXPECT_EQ(page->listState(), TasksView::ListState::noList);
    EXPECT_FALSE(page->header()->editButton()->isVisible());
    EXPECT_FALSE(page->header()->specButton()->isVisible());
    EXPECT_TRUE(page->header()->newListButton()->isVisible());
    EXPECT_EQ(page->header()->selector()->text(), QStringLiteral("Select List"));
    // With no list, clicking the selector only raises the model's flag to show the list picker.
    QTest::mouseClick(page->header()->selector(), Qt::LeftButton);
    EXPECT_TRUE(board().showTaskListSelectorDialog());

    // Creating the first list moves the page from noList to empty; the spec button stays disabled
    // while the list has no tasks.
    ASSERT_EQ(testsupport::awaitTask(board().createTaskList(QStringLiteral("Home"))).value, true);
    EXPECT_EQ(page->listState(), TasksView::ListState::empty);
    EXPECT_FALSE(page->header()->specButton()->isEnabled());
    // One task to do with a description, and one done task that the bookmark filter below keeps;
    // loadTasks brings both into the board.
    storeTask(QStringLiteral("Water plants"), TaskStatus::todo, false, QStringLiteral("twice"));
    storeTask(QStringLiteral("Pay rent"), TaskStatus::done, true);
    board().loadTasks();
    ASSERT_EQ(page->listState(), TasksView::ListState::tasks);
    ASSERT_EQ(list()->rows().rowCount(), 2);

    // A status click writes the row and the counters.
    clickRow(0, TaskListView::Part::status);
    // The model changes at once, but the database counter is read only after the background write
    // ends. After this single click the counter is expected at 2, with Pay rent already stored as
    // done.
    EXPECT_EQ(board().tasks().first().status, TaskStatus::done);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board().isWriting(); }));
    EXPECT_EQ(env.scalar("SELECT tasks_completed FROM activity_stats WHERE id = 1"), 2);

    // The copy buttons write the desktop's clipboard.
    QTest::mouseClick(page->filters()->copyAllButton(), Qt::LeftButton);
    // The whole list is copied in order and numbered, each description indented on its own line
    // between blank lines. The bookmarked task shows the star where the other has only a second
    // space, and Water plants now reads Done after the click above.
    EXPECT_EQ(clipboard.text(), QStringLiteral("1. Water plants  [Done]\n\n    twice\n\n2. Pay rent \u2605 [Done]"));
    EXPECT_EQ(page->filters()->copyAllButton()->symbol(), QStringLiteral("checkmark.circle.fill"));
    clickRow(1, TaskListView::Part::copy);
    // A row copy of a task without a description is just its title and a colon.
    EXPECT_EQ(clipboard.text(), QStringLiteral("Pay rent:\n"));

    // A search that finds nothing shows the empty state; the bookmark button filters.
    QTest::keyClicks(page->filters()->search()->field(), QStringLiteral("zzz"));
    // Nothing matches "zzz", so the page shows the empty state even though the list holds tasks.
    EXPECT_EQ(page->listState(), TasksView::ListState::empty);
    QTest::mouseClick(page->filters()->search()->clearButton(), Qt::LeftButton);
    // With the search cleared, the bookmark filter leaves only Pay rent, at row 0.
    QTest::mouseClick(page->filters()->bookmarkButton(), Qt::LeftButton);
    ASSERT_EQ(list()->rows().rowCount(), 1);
    EXPECT_EQ(list()->rows().task(0).title, QStringLiteral("Pay rent"));

    // The row's delete asks first; Return in the sheet deletes.
    clickRow(0, TaskListView::Part::remove);
    // The sheet opens for the filtered row 0, Pay rent, so after Return only Water plants remains
    // on the board.
    TaskDeleteSheet* sheet = page->deleteSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(300, 200));
    QTest::keyClick(sheet, Qt::Key_Return);
    // Lets the delete and the sheet's closing run before the board is read.
    testsupport::processEvents();
    EXPECT_EQ(titles(board().tasks()), QStringList{"Water plants"});
}

TEST_F(TasksViewTest, ARowDraggedUnderAFilterMovesAmongAllTasks)
{
    for (const QString title : {"A", "b", "C"})
        storeTask(title, title.at(0).isUpper() ? TaskStatus::todo : TaskStatus::done);
    openPage();
    QTest::mouseClick(page->filters()->tabs()->tab(TasksViewModel::todoTab), Qt::LeftButton);
    ASSERT_EQ(list()->rows().rowCount(), 2);
    const QPoint from = list()->centreOf(1, TaskListView::Part::handle);
    // The target lies just inside the top of row 0, so the drop lands before A.
    const QPoint to = list()->visualRect(list()->rows().index(0)).topLeft() + QPoint(20, 4);
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, from);
    // The move is sent directly so that the event carries the held left button while the list
    // tracks the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), list()->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list()->viewport(), &move);
    EXPECT_EQ(list()->dropRow(), 0);
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, to);
    // The move is made among all tasks: C goes before A, and the hidden done task b keeps its
    // place after A. The model reorders at once; the store's order is checked only after the write
    // ends.
    EXPECT_EQ(titles(board().tasks()), (QStringList{"C", "A", "b"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !board().isWriting(); }));
    EXPECT_EQ(titles(tasks->activeListTasks()), (QStringList{"C", "A", "b"}));
}

TEST_F(TasksViewTest, TheEditorSavesCancelsAndKeepsARefusedTask)
{
    openPage();
    QTest::mouseClick(page->header()->addTaskButton(), Qt::LeftButton);
    TaskEditorPanel* editor = page->editor();
    ASSERT_NE(editor, nullptr);
    // A new editor starts with a disabled Create button, which is enabled once there is text to
    // save.
    EXPECT_TRUE(editor->model().isNew());
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Create"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The title is typed with spaces around it; the stored title is "Plan", so the save trims
    // them.
    QTest::keyClicks(editor->titleField()->input(), QStringLiteral(" Plan "));
    QTest::keyClicks(editor->descriptionEditor(), QStringLiteral("steps"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // Without a verified key the AI section leads to the settings.
    EXPECT_FALSE(editor->aiField()->input()->isEnabled() && !editor->aiField()->input()->isReadOnly());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The panel closes once the store has written the task.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isShowingEditor(); }));
    EXPECT_EQ(titles(board().tasks()), QStringList{"Plan"});
    EXPECT_EQ(titles(tasks->activeListTasks()), QStringList{"Plan"});
    // Closed but not yet removed: the panel object stays until the scheduler passes
    // editorRemovalMs.
    EXPECT_NE(page->editor(), nullptr);
    scheduler.advance(TasksView::editorRemovalMs);
    EXPECT_EQ(page->editor(), nullptr);

    // A click on the dimmed board closes without storing; so does Escape.
    clickRow(0, TaskListView::Part::text);
    ASSERT_NE(page->editor(), nullptr);
    // Clicking a row's text opens the editor on that task, so the button reads Save instead of
    // Create.
    EXPECT_EQ(page->editor()->model().saveButtonText(), QStringLiteral("Save"));
    // Ends the slide-in so the panel is in place before it is typed into and the backdrop is
    // clicked.
    page->finishEditorAnimation();
    QTest::keyClicks(page->editor()->titleField()->input(), QStringLiteral(" more"));
    // The backdrop click closes the editor and drops the typed " more"; the board still holds only
    // Plan.
    QTest::mouseClick(page->editorBackdrop(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(page->isShowingEditor());
    scheduler.advance(TasksView::editorRemovalMs);
    EXPECT_EQ(titles(board().tasks()), QStringList{"Plan"});

    // Return in a field neither saves nor reaches the default button of a dialog around the page;
    // Escape cancels the editor only, not the dialog whose window shortcut it also is.
    {
        // A dialog around the page with a default Done button and a window-wide Escape shortcut,
        // to check that Return and Escape in the editor stop at the editor.
        QDialog sheet;
        auto* done = new QPushButton(QStringLiteral("Done"), &sheet);
        done->setDefault(true);
        QObject::connect(done, &QPushButton::clicked, &sheet, &QDialog::accept);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &sheet);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, &sheet, &QDialog::reject);
        // Makes the page a child of the dialog, so the editor's keys now travel inside the
        // dialog's window.
        page->setParent(&sheet);
        sheet.show();
        sheet.activateWindow();
        // Key events need an active window; the test stops if the dialog never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        clickRow(0, TaskListView::Part::text);
        QTest::keyClick(page->editor()->titleField()->input(), Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(page->isShowingEditor());
        QTest::keyClick(page->editor()->titleField()->input(), Qt::Key_Escape);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_FALSE(page->isShowingEditor());
        // The editor is closed and removed before the page leaves the dialog.
        page->closeEditor();
        scheduler.advance(TasksView::editorRemovalMs);
        // Makes the page a top-level window again; setParent hides a widget, so it is shown again
        // for the steps that follow.
        page->setParent(nullptr);
        page->show();
    }

    // A refused save keeps the panel open with its texts and an error line.
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'full'); END;")));
    QTest::mouseClick(page->header()->addTaskButton(), Qt::LeftButton);
    editor = page->editor();
    QTest::keyClicks(editor->titleField()->input(), QStringLiteral("Refused"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Waits for the save to end, then processes events so the failure reaches the panel before it
    // is checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->model().isSaving(); }));
    testsupport::processEvents();
    EXPECT_TRUE(page->isShowingEditor());
    EXPECT_TRUE(editor->saveErrorLabel()->isVisible());
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Refused"));
    // Escape still closes the panel after a failed save.
    QTest::keyClick(editor->titleField()->input(), Qt::Key_Escape);
    EXPECT_FALSE(page->isShowingEditor());
}

TEST_F(TasksViewTest, AHandedOverTextOpensTheEditorOnce)
{
    // The hand-over's first callback returns the pending text and its second clears it, counting
    // each clear.
    std::optional<QString> pending = QStringLiteral("call the bank");
    int cleared = 0;
    openPage(TasksView::HandOver{[&] { return pending; }, [&] {
                                     pending.reset();
                                     ++cleared;
                                 }});
    // Opening the page takes the text at once. It becomes the description of a new task with an
    // empty title, and the clear callback has run once.
    ASSERT_NE(page->editor(), nullptr);
    EXPECT_TRUE(page->editor()->model().isNew());
    EXPECT_EQ(page->editor()->descriptionEditor()->toPlainText(), QStringLiteral("call the bank"));
    EXPECT_EQ(page->editor()->titleField()->text(), QString());
    EXPECT_EQ(cleared, 1);
    // A second take finds nothing pending, so the clear count stays at 1.
    page->takePendingText();
    EXPECT_EQ(cleared, 1);

    // An empty text opens nothing and stays.
    pending = QString();
    page->closeEditor();
    scheduler.advance(TasksView::editorRemovalMs);
    // The editor was closed and removed first, so a null editor afterwards shows that this take
    // opened nothing.
    page->takePendingText();
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(pending, QString());
}

TEST_F(TasksViewTest, PicturesWithTheEditorOpen)
{
    // Three tasks in different states, one bookmarked and two with descriptions, plus a Research
    // tag on the first active task, so the pictures show each kind of row content.
    storeTask(QStringLiteral("Write the quarterly report"), TaskStatus::todo, true, QStringLiteral("Numbers from finance first"));
    storeTask(QStringLiteral("Book flights"), TaskStatus::done);
    storeTask(QStringLiteral("Call the plumber"), TaskStatus::inProgress, false, QStringLiteral("About the kitchen sink"));
    ASSERT_TRUE(tags.addTagToTask(tasks->activeListTasks().first().id, tagNamed(QStringLiteral("Research")).id));
    openPage();
    // Each pass applies one appearance to the page, then checks and saves first the board and then
    // the open editor under it.
    for (const bool dark : {false, true}) {
        KitAppearance::apply(page.get(), dark ? Appearance::dark : Appearance::light);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The editor of the light picture slides out and the board's dimming fades before the
        // board's picture.
        page->closeEditor();
        // Runs the slide-out animation and then the removal delay, so neither the panel nor the
        // dimming is left before the board is checked.
        testsupport::advanceAnimations(TasksView::editorAnimationMs);
        scheduler.advance(TasksView::editorRemovalMs);
        testsupport::processEvents();
        EXPECT_FALSE(page->editorBackdrop()->isVisible()) << qPrintable(look);
        // An empty list means no text is cut off and every control has a name.
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(page.get()) + screenrender::unnamedControls(page.get())), "") << qPrintable(look);
        // The search text is readable: its colours follow the page's appearance.
        const auto* search = page->findChild<QLineEdit*>(QStringLiteral("taskBoard.search"));
        ASSERT_NE(search, nullptr);
        const Appearance appearance = dark ? Appearance::dark : Appearance::light;
        EXPECT_EQ(search->palette().color(QPalette::Text), NamedColor::textPrimary().resolve(appearance)) << qPrintable(look);
        EXPECT_EQ(search->palette().color(QPalette::PlaceholderText), NamedColor::textSecondary().resolve(appearance)) << qPrintable(look);
        EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("tasks-board-%1.png").arg(look)));
        // Opens the editor on the first board task and finishes its slide, so the checks and the
        // picture see it in place.
        page->openEditor(board().tasks().first());
        page->finishEditorAnimation();
        testsupport::processEvents();
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(page->editor()) + screenrender::unnamedControls(page->editor())), "")
            << qPrintable(look);
        // The tag chip shows its tag's whole name: its width less the symbol, chevron and margins
        // (52) holds the name without an ellipsis.
        const auto* chip = page->editor()->findChild<QAbstractButton*>(QStringLiteral("taskEditor.tag"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), QStringLiteral("Research"));
        // The chip's text is elided to its width less 52 in AppTheme::font(14); equality means
        // nothing was cut.
        EXPECT_EQ(QFontMetrics(AppTheme::font(14)).elidedText(chip->text(), Qt::ElideRight, chip->width() - 52), chip->text()) << qPrintable(look);
        EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("tasks-editor-%1.png").arg(look)));
    }
}

} // namespace
