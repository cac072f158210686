#include "ScreenRender.h"
#include "TestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "ui/LoftPalette.h"
#include "ui/ThemePalette.h"
#include "ui/kit/KitControlStyle.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftDialogChrome.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/kit/SymbolTile.h"
#include "ui/kit/SymbolToolButton.h"
#include "ui/shell/ContentToolbar.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/EmptyDestinationPage.h"
#include "ui/shell/LoftLegacySheet.h"
#include "ui/shell/MainContent.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using testsupport::processEvents;
using testsupport::waitUntil;

namespace {

struct Shell {
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    QStringList built;
    std::unique_ptr<ContentView> view;

    explicit Shell(bool withPages = true)
    {
        ShellPages pages;
        if (withPages) {
            // A history page and a task board that say who they are.
            pages.setPage(QuillvoiceDestination::history, [this](ContentView&) {
                built << QStringLiteral("history");
                auto* page = new QWidget;
                page->setObjectName(QStringLiteral("historyPage"));
                return page;
            });
            pages.setShareButton([](QWidget* parent) {
                auto* share = new QPushButton(QStringLiteral("Share"), parent);
                share->setObjectName(QStringLiteral("toolbar.share"));
                share->setAccessibleName(QStringLiteral("Share Quillvoice"));
                return share;
            });
            pages.setLegacyPage(SidebarTab::tasks, [this](ContentView&) {
                built << QStringLiteral("tasks");
                auto* page = new QWidget;
                page->setObjectName(QStringLiteral("taskBoard"));
                return page;
            });
        }
        view = std::make_unique<ContentView>(std::move(pages), defaults, notifications);
        view->resize(1088, 699);
        view->show();
    }
    void navigate(const QVariant& object) { notifications.post(QLatin1String(NotificationNames::navigateToTab), object); }
    LoftLegacySheet* sheet() const { return view->legacySheet(); }
};

TEST(ShellTest, DestinationsAndTabsInOrderWithTheirRawValues)
{
    const QList<QuillvoiceDestination> all = Destinations::all();
    ASSERT_EQ(all.size(), 9);
    QStringList raw;
    for (QuillvoiceDestination destination : all) {
        raw << Destinations::rawValue(destination);
        EXPECT_EQ(Destinations::fromRawValue(Destinations::rawValue(destination)), destination);
    }
    EXPECT_EQ(raw, (QStringList{"activity", "notes", "meetings", "styles", "wordReplacements", "dictionary", "importFile", "history",
                                "settings"}));
    for (const char* text : {"Activity", "notesV4", "", " history", "importfile"})
        EXPECT_FALSE(Destinations::fromRawValue(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_EQ(Destinations::title(QuillvoiceDestination::wordReplacements), QStringLiteral("Replacements"));

    QStringList titles;
    for (SidebarTab tab : allSidebarTabs())
        titles << sidebarTabTitle(tab);
    EXPECT_EQ(titles, (QStringList{"Activity", "Notes", "Tasks", "Tools", "Import", "History", "Settings", "Hub"}));
}

TEST(ShellTest, NavigateToTabReachesTheRightPage)
{
    Shell shell;
    const struct {
        SidebarTab tab;
        QuillvoiceDestination expected;
    } routes[] = {{SidebarTab::history, QuillvoiceDestination::history},
                  {SidebarTab::notesV4, QuillvoiceDestination::notes},
                  {SidebarTab::tools, QuillvoiceDestination::settings},
                  {SidebarTab::transcribe, QuillvoiceDestination::importFile},
                  {SidebarTab::localTranscription, QuillvoiceDestination::settings}};
    for (const auto& route : routes) {
        shell.navigate(QVariant::fromValue(route.tab));
        EXPECT_EQ(shell.view->selection(), route.expected) << sidebarTabTitle(route.tab).toStdString();
        EXPECT_TRUE(shell.view->sidebarCard(route.expected)->isChecked());
        EXPECT_EQ(shell.sheet(), nullptr);
    }
    // The registered page is built for its destination; the others are empty pages named so.
    shell.navigate(QVariant::fromValue(SidebarTab::history));
    EXPECT_EQ(shell.view->currentPage()->objectName(), QStringLiteral("historyPage"));
    QPointer<QWidget> history = shell.view->currentPage();
    shell.navigate(QVariant::fromValue(SidebarTab::transcribe));
    EXPECT_EQ(shell.view->currentPage()->objectName(), QStringLiteral("emptyPage.importFile"));
    // Switching discarded the previous page with its state.
    EXPECT_TRUE(history.isNull());

    // No object, a text naming a tab, or a number: nothing changes.
    for (const QVariant& object : {QVariant(), QVariant(QStringLiteral("tasks")), QVariant(2)}) {
        shell.navigate(object);
        EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::importFile);
        EXPECT_EQ(shell.sheet(), nullptr);
    }
}

TEST(ShellTest, ShowSettingsSelectsSettingsAndLeavesItAlone)
{
    Shell shell;
    shell.notifications.post(QLatin1String(NotificationNames::showSettings));
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::settings);
    QPointer<QWidget> page = shell.view->currentPage();
    shell.notifications.post(QLatin1String(NotificationNames::showSettings), QStringLiteral("any object"));
    EXPECT_EQ(shell.view->currentPage(), page.data());
}

TEST(ShellTest, TasksHelpAndActivityOpenTheLegacySheetAndKeepTheSelection)
{
    Shell shell;
    shell.view->select(QuillvoiceDestination::dictionary);
    shell.navigate(QVariant::fromValue(SidebarTab::tasks));
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::dictionary);
    EXPECT_EQ(shell.view->legacyDestination(), SidebarTab::tasks);
    EXPECT_EQ(shell.sheet()->chrome()->titleLabel()->text(), QStringLiteral("Tasks"));
    EXPECT_EQ(shell.sheet()->chrome()->subtitleLabel()->text(), QStringLiteral("More from Quillvoice."));
    EXPECT_EQ(shell.sheet()->chrome()->symbolTile()->symbol(), QStringLiteral("checklist"));
    EXPECT_EQ(shell.sheet()->content()->page()->objectName(), QStringLiteral("taskBoard"));
    EXPECT_EQ(shell.sheet()->windowModality(), Qt::WindowModal);
    // 10 from the sides, 12 from the top, 22 from the bottom.
    EXPECT_EQ(shell.sheet()->content()->layout()->contentsMargins(), QMargins(10, 12, 10, 22));

