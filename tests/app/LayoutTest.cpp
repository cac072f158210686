// Every page of the real application at the smallest window it allows, in both appearances: no
// text is cut short unless its widget elides it, no page scrolls sideways. The test program runs
// twice, at 100 % and with QT_SCALE_FACTOR=2, and leaves a PNG of every page for people to look
// at. It also follows "Format" on the Import page without a key to OpenAI's settings, and fills a
// home with a long-time user's data for the pages that list it.
#include "DemoApplication.h"
#include "LargeHome.h"
#include "ScreenRender.h"
#include "AwaitTask.h"
#include "TestSupport.h"

#include "activity/DashboardViewModel.h"
#include "activity/views/ActivityView.h"
#include "activity/views/QuillvoiceDashboard.h"
#include "help/HelpViewModel.h"
#include "help/views/HelpView.h"
#include "history/TranscribeFileViewModel.h"
#include "history/views/TranscribeFileView.h"
#include "meeting/model/MeetingLibrary.h"
#include "modes/ModesViewModel.h"
#include "modes/views/ModesView.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "meeting/workspace/views/MeetingSetupTab.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"
#include "names/NotificationNames.h"
#include "notes/views/NotesView.h"
#include "notes/views/NotesWidgets.h"
#include "ui/kit/StylableTextEditor.h"
#include "settings/pages/SettingsTab.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/providers/views/APIKeyRequiredView.h"
#include "settings/providers/views/ProviderActionButton.h"
#include "settings/providers/views/ProviderDetailView.h"
#include "settings/providers/views/ProviderRow.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/views/SettingsView.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskBoardHeader.h"
#include "tasks/views/TaskEditorPanel.h"
#include "tasks/views/TaskListDialogs.h"
#include "app/AppCoordinator.h"
#include "tasks/views/TasksView.h"
#include "ui/kit/KitControlStyle.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/shell/LoftLegacySheet.h"
#include "ui/shell/QuillvoiceDestination.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr QSize smallestWindow(820, 600);

qreal screenScale()
{
    return qApp->devicePixelRatio();
}

QString scaleSuffix()
{
    return screenScale() > 1.0 ? QStringLiteral("@%1x").arg(screenScale()) : QString();
}

// Lays the window out as it is now and lists what does not fit and what a keyboard or screen
// reader user could not name or reach; leaves its picture.
std::string inspect(QWidget* window, const QString& name)
{
    testsupport::processEvents();
    window->grab();
    // Drawing the window polishes what had not been drawn yet, and a polished widget, or a timer
    // that fired late in the pass above, can leave a layout request queued: the layout is checked
    // as it settles, with those delivered, and the ones they queue in turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(screenrender::savePng(window, QStringLiteral("layout-%1%2.png").arg(name, scaleSuffix()), screenScale()));
    const QStringList faults = screenrender::clippedTexts(window) + screenrender::unnamedControls(window);
    return screenrender::listed(faults);
}

} // namespace

