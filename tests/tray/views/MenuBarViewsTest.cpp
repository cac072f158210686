// The tray menu, popover and detached panel, the quick controls, the mode override picker and the
// shortcut recorder, on the offscreen platform.
#include "MenuBarFixture.h"
#include "ScreenRender.h"

#include "platform/GlobalShortcut.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "tray/views/DetachedPanel.h"
#include "settings/views/ModeOverrideView.h"
#include "settings/views/ShortcutRecorder.h"
#include "tray/views/TrayPopover.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using settingsviewtest::MenuBarFixture;

namespace {

// Lists a menu's action texts in order, writing each separator as "---" so tests can check where
// dividers fall.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

} // namespace

TEST(StatusBarControllerTest, MenuActionsAndTheLastTranscription)
{
    MenuBarFixture f;
    auto controller = f.controller();
    QMenu* menu = controller->statusBarMenu();
    // A fresh controller has no last transcription yet, and that item stays disabled until one
    // arrives.
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Show Quillvoice"), QStringLiteral("Start / Stop Recording"), QStringLiteral("---"),
                                            QStringLiteral("Last Transcription: None"), QStringLiteral("---"), QStringLiteral("Quit")}));
    EXPECT_FALSE(controller->transcriptionMenuItem()->isEnabled());

    // "Start / Stop Recording" posts the request without user info, popover open or not.
    QVariantMap userInfo{{QStringLiteral("marker"), true}};
    // userInfo starts non-empty, so an empty map afterwards proves the observer ran and got no
    // user info.
    f.env.notifications.addObserver(QLatin1String(NotificationNames::toggleRecordingRequest), nullptr,
                                    [&](const Notification& n) { userInfo = n.userInfo; });
    menu->findChild<QAction*>(QStringLiteral("statusBarMenu.toggleRecording"))->trigger();
    EXPECT_TRUE(userInfo.isEmpty());

    // An empty or missing text changes nothing.
    f.env.notifications.post(QLatin1String(NotificationNames::transcriptionReceived), {}, {{QStringLiteral("text"), QString()}});
    // This post has no text key at all; like the empty text before it, it leaves the item at None.
    f.env.notifications.post(QLatin1String(NotificationNames::transcriptionReceived), {}, {{QStringLiteral("duration"), 2.0}});
    EXPECT_EQ(controller->transcriptionMenuItem()->text(), QStringLiteral("Last Transcription: None"));

    // The newline becomes a space and the joined text is cut at 60 characters, ending in "longe"
    // followed by the ellipsis.
    const QString text = QStringLiteral("first line\nsecond line that goes on and on until it is longer than sixty");
    f.env.notifications.post(QLatin1String(NotificationNames::transcriptionReceived), {}, {{QStringLiteral("text"), text}});
    QAction* item = controller->transcriptionMenuItem();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), QStringLiteral("Last Transcription: first line second line that goes on and on until it is longe…"));
    ASSERT_NE(item->menu(), nullptr);
    // The item's submenu holds a copy action that writes the full original text to the application
    // clipboard.
    item->menu()->findChild<QAction*>(QStringLiteral("statusBarMenu.copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), text) << "Copy keeps the line break";
}

TEST(StatusBarControllerTest, LeftClickTogglesThePopover)
{
    MenuBarFixture f;
    auto controller = f.controller();
    TrayPopover* popover = controller->popover();
    // Each call flips the popover open or closed, while showPopover opens it directly.
    controller->handleStatusBarButtonAction();
    EXPECT_TRUE(popover->isVisible());
    // The popover's content is the main view at its fixed size.
    EXPECT_EQ(popover->content()->size(), QSize(MainView::fixedWidth, MainView::fixedHeight));
    controller->handleStatusBarButtonAction();
    EXPECT_FALSE(popover->isVisible());
    controller->showPopover();
    EXPECT_TRUE(popover->isVisible());

    // Below the icon; above it at the bottom of the screen; always on the screen.
    const QRect screen(0, 0, 1280, 1024);
    // Below the icon, y is the icon's bottom, 24. x is held on the screen so the right edge meets
    // 1280: 1280 − 342 = 938.
    EXPECT_EQ(TrayPopover::placement(QSize(342, 522), QRect(1200, 0, 24, 24), screen), QPoint(938, 24));
    // Near the bottom there is no room below, so the popover sits above the icon at 1000 − 522 =
    // 478, and x is pulled in to the screen's left edge, 0.
    EXPECT_EQ(TrayPopover::placement(QSize(342, 522), QRect(100, 1000, 24, 24), screen), QPoint(0, 478));
}

TEST(StatusBarControllerTest, DetachedPanelReopensAtStartAndKeepsItsFrame)
{
    MenuBarFixture f;
    // The detached flag and frame are stored before the controller is made, as at a start after
    // the panel was left detached.
    f.env.defaults.setBool(QLatin1String(UserDefaultsKeys::isPanelDetached), true);
    f.env.defaults.setMap(QLatin1String(UserDefaultsKeys::detachablePanelPosition), {{QStringLiteral("x"), 60}, {QStringLiteral("y"), 70}});
    f.env.defaults.setMap(QLatin1String(UserDefaultsKeys::detachablePanelSize),
                          {{QStringLiteral("width"), 380}, {QStringLiteral("height"), 560}});
    auto controller = f.controller();
    // The panel is restored only after panelRestoreDelayMs on the manual scheduler, so right after
    // construction there is none.
    EXPECT_EQ(controller->panelWindow(), nullptr);
    f.scheduler.advance(StatusBarController::panelRestoreDelayMs);
    DetachedPanel* panel = controller->panelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(controller->isDetached());
    EXPECT_EQ(panel->geometry(), QRect(60, 70, 380, 560));

    // While detached, a left click brings the panel forward and never opens the popover.
    controller->handleStatusBarButtonAction();
    EXPECT_FALSE(controller->popover()->isVisible());

    // Closing the detached panel stores its last position and clears the detached flag.
    panel->setGeometry(QRect(90, 100, 400, 500));
    panel->close();
    EXPECT_FALSE(controller->isDetached());
    EXPECT_FALSE(f.env.defaults.boolValue(QLatin1String(UserDefaultsKeys::isPanelDetached)));
    EXPECT_EQ(f.env.defaults.mapValue(QLatin1String(UserDefaultsKeys::detachablePanelPosition)),
              (QVariantMap{{QStringLiteral("x"), 90}, {QStringLiteral("y"), 100}}));
    // With the panel closed, a left click opens the popover again.
    controller->handleStatusBarButtonAction();
    EXPECT_TRUE(controller->popover()->isVisible()) << "back to the popover";
}

TEST(MainViewTest, FinishedDictationShowsWithCopyAndTheButtonsAct)
{
    MenuBarFixture f;
    std::unique_ptr<MainView> view(f.makeMainView());
    view->show();
    // The transcription block is hidden until a finished dictation is set.
    auto* block = view->findChild<QWidget*>(QStringLiteral("mainView.transcription"));
    EXPECT_FALSE(block->isVisible());
    // 80 repeats make a text far taller than the view. The scroll area stays at most 200 high and
    // the view keeps its fixed size.
    const QString longText = QString(QStringLiteral("A long dictation line. ")).repeated(80);
    view->setFinishedDictation(longText);
    EXPECT_TRUE(block->isVisible());
    EXPECT_LE(view->findChild<QScrollArea*>(QStringLiteral("mainView.transcriptionScroll"))->height(), 200);
    EXPECT_EQ(view->size(), QSize(MainView::fixedWidth, MainView::fixedHeight));
    // Copy puts the whole text on the clipboard, not just the part in view.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("mainView.copy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), longText);
    // Setting nullopt hides the block again.
    view->setFinishedDictation(std::nullopt);
    EXPECT_FALSE(block->isVisible());

    // The two permission buttons open their settings pages in click order, Sound then
    // Accessibility, and the recording launcher keeps that order.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("mainView.microphonePermissions")), Qt::LeftButton);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("mainView.accessibilityPermissions")), Qt::LeftButton);
    EXPECT_EQ(f.launcher.opened, (std::vector<SettingsLauncher::Page>{SettingsLauncher::Page::Sound, SettingsLauncher::Page::Accessibility}));
    // Open main window calls the fixture's callback exactly once.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("mainView.openMainWindow")), Qt::LeftButton);
    EXPECT_EQ(f.mainWindowOpened, 1);
}

TEST(MainViewTest, RendersInLightAndDark)
{
    MenuBarFixture f;
    // One mode is added so that the views are drawn with a mode present.
    f.addMode(QStringLiteral("Email"));
    for (const bool dark : {false, true}) {
        // Each pass sets the application palette before building a new view, so the view is drawn
        // in that appearance.
        settingsviewtest::useAppearance(dark);
        std::unique_ptr<MainView> view(f.makeMainView());
        view->setFinishedDictation(QStringLiteral("Meet me at the station at nine."));
        view->show();
        const QImage image = view->grab().toImage();
        // The grab is in device pixels, so the expected size is the fixed size times the device
        // pixel ratio.
        EXPECT_EQ(image.size(), QSize(MainView::fixedWidth, MainView::fixedHeight) * image.devicePixelRatio());
        EXPECT_TRUE(image.save(settingsviewtest::artefactPath(dark ? QStringLiteral("tray-quick-controls-dark.png")
                                                                   : QStringLiteral("tray-quick-controls-light.png"))));
    }
    // The palette is application-wide, so it is set back to light for later tests.
    settingsviewtest::useAppearance(false);
}

// The open popover as a person sees it and as a screen reader reads it, light and dark, at 100 %
// and 200 %: nothing clipped, every control named and on the Tab chain, the popover itself a
// named window among the application's windows, and every permission row with its symbols.
TEST(TrayPopoverTest, FitsIsNamedAndReachableInBothAppearances)
{
    MenuBarFixture f;
    f.addMode(QStringLiteral("Email"));
    for (const bool dark : {false, true}) {
        settingsviewtest::useAppearance(dark);
        auto controller = f.controller();
        TrayPopover* popover = controller->popover();
        // The dictation is set before opening, so the transcription block is part of both pictures
        // and of the checks.
        popover->content()->setFinishedDictation(QStringLiteral("Meet me at the station at nine."));
        controller->showPopover();
        ASSERT_TRUE(popover->isVisible());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(screenrender::savePng(popover, QStringLiteral("tray-popover-%1.png").arg(theme)));
        // The same popover is saved again, drawn at scale 2.0.
        EXPECT_TRUE(screenrender::savePng(popover, QStringLiteral("tray-popover-%1@2x.png").arg(theme), 2.0));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(popover)), "") << theme.toStdString();
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(popover)), "") << theme.toStdString();

        // The content's blocks sit in the middle of its frame: no empty band at the bottom.
        MainView* view = popover->content();
        auto* card = view->findChild<QWidget*>(QStringLiteral("mainView.controls"));
        auto* block = view->findChild<QWidget*>(QStringLiteral("mainView.transcription"));
        const int above = block->geometry().top();
        // QRect::bottom is top + height − 1, hence the extra − 1 when measuring the space under
        // the card; the two margins may differ by at most 2 pixels.
        const int below = view->height() - card->geometry().bottom() - 1;
        EXPECT_LE(std::abs(above - below), 2) << "above " << above << ", below " << below;

        for (const char* name : {"mainView.microphonePermissions", "mainView.accessibilityPermissions"}) {
            for (const char* part : {".symbol", ".chevron"}) {
                auto* symbol = view->findChild<QLabel*>(QLatin1String(name) + QLatin1String(part));
                ASSERT_NE(symbol, nullptr) << name << part;
                EXPECT_FALSE(symbol->pixmap().isNull()) << name << part;
            }
        }

        // Read by a screen reader: a named window the application lists, its recorders named by
        // what they are for.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(popover);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Quillvoice"));
        EXPECT_EQ(window->role(), QAccessible::Window);
        // indexOfChild returns −1 when the popover is not among the application's accessible
        // children.
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        EXPECT_GE(application->indexOfChild(window), 0) << "the popover is not among the application's windows";
        auto* recorder = view->findChild<QWidget*>(QStringLiteral("mainView.shortcut.holdToRecord"));
        // The recorder's name tells what it records and that no shortcut is set.
        EXPECT_EQ(recorder->accessibleName(), QStringLiteral("Recording Smartkey shortcut: none"));

        // Tab walks every control in order; Escape closes the popover.
        QStringList chain;
        // Walks the circular focus chain from the widget after the popover, keeping visible,
        // Tab-focusable widgets that have an object name. The walk stops on coming back to the
        // first widget, and the 20-name cap bounds the list.
        QWidget* first = popover->nextInFocusChain();
        for (QWidget* w = first; chain.size() < 20; w = w->nextInFocusChain()) {
            if (w->isVisibleTo(popover) && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                chain << w->objectName();
            if (w->nextInFocusChain() == first)
                break;
        }
        // The expected order runs from the copy button and the transcription down to the
        // open-main-window button.
        EXPECT_EQ(chain, (QStringList{QStringLiteral("mainView.copy"), QStringLiteral("mainView.transcriptionScroll"),
                                      QStringLiteral("mainView.shortcut.holdToRecord"), QStringLiteral("mainView.shortcut.triggerTalvoEdit"),
                                      QStringLiteral("mainView.shortcut.holdToRecordSecondaryLanguage"),
                                      QStringLiteral("modeOverrideView.menuButton"), QStringLiteral("mainView.microphonePermissions"),
                                      QStringLiteral("mainView.accessibilityPermissions"), QStringLiteral("mainView.openMainWindow")}));
        QTest::keyClick(popover, Qt::Key_Escape);
        EXPECT_FALSE(popover->isVisible());
    }
    settingsviewtest::useAppearance(false);
}