    // Done closes it and the selection stays; a second request opens it afresh.
    QTest::mouseClick(shell.sheet()->chrome()->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.sheet() == nullptr; }));
    EXPECT_FALSE(shell.view->legacyDestination().has_value());
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::dictionary);
    shell.navigate(QVariant::fromValue(SidebarTab::tasks));
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.built.count(QStringLiteral("tasks")), 2);

    // Help while the task board is open: the sheet turns to the help page (no page of its own
    // yet: an empty one, named so). Escape closes it.
    shell.navigate(QVariant::fromValue(SidebarTab::help));
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.sheet()->chrome()->titleLabel()->text(), QStringLiteral("Hub"));
    EXPECT_EQ(shell.sheet()->chrome()->symbolTile()->symbol(), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(shell.sheet()->content()->page()->objectName(), QStringLiteral("emptyPage.help"));
    shell.sheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.sheet()));
    QTest::keyClick(shell.sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shell.sheet() == nullptr; }));
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::dictionary);

    // The older Activity tab is the statistics screen in the sheet; the Activity destination
    // stays the dashboard and the selection does not move.
    shell.navigate(QVariant::fromValue(SidebarTab::activity));
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.view->legacyDestination(), SidebarTab::activity);
    EXPECT_EQ(shell.sheet()->chrome()->titleLabel()->text(), QStringLiteral("Activity"));
    EXPECT_EQ(shell.sheet()->content()->page()->objectName(), QStringLiteral("emptyPage.activity"));
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::dictionary);
}