TEST(Layout, EveryPageFitsTheSmallestWindowInBothAppearances)
{
    // The style the application starts with, so the pictures show its scroll bars and controls.
    KitControlStyle::install();
    SettingsApplication started(QStringLiteral("providers"));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    QWidget* window = &started.app.scene();
    window->resize(smallestWindow);
    ASSERT_EQ(window->size(), smallestWindow);

    for (const bool dark : {false, true}) {
        shell->setDarkMode(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QuillvoiceDestination destination : Destinations::all()) {
            shell->select(destination);
            const QString name = Destinations::rawValue(destination) + QLatin1Char('-') + look;
            EXPECT_EQ(inspect(window, name), "") << name.toStdString();
        }

        // The help page, in the sheet of the older tabs at the smallest size that sheet allows.
        shell->openLegacyTab(SidebarTab::help);
        LoftLegacySheet* sheet = shell->legacySheet();
        ASSERT_NE(sheet, nullptr);
        sheet->resize(sheet->minimumSize());
        ASSERT_TRUE(testsupport::waitUntil([&] {
            auto* help = sheet->findChild<HelpView*>();
            return help && help->isSettled() && help->viewModel().toolsLoaded();
        }, 30000));
        // The last change (the ffmpeg version in the acknowledgments) reaches the scroll area's
        // layout over a few turns of the event loop, one nested layout per turn.
        for (int turn = 0; turn < 10; ++turn)
            testsupport::processEvents();
        EXPECT_EQ(inspect(sheet, QStringLiteral("help-") + look), "") << "help";
        sheet->reject();
        testsupport::processEvents();

        // The task board in the same sheet, with and without the editor.
        shell->openLegacyTab(SidebarTab::tasks);
        LoftLegacySheet* tasksSheet = shell->legacySheet();
        ASSERT_NE(tasksSheet, nullptr);
        tasksSheet->resize(tasksSheet->minimumSize());
        auto* board = tasksSheet->findChild<TasksView*>();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(inspect(tasksSheet, QStringLiteral("tasks-") + look), "") << "tasks";
        // The board's list sheets.
        TasksViewModel& tasksModel = board->board();
        if (tasksModel.taskLists().isEmpty()) {
            ASSERT_EQ(testsupport::awaitTask(tasksModel.createTaskList(QStringLiteral("Groceries"))).value, true);
        }
        const auto inspectListSheet = [&](QDialog* listSheet, const QString& name) {
            ASSERT_NE(listSheet, nullptr) << name.toStdString();
            EXPECT_EQ(inspect(listSheet, name + look), "") << name.toStdString();
            listSheet->reject();
            testsupport::processEvents();
        };
        tasksModel.setShowNewTaskListDialog(true);
        inspectListSheet(board->listSheets()->newListSheet(), QStringLiteral("tasks-new-list-"));
        tasksModel.setShowTaskListSelectorDialog(true);
        inspectListSheet(board->listSheets()->pickerSheet(), QStringLiteral("tasks-list-picker-"));
        tasksModel.setShowEditTaskListDialog(true);
        inspectListSheet(board->listSheets()->editSheet(), QStringLiteral("tasks-edit-list-"));
        tasksModel.setShowAISpecificationsDialog(true);
        inspectListSheet(board->listSheets()->specificationsSheet(), QStringLiteral("tasks-specifications-"));
        QTest::mouseClick(board->header()->addTaskButton(), Qt::LeftButton);
        board->finishEditorAnimation();
        EXPECT_EQ(inspect(tasksSheet, QStringLiteral("tasks-editor-") + look), "") << "tasks editor";
        tasksSheet->reject();
        testsupport::processEvents();

        // The statistics screen, in the same sheet of the older Activity tab (More → Activity);
        // its fade is run to the end.
        shell->openLegacyTab(SidebarTab::activity);
        sheet = shell->legacySheet();
        ASSERT_NE(sheet, nullptr);
        sheet->resize(sheet->minimumSize());
        auto* statistics = sheet->findChild<ActivityView*>();
        ASSERT_NE(statistics, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return statistics->model().isDataLoaded() && !statistics->model().isBusy(); }));
        statistics->fade()->setCurrentTime(statistics->fade()->duration());
        for (int pass = 0; pass < 5; ++pass)
            testsupport::processEvents();
        EXPECT_EQ(inspect(sheet, QStringLiteral("statistics-") + look), "") << "statistics";
        sheet->reject();
        testsupport::processEvents();

        shell->select(QuillvoiceDestination::settings);
        auto* settings = qobject_cast<SettingsView*>(shell->currentPage());
        ASSERT_NE(settings, nullptr);
        // Vocabulary and Dictionary have no card: other pages open them through the pending tab.
        for (const SettingsTab tab : SettingsTabs::allCases() + QList<SettingsTab>{SettingsTab::vocabulary, SettingsTab::dictionary}) {
            if (!settings->card(tab) && tab != SettingsTab::vocabulary && tab != SettingsTab::dictionary)
                continue;
            settings->viewModel().selectTab(tab);
            const QString name = QStringLiteral("settings-") + SettingsTabs::rawValue(tab) + QLatin1Char('-') + look;
            EXPECT_EQ(inspect(window, name), "") << name.toStdString();
        }

        settings->viewModel().selectTab(SettingsTab::providers);
        auto* providers = qobject_cast<ProviderSettingsView*>(settings->currentPage());
        ASSERT_NE(providers, nullptr);
        QTest::mouseClick(providers->openAIRow(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return providers->detail() != nullptr && providers->detail()->isVisible(); }, 5000));
        const QString name = QStringLiteral("settings-openai-") + look;
        EXPECT_EQ(inspect(window, name), "") << name.toStdString();
    }
}