TEST(ModeOverrideViewTest, MenuFollowsTheOverride)
{
    MenuBarFixture f;
    ModeOverrideView view(f.modeSelection, f.modes);
    // Without modes the menu holds only Mode Off, checked, and the label reads Mode OFF.
    view.rebuildMenu();
    EXPECT_EQ(menuTexts(view.menu()), QStringList{QStringLiteral("Mode Off")}) << "no divider without modes";
    EXPECT_TRUE(view.menu()->actions().first()->isChecked());
    EXPECT_EQ(view.currentModeLabel()->text(), QStringLiteral("Mode OFF"));

    const Mode email = f.addMode(QStringLiteral("Email"));
    const Mode notes = f.addMode(QStringLiteral("Notes"));
    view.rebuildMenu();
    EXPECT_EQ(menuTexts(view.menu()), (QStringList{QStringLiteral("Mode Off"), QStringLiteral("---"), QStringLiteral("Email"), QStringLiteral("Notes")}));

    // Index 3 is Notes: Mode Off, the divider, Email, Notes. Triggering it sets the override in
    // the coordinator and in the transcription database, and moves the check from Mode Off to
    // Notes.
    view.menu()->actions().at(3)->trigger();
    EXPECT_EQ(f.modeSelection.selectedModeOverride(), std::optional<QUuid>(notes.id));
    EXPECT_EQ(view.currentModeLabel()->text(), QStringLiteral("Notes"));
    const QList<QAction*> actions = view.menu()->actions();
    EXPECT_FALSE(actions.at(0)->isChecked());
    EXPECT_TRUE(actions.at(3)->isChecked());
    EXPECT_EQ(f.transcriptions.getSelectedModeOverride(), std::optional<QUuid>(notes.id)) << "stored in the database";

    // Choosing it again stores it again; "Mode Off" removes it.
    view.menu()->actions().at(3)->trigger();
    EXPECT_EQ(f.transcriptions.getSelectedModeOverride(), std::optional<QUuid>(notes.id));
    view.menu()->actions().at(0)->trigger();
    EXPECT_EQ(f.modeSelection.selectedModeOverride(), std::nullopt);
    EXPECT_EQ(f.transcriptions.getSelectedModeOverride(), std::nullopt);
    Q_UNUSED(email);
}