TEST(ShellTest, ToolbarActsOnTheShellAndTheStoredSettings)
{
    Shell shell;
    ContentToolbar* toolbar = shell.view->toolbar();
    EXPECT_EQ(toolbar->sidebarButton()->accessibleName(), QStringLiteral("Hide Sidebar"));
    QTest::mouseClick(toolbar->sidebarButton(), Qt::LeftButton);
    EXPECT_FALSE(shell.view->isSidebarVisible());
    EXPECT_EQ(toolbar->sidebarButton()->accessibleName(), QStringLiteral("Show Sidebar"));
    // The sidebar slides on the tests' animation clock.
    EXPECT_TRUE(shell.view->sidebarColumn()->isVisible());
    testsupport::advanceAnimations(220);
    EXPECT_FALSE(shell.view->sidebarColumn()->isVisible());
    QTest::mouseClick(toolbar->sidebarButton(), Qt::LeftButton);
    testsupport::advanceAnimations(220);
    EXPECT_EQ(shell.view->sidebarColumn()->width(), 240);

    // An open meeting workspace hides the sidebar and disables the button; closing it brings the
    // sidebar back only while the user still wants it.
    shell.view->setMeetingWorkspaceOpen(true);
    EXPECT_FALSE(shell.view->sidebarColumn()->isVisible());
    EXPECT_FALSE(toolbar->sidebarButton()->isEnabled());
    shell.view->setMeetingWorkspaceOpen(false);
    EXPECT_TRUE(shell.view->sidebarColumn()->isVisible());
    EXPECT_TRUE(toolbar->sidebarButton()->isEnabled());

    // The appearance button writes the stored choice and turns the shell at once.
    shell.view->setDarkMode(true);
    EXPECT_EQ(toolbar->appearanceButton()->accessibleName(), QStringLiteral("Use Light Appearance"));
    EXPECT_EQ(toolbar->appearanceButton()->symbol(), QStringLiteral("sun.max"));
    QTest::mouseClick(toolbar->appearanceButton(), Qt::LeftButton);
    EXPECT_FALSE(shell.defaults.boolValue(QLatin1String(UserDefaultsKeys::selectedTheme)));
    EXPECT_EQ(appearanceOf(shell.view->palette()), Appearance::light);
    EXPECT_EQ(toolbar->appearanceButton()->accessibleName(), QStringLiteral("Use Dark Appearance"));
    EXPECT_EQ(toolbar->appearanceButton()->symbol(), QStringLiteral("moon"));

    // The see-through switch is stored; it starts on.
    EXPECT_TRUE(toolbar->transparentWindowAction()->isChecked());
    toolbar->transparentWindowAction()->trigger();
    EXPECT_FALSE(shell.defaults.boolValue(QLatin1String(UserDefaultsKeys::quillVoiceTransparentWindow)));
    EXPECT_FALSE(shell.view->isTransparent());

    // The "More" entries route like the notification.
    const auto trigger = [&](const char* name) {
        QAction* action = toolbar->moreMenu()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    trigger("toolbar.more.import");
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::importFile);
    trigger("toolbar.more.tools");
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::settings);
    trigger("toolbar.more.hub");
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::settings);
    trigger("toolbar.more.activity");
    ASSERT_NE(shell.sheet(), nullptr);
    EXPECT_EQ(shell.view->legacyDestination(), SidebarTab::activity);
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::settings);
    shell.sheet()->reject();
}

// Tab walks the toolbar's controls in the order they stand on screen, left to right.
TEST(ShellTest, TabWalksTheToolbarInScreenOrder)
{
    Shell shell;
    ContentToolbar* toolbar = shell.view->toolbar();
    processEvents();
    QList<QWidget*> byPosition;
    for (QWidget* widget : toolbar->findChildren<QWidget*>()) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
            byPosition.append(widget);
    }
    ASSERT_GE(byPosition.size(), 5);
    std::sort(byPosition.begin(), byPosition.end(), [toolbar](QWidget* a, QWidget* b) {
        return a->mapTo(toolbar, QPoint()).x() < b->mapTo(toolbar, QPoint()).x();
    });
    QList<QWidget*> byTab;
    QWidget* widget = byPosition.constFirst();
    for (qsizetype i = 0; i < byPosition.size(); ++i) {
        byTab.append(widget);
        do
            widget = widget->nextInFocusChain();
        while (!byPosition.contains(widget) && widget != byPosition.constFirst());
    }
    QStringList expected, walked;
    for (QWidget* each : byPosition)
        expected << each->objectName();
    for (QWidget* each : byTab)
        walked << each->objectName();
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(expected, (QStringList{QStringLiteral("toolbar.sidebar"), QStringLiteral("toolbar.support"), QStringLiteral("toolbar.share"),
                                     QStringLiteral("toolbar.appearance"), QStringLiteral("toolbar.more")}));
}