// "Format" without a verified key: the "API Key Required" sheet, whose way out ends on OpenAI's
// page in the settings.
TEST(Layout, FormatWithoutAKeyLeadsToOpenAIsSettings)
{
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    shell->select(QuillvoiceDestination::importFile);
    auto* page = qobject_cast<TranscribeFileView*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    auto* model = page->findChild<TranscribeFileViewModel*>();
    ASSERT_NE(model, nullptr);

    model->requestTidyUp();
    APIKeyRequiredView* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = page->findChild<APIKeyRequiredView*>();
        return sheet != nullptr && sheet->isVisible();
    }, 5000));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("API Key Required"));
    EXPECT_TRUE(sheet->messageLabel()->text().contains(QStringLiteral("<b>OpenAI</b>")));
    EXPECT_EQ(inspect(sheet, QStringLiteral("import-api-key-required")), "");

    QTest::mouseClick(sheet->openButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shell->selection() == QuillvoiceDestination::settings; }, 5000));
    auto* settings = qobject_cast<SettingsView*>(shell->currentPage());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::providers);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* providers = qobject_cast<ProviderSettingsView*>(settings->currentPage());
        return providers != nullptr && providers->detail() != nullptr && providers->detail()->isVisible();
    }, 5000)) << "OpenAI's detail page, not the list";
}

// A note dictated elsewhere brings the Notes page forward; one dictated while it is shown opens in
// its editor. The editor and the list dialogs fit in both appearances.
TEST(Layout, NotesSheetsFitAndADictatedNoteOpensTheEditor)
{
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    NotificationCenter& notifications = started.services.notificationCenter();
    const QVariantMap dictated{{QLatin1String(NotificationUserInfoKeys::noteText), QStringLiteral("call the printer people")}};
    shell->select(QuillvoiceDestination::history);
    notifications.post(QLatin1String(NotificationNames::createNoteWithText), {}, dictated);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shell->selection() == QuillvoiceDestination::notes; }, 5000));
    auto* page = qobject_cast<NotesView*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    testsupport::processEvents();
    EXPECT_EQ(page->editor(), nullptr) << "the page was not shown when the note came";

    notifications.post(QLatin1String(NotificationNames::createNoteWithText), {}, dictated);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->editor() != nullptr && page->editor()->isVisible(); }, 5000));
    EXPECT_EQ(page->editor()->textEditor()->toPlainText(), QStringLiteral("call the printer people"));

    for (const bool dark : {false, true}) {
        shell->setDarkMode(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!page->editor())
            page->newNote();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->editor() && page->editor()->isVisible(); }, 5000));
        EXPECT_EQ(inspect(page->editor(), QStringLiteral("notes-editor-") + look), "") << look.toStdString();
        page->closeEditor();
        page->viewModel().setShowingListSelector(true);
        EXPECT_EQ(inspect(page->listSelectorDialog(), QStringLiteral("notes-list-selector-") + look), "") << look.toStdString();
        page->viewModel().setShowingListSelector(false);
        page->viewModel().setShowingNewList(true);
        EXPECT_EQ(inspect(page->newListDialog(), QStringLiteral("notes-new-list-") + look), "") << look.toStdString();
        page->viewModel().setShowingNewList(false);
        page->viewModel().editActiveList();
        EXPECT_EQ(inspect(page->editListDialog(), QStringLiteral("notes-edit-list-") + look), "") << look.toStdString();
        page->viewModel().setShowingEditList(false);
        testsupport::processEvents();
    }
}