TEST(ShortcutRecorderTest, RecordsClearsAndKeepsOnEscape)
{
    MenuBarFixture f;
    // The recorder works on the holdToRecord entry of the fixture's hot-key centre.
    ShortcutRecorder recorder(f.hotKeys, QStringLiteral("holdToRecord"));
    recorder.show();
    EXPECT_EQ(recorder.text(), QStringLiteral("Record Shortcut"));

    // A click starts recording.
    QTest::mouseClick(&recorder, Qt::LeftButton);
    EXPECT_TRUE(recorder.isRecording());
    QTest::keyClick(&recorder, Qt::Key_K); // a plain letter would take over typing
    EXPECT_TRUE(recorder.isRecording());
    // Ctrl+Shift+K is accepted. It is stored as a key code with both modifier flags, and recording
    // ends.
    QTest::keyClick(&recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder.isRecording());
    const GlobalShortcut expected{40, GlobalShortcut::controlModifier | GlobalShortcut::shiftModifier};
    EXPECT_EQ(f.hotKeys.shortcut(QStringLiteral("holdToRecord")), std::optional<GlobalShortcut>(expected));
    EXPECT_EQ(recorder.text(), QStringLiteral("Ctrl+Shift+K"));

    recorder.startRecording();
    // Escape during recording ends it without changing the stored shortcut.
    QTest::keyClick(&recorder, Qt::Key_Escape);
    EXPECT_EQ(f.hotKeys.shortcut(QStringLiteral("holdToRecord")), std::optional<GlobalShortcut>(expected));
    recorder.startRecording();
    // Backspace during recording removes the stored shortcut, and the recorder's text returns to
    // its prompt.
    QTest::keyClick(&recorder, Qt::Key_Backspace);
    EXPECT_EQ(f.hotKeys.shortcut(QStringLiteral("holdToRecord")), std::nullopt);
    EXPECT_EQ(recorder.text(), QStringLiteral("Record Shortcut"));
}