// While the "More" menu is open, screen readers walking down from the window find it under the
// toolbar, with its entries; closed, it is not there.
TEST(ShellTest, TheOpenMoreMenuIsInTheAccessibilityTree)
{
    Shell shell;
    ContentToolbar* toolbar = shell.view->toolbar();
    QMenu* menu = toolbar->moreMenu();
    const auto findMenu = [&]() -> QAccessibleInterface* {
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(shell.view.get())};
        while (!pending.isEmpty()) {
            QAccessibleInterface* each = pending.takeFirst();
            if (!each)
                continue;
            if (each->object() == menu)
                return each;
            for (int i = 0; i < each->childCount(); ++i)
                pending.append(each->child(i));
        }
        return nullptr;
    };
    EXPECT_EQ(findMenu(), nullptr);
    QTest::mouseClick(toolbar->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAccessibleInterface* found = findMenu();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->role(), QAccessible::PopupMenu);
    // The toolbar knows where in its list the menu is.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolbar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->child(bar->indexOfChild(found))->object(), menu);
    QStringList entries;
    for (int i = 0; i < found->childCount(); ++i)
        entries << found->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(entries.contains(QStringLiteral("Transparent Window"))) << entries.join(QLatin1Char(',')).toStdString();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(findMenu(), nullptr);
}

// The "More" menu opens below its button with their right edges together, inside the window, the
// first time as every time after (the symbols it gets as it opens make it wider), in either
// appearance.
TEST(ShellTest, TheMoreMenuOpensUnderItsButtonFromTheFirstTime)
{
    KitControlStyle::install(); // the application's style, in which the symbols take room of their own
    Shell shell(false);
    // The window stands clear of the screen's right edge, which would push the menu back.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    shell.view->resize(820, 560);
    shell.view->move(screen.right() - shell.view->width() - 120, screen.top());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.view.get()));
    processEvents();
    ContentToolbar* toolbar = shell.view->toolbar();
    QMenu* menu = toolbar->moreMenu();
    const QRect window(shell.view->mapToGlobal(QPoint()), shell.view->size());
    const QRect button(toolbar->moreButton()->mapToGlobal(QPoint()), toolbar->moreButton()->size());
    ASSERT_LT(window.right() + 100, screen.right());
    for (const bool dark : {true, true, false}) {
        shell.view->setDarkMode(dark);
        QTest::mouseClick(toolbar->moreButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        const QRect placed = menu->geometry();
        menu->close();
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_EQ(placed.right(), button.right()) << (dark ? "dark: " : "light: ") << placed.x() << "," << placed.y() << " " << placed.width();
        EXPECT_EQ(placed.top(), button.bottom() + 1);
        EXPECT_LE(placed.right(), window.right());
    }
}