// A dictated task text opens the board in its sheet with the editor on a new task, once.
TEST(Layout, ADictatedTaskOpensTheBoardsEditorOnce)
{
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    started.services.notificationCenter().post(QStringLiteral("CreateTaskWithText"), {},
                                               {{QStringLiteral("taskText"), QStringLiteral("renew the parking permit")}});
    TasksView* board = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        board = shell->legacySheet() ? shell->legacySheet()->findChild<TasksView*>() : nullptr;
        return board && board->editor();
    }, 5000));
    EXPECT_TRUE(board->editor()->model().isNew());
    EXPECT_EQ(board->editor()->model().description(), QStringLiteral("renew the parking permit"));
    EXPECT_FALSE(started.services.coordinator().pendingCreateTaskText());
    board->takePendingText();
    EXPECT_TRUE(board->isShowingEditor());
}

// Return presses the focused button on a page, as Space does, not only in dialogs.
TEST(Layout, ReturnPressesTheFocusedButton)
{
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    shell->select(QuillvoiceDestination::importFile);
    QWidget* page = shell->currentPage();
    ASSERT_NE(page, nullptr);
    auto* viewModels = page->findChild<QAbstractButton*>(QStringLiteral("transcribeFileView.viewModels"));
    ASSERT_NE(viewModels, nullptr);
    started.app.scene().activateWindow();
    viewModels->setFocus();
    QTest::keyClick(viewModels, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shell->selection() == QuillvoiceDestination::settings; }, 5000));

    // A sidebar card, read as a page tab, is pressed the same way.
    LoftSidebarCard* history = shell->sidebarCard(QuillvoiceDestination::history);
    history->setFocus();
    QTest::keyClick(history, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shell->selection() == QuillvoiceDestination::history; }, 5000));
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(history);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_TRUE(tab->state().selected);
    EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("History"));
}

// The meetings page with saved meetings, and an open meeting's workspace on its Setup tab, fit
// the smallest window in both appearances; the sidebar gives way while the workspace is open.
TEST(Layout, MeetingsLibraryAndAnOpenWorkspaceFit)
{
    KitControlStyle::install();
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    QWidget* window = &started.app.scene();
    window->resize(smallestWindow);
    MeetingLibrary& library = started.services.meetingLibrary();
    // The application reads the library in the background; the saves below are kept either way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !library.isLoading(); }, 10000));
    for (const QString& title : {QStringLiteral("Acme discovery with the operations team"), QStringLiteral("Globex follow-up")}) {
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = title;
        meeting.company = QStringLiteral("Acme Industrial Holdings");
        meeting.durationSeconds = 3725;
        library.save(meeting);
    }
    for (const bool dark : {false, true}) {
        shell->setDarkMode(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        shell->select(QuillvoiceDestination::meetings);
        auto* page = qobject_cast<MeetingAgentView*>(shell->currentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(inspect(window, QStringLiteral("meetings-library-") + look), "") << look.toStdString();
        page->openMeeting(library.meetings().first());
        ASSERT_NE(page->workspace(), nullptr);
        EXPECT_TRUE(shell->isMeetingWorkspaceOpen());
        EXPECT_EQ(inspect(window, QStringLiteral("meetings-workspace-") + look), "") << look.toStdString();
        MeetingWorkspaceView* workspace = page->workspace()->view();
        // The Setup tab scrolled to its presentation design editor.
        auto* setup = qobject_cast<QScrollArea*>(workspace->tabPane(WorkspaceTab::setup));
        ASSERT_NE(setup, nullptr);
        ASSERT_NE(workspace->setupTab()->designEditor(), nullptr);
        setup->verticalScrollBar()->setValue(workspace->setupTab()->designEditor()->mapTo(workspace->setupTab(), QPoint()).y());
        EXPECT_EQ(inspect(window, QStringLiteral("meetings-design-editor-") + look), "") << look.toStdString();
        setup->verticalScrollBar()->setValue(0);
        workspace->selectTab(WorkspaceTab::conversation);
        auto* conversation = workspace->findChild<MeetingConversationTab*>();
        ASSERT_NE(conversation, nullptr);
        // The tab paints its lower parts a turn or two after its first paint.
        ASSERT_TRUE(testsupport::waitUntil([&] { return conversation->isComplete(); }));
        EXPECT_EQ(inspect(window, QStringLiteral("meetings-meeting-tab-") + look), "") << look.toStdString();
        workspace->selectTab(WorkspaceTab::files);
        EXPECT_NE(workspace->findChild<MeetingFilesView*>(), nullptr);
        EXPECT_EQ(inspect(window, QStringLiteral("meetings-transcripts-tab-") + look), "") << look.toStdString();
        workspace->selectTab(WorkspaceTab::setup);
        shell->select(QuillvoiceDestination::history);
        EXPECT_FALSE(shell->isMeetingWorkspaceOpen());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !started.services.meetingWorkspaces().isClosing(); }, 10000));
    }
}