// The columns of `row` in which something stands out from the menu's ground, as runs of
// neighbouring columns (a symbol, a word): [first, last] each.
QList<std::pair<int, int>> inkRuns(const QImage& picture, const QRect& row, const QColor& ground)
{
    QList<std::pair<int, int>> runs;
    for (int x = row.left(); x <= row.right(); ++x) {
        bool ink = false;
        for (int y = row.top(); y <= row.bottom() && !ink; ++y)
            ink = screenrender::contrast(picture.pixelColor(x, y), ground) >= 1.5;
        if (!ink)
            continue;
        // Letters of one word stand closer than this.
        if (!runs.isEmpty() && x - runs.last().second <= 4)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// The "More" menu as the application draws it, the kit's style over the desktop's, with the
// see-through switch off and on (pictures in the artefact folder). In either appearance the
// switch's state is a mark of its own that reads against the menu, the switch's symbol looks the
// same either way, and the "More" heading starts where the entries' titles do.
TEST(ShellTest, TheMoreMenuShowsTheSwitchStateInBothAppearances)
{
    KitControlStyle::install();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(suffix.toStdString());
        Shell shell(false);
        shell.view->setDarkMode(appearance == Appearance::dark);
        ContentToolbar* toolbar = shell.view->toolbar();
        QMenu* menu = toolbar->moreMenu();
        QImage pictures[2];
        for (const bool on : {false, true}) {
            shell.view->setTransparentWindow(on);
            QTest::mouseClick(toolbar->moreButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
            menu->setActiveAction(nullptr);
            processEvents();
            pictures[on] = menu->grab().toImage();
            pictures[on].save(screenrender::artefactPath(QStringLiteral("more-menu-%1-%2.png").arg(suffix, on ? QStringLiteral("on") : QStringLiteral("off"))));
            menu->close();
            ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        }
        const QImage& off = pictures[0];
        const QImage& on = pictures[1];
        ASSERT_EQ(off.size(), on.size());
        const QColor ground = LoftPalette::windowBase().resolve(appearance);
        const QRect row = menu->actionGeometry(toolbar->transparentWindowAction());
        EXPECT_EQ(off.pixelColor(row.right() - 2, row.center().y()).rgb(), ground.rgb());

        // Off: the symbol, then the title.
        const QList<std::pair<int, int>> offRuns = inkRuns(off, row, ground);
        ASSERT_GE(offRuns.size(), 2);
        const QRect symbol(QPoint(offRuns.at(0).first, row.top()), QPoint(offRuns.at(0).second, row.bottom()));
        for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
            for (int x = symbol.left() - 2; x <= symbol.right() + 2; ++x)
                ASSERT_EQ(on.pixel(x, y), off.pixel(x, y)) << "the symbol changes where it stands, at " << x << "," << y;
        }
        qreal mark = 1;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                if (on.pixel(x, y) != off.pixel(x, y))
                    mark = std::max(mark, screenrender::contrast(on.pixelColor(x, y), ground));
            }
        }
        EXPECT_GE(mark, 3.0) << "the state is to show against the menu";

        // The heading starts with the titles.
        QAction* heading = nullptr;
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() && action->text() == QStringLiteral("More"))
                heading = action;
            if (action->objectName() == QStringLiteral("toolbar.more.activity"))
                entry = action;
        }
        ASSERT_TRUE(heading && entry);
        const QList<std::pair<int, int>> headingRuns = inkRuns(off, menu->actionGeometry(heading), ground);
        const QList<std::pair<int, int>> entryRuns = inkRuns(off, menu->actionGeometry(entry), ground);
        ASSERT_FALSE(headingRuns.isEmpty());
        ASSERT_GE(entryRuns.size(), 2);
        EXPECT_NEAR(headingRuns.first().first, entryRuns.at(1).first, 2);
    }
}

TEST(ShellTest, StoredChoicesSurviveANewShell)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    {
        ContentView first(ShellPages(), defaults, notifications);
        EXPECT_TRUE(first.isTransparentWindow());
        first.setTransparentWindow(false);
        first.setDarkMode(false);
    }
    ContentView second(ShellPages(), defaults, notifications);
    EXPECT_FALSE(second.isTransparentWindow());
    EXPECT_FALSE(second.isDarkMode());
    EXPECT_EQ(second.selection(), QuillvoiceDestination::activity);
}

// Without a stored choice the shell takes the desktop's appearance and follows its changes; a
// choice made with the toolbar then holds.
TEST(ShellTest, AppearanceFollowsTheDesktopUntilTheUserChooses)
{
    const QPalette desktop = QApplication::palette();
    Shell shell(false);
    QApplication::setPalette(ThemePalette::make(Appearance::dark));
    EXPECT_TRUE(shell.view->isDarkMode());
    EXPECT_EQ(appearanceOf(shell.view->palette()), Appearance::dark);
    QApplication::setPalette(ThemePalette::make(Appearance::light));
    EXPECT_EQ(appearanceOf(shell.view->palette()), Appearance::light);
    shell.view->setDarkMode(true);
    QApplication::setPalette(ThemePalette::make(Appearance::light));
    EXPECT_EQ(appearanceOf(shell.view->palette()), Appearance::dark);
    QApplication::setPalette(desktop);
}

// Menus, the menu bar and alerts are windows of their own; made after the choice, they still
// take the application's appearance, whichever way it differs from the desktop's.
TEST(ShellTest, MenusAndAlertsFollowTheChosenAppearanceNotTheDesktop)
{
    const QPalette desktop = QApplication::palette();
    for (const Appearance chosen : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(chosen == Appearance::light ? "light on a dark desktop" : "dark on a light desktop");
        const Appearance other = chosen == Appearance::light ? Appearance::dark : Appearance::light;
        QApplication::setPalette(ThemePalette::make(other));
        const QColor window = ThemePalette::make(chosen).color(QPalette::Window);
        {
            Shell shell(false);
            shell.view->setDarkMode(chosen == Appearance::dark);
            QMenu menu(shell.view.get());
            QMenuBar bar;
            QMessageBox alert(QMessageBox::Warning, QStringLiteral("Title"), QStringLiteral("Message"));
            // Widgets take class-wide palettes when they are polished, as they are before showing.
            for (QWidget* widget : {static_cast<QWidget*>(&menu), static_cast<QWidget*>(&bar), static_cast<QWidget*>(&alert)})
                widget->ensurePolished();
            EXPECT_EQ(menu.palette().color(QPalette::Window), window);
            EXPECT_EQ(bar.palette().color(QPalette::Window), window);
            EXPECT_EQ(alert.palette().color(QPalette::Window), window);

            // The desktop changing its mind does not move them off the choice either.
            QApplication::setPalette(ThemePalette::make(chosen));
            QApplication::setPalette(ThemePalette::make(other));
            EXPECT_EQ(menu.palette().color(QPalette::Window), window);
            QMessageBox later;
            later.ensurePolished();
            EXPECT_EQ(later.palette().color(QPalette::Window), window);
        }
        // Without the window, menus go back to the desktop's appearance.
        QMenu menu;
        menu.ensurePolished();
        EXPECT_EQ(appearanceOf(menu.palette()), other);
    }
    QApplication::setPalette(desktop);
}

TEST(ShellTest, VersionText)
{
    EXPECT_EQ(ContentView::appVersionText(QStringLiteral("2.3"), QStringLiteral("41")), QStringLiteral("v2.3.41"));
    EXPECT_EQ(ContentView::appVersionText(QString(), QString()), QStringLiteral("v1.0.1"));
}

TEST(ShellTest, KeyboardReachesEverySidebarCard)
{
    Shell shell;
    shell.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.view.get()));
    LoftSidebarCard* history = shell.view->sidebarCard(QuillvoiceDestination::history);
    history->setFocus();
    QTest::keyClick(history, Qt::Key_Space);
    EXPECT_EQ(shell.view->selection(), QuillvoiceDestination::history);
    EXPECT_TRUE(history->isChecked());
    // Exactly one card is selected.
    int selected = 0;
    for (QuillvoiceDestination destination : Destinations::all())
        selected += shell.view->sidebarCard(destination)->isChecked() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    // Clicking the selected card keeps it selected.
    QTest::keyClick(history, Qt::Key_Space);
    EXPECT_TRUE(history->isChecked());
}

// The shell in each appearance, at its smallest and its ideal size, at 100 % and 200 %, with
// nothing cut off and every control named.
TEST(ShellTest, RendersInLightAndDarkAtEverySize)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Shell shell(false);
        shell.view->setDarkMode(appearance == Appearance::dark);
        shell.view->select(QuillvoiceDestination::dictionary);
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(820, 560), QSize(1088, 699)}) {
            shell.view->resize(size);
            processEvents();
            shell.view->grab();
            const QString name = QStringLiteral("shell-%1-%2x%3").arg(suffix).arg(size.width()).arg(size.height());
            EXPECT_TRUE(screenrender::savePng(shell.view.get(), name + QStringLiteral(".png")));
            EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(shell.view.get())), "") << name.toStdString();
            EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(shell.view.get())), "") << name.toStdString();
        }
        EXPECT_TRUE(screenrender::savePng(shell.view.get(), QStringLiteral("shell-%1@2x.png").arg(suffix), 2.0));

        shell.navigate(QVariant::fromValue(SidebarTab::help));
        ASSERT_NE(shell.sheet(), nullptr);
        shell.sheet()->resize(920, 620);
        processEvents();
        EXPECT_TRUE(screenrender::savePng(shell.sheet(), QStringLiteral("legacy-sheet-%1.png").arg(suffix)));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(shell.sheet())), "");
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(shell.sheet())), "");
        shell.sheet()->reject();
    }
}

} // namespace