// A home with fifty-one styles, at the smallest window and at a large one: the list of styles
// scrolls and every row keeps its height; a style created while the list is scrolled to the top
// comes into view at its end.
TEST(Layout, FiftyOneStylesScrollAndKeepTheirHeight)
{
    KitScrollBarStyle::install();
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    QWidget* window = &started.app.scene();
    ModesViewModel& modes = started.services.modesViewModel();
    while (modes.modes().size() < 51)
        modes.createMode();
    shell->select(QuillvoiceDestination::styles);
    auto* page = qobject_cast<ModesView*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 51);
    for (const QSize size : {smallestWindow, QSize(1400, 900)}) {
        window->resize(size);
        const QString name = QStringLiteral("styles-51-%1x%2").arg(size.width()).arg(size.height());
        EXPECT_EQ(inspect(window, name), "") << name.toStdString();
        int shorter = 0;
        for (LoftSidebarCard* row : page->rows())
            shorter += row->height() < row->minimumSizeHint().height() ? 1 : 0;
        EXPECT_EQ(shorter, 0) << name.toStdString();
        EXPECT_GT(page->rowsArea()->verticalScrollBar()->maximum(), 0) << name.toStdString();
    }

    page->rowsArea()->verticalScrollBar()->setValue(0);
    modes.createMode();
    testsupport::processEvents();
    LoftSidebarCard* created = page->rows().last();
    ASSERT_TRUE(created->isSelected());
    QWidget* viewport = page->rowsArea()->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(created->mapTo(viewport, QPoint()), created->size())));
}

namespace {

// The rows the visible item views of `root` hold, together.
int listedRows(QWidget* root)
{
    int rows = 0;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (view->isVisibleTo(root) && view->model())
            rows += view->model()->rowCount(view->rootIndex());
    }
    return rows;
}

// What does not fit in `root` as it is now: cut texts and rows lower than they need.
std::string cutShort(QWidget* root, const QString& picture)
{
    // What a page animates as it opens or scrolls (a fade, a chart drawing itself) has ended by the
    // time a user looks: the tests' animation clock moves only when told.
    testsupport::advanceAnimations(1000);
    root->grab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    testsupport::processEvents();
    EXPECT_TRUE(screenrender::savePng(root, QStringLiteral("layout-large-%1%2.png").arg(picture, scaleSuffix()), screenScale()));
    return screenrender::listed(screenrender::clippedTexts(root) + screenrender::shortRows(root));
}

} // namespace

// The pages that list a long-time user's data, filled with it, at the smallest window (and, in
// the second run, at 200 %): at the top of their lists, halfway down and at the end, every row on
// show keeps the height it needs and no text is cut.
TEST(Layout, PagesOfALargeHomeKeepTheirRowsAndTexts)
{
    ASSERT_TRUE(largehome::fill());
    KitControlStyle::install();
    SettingsApplication started(QStringLiteral(""));
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    QWidget* window = &started.app.scene();
    window->resize(smallestWindow);
    ASSERT_EQ(window->size(), smallestWindow);

    // A page of the window, shown once its list holds at least `rows` rows.
    const auto destination = [&](QuillvoiceDestination page, int rows) {
        return [&, page, rows]() -> QWidget* {
            shell->select(page);
            return testsupport::waitUntil([&] { return listedRows(window) >= rows; }, 30000) ? window : nullptr;
        };
    };
    // A page in the sheet of the older tabs, at the smallest size the sheet allows.
    const auto legacySheet = [&](SidebarTab tab, const std::function<bool(QWidget*)>& ready) {
        return [&, tab, ready]() -> QWidget* {
            shell->openLegacyTab(tab);
            LoftLegacySheet* sheet = shell->legacySheet();
            if (!sheet)
                return nullptr;
            sheet->resize(sheet->minimumSize());
            return testsupport::waitUntil([&] { return ready(sheet); }, 30000) ? sheet : nullptr;
        };
    };
    struct Page {
        QString name;
        std::function<QWidget*()> open;
    };
    const Page pages[] = {
        {QStringLiteral("history"), destination(QuillvoiceDestination::history, 1)},
        {QStringLiteral("notes"), destination(QuillvoiceDestination::notes, 1)},
        {QStringLiteral("notes-other-layout"),
         [&]() -> QWidget* {
             auto* notes = qobject_cast<NotesView*>(shell->currentPage());
             if (!notes)
                 return nullptr;
             notes->layoutSwitch()->click();
             return testsupport::waitUntil([&] { return listedRows(window) >= 1; }, 30000) ? window : nullptr;
         }},
        {QStringLiteral("tasks"), legacySheet(SidebarTab::tasks, [](QWidget* sheet) { return listedRows(sheet) >= 1; })},
        {QStringLiteral("styles"),
         [&]() -> QWidget* {
             shell->select(QuillvoiceDestination::styles);
             auto* styles = qobject_cast<ModesView*>(shell->currentPage());
             return styles && testsupport::waitUntil([&] { return styles->rows().size() >= largehome::styles; }, 30000) ? window : nullptr;
         }},
        {QStringLiteral("dictionary"), destination(QuillvoiceDestination::dictionary, largehome::dictionaryWords)},
        {QStringLiteral("replacements"), destination(QuillvoiceDestination::wordReplacements, largehome::replacements)},
        {QStringLiteral("meetings"), destination(QuillvoiceDestination::meetings, largehome::meetings)},
        {QStringLiteral("activity"),
         [&]() -> QWidget* {
             shell->select(QuillvoiceDestination::activity);
             auto* dashboard = qobject_cast<QuillvoiceDashboard*>(shell->currentPage());
             return dashboard && testsupport::waitUntil([&] {
                        return !dashboard->model().isLoading() && dashboard->transcriptionsValue()->text() != QStringLiteral("0");
                    }, 30000)
                        ? window
                        : nullptr;
         }},
        {QStringLiteral("statistics"), legacySheet(SidebarTab::activity, [](QWidget* sheet) {
             auto* statistics = sheet->findChild<ActivityView*>();
             if (!statistics || !statistics->model().isDataLoaded() || statistics->model().isBusy())
                 return false;
             statistics->fade()->setCurrentTime(statistics->fade()->duration());
             return true;
         })},
    };
    for (const Page& page : pages) {
        QWidget* root = page.open();
        ASSERT_NE(root, nullptr) << page.name.toStdString() << " did not show its data";
        for (const int percent : {0, 50, 100}) {
            for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
                if (bar->orientation() == Qt::Vertical && bar->isVisibleTo(root))
                    bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * percent / 100);
            }
            const QString where = QStringLiteral("%1-%2").arg(page.name).arg(percent);
            EXPECT_EQ(cutShort(root, where), "") << where.toStdString();
        }
        if (auto* sheet = qobject_cast<LoftLegacySheet*>(root)) {
            sheet->reject();
            testsupport::processEvents();
        }
    }
}
