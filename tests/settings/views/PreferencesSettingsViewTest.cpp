// The Preferences page over the real settings in a temporary user-defaults file: what a fresh
// installation shows, each control writing its setting at once (the language as its code, the
// taskbar switch applied straight away), the values shown again on the next visit, the shortcut
// recorders, scrolling in a short window, and the page rendered in light and dark.
#include "ScreenRender.h"
#include "TestSupport.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/GlobalShortcut.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "settings/pages/PreferencesViewModel.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/views/PreferencesSettingsView.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SettingsView.h"
#include "settings/views/ShortcutRecorder.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString key(const char* name)
{
    return QLatin1String(name);
}

class PreferencesSettingsViewTest : public ::testing::Test {
protected:
    // Builds a new view model over the fixture's defaults and a page over it, sized tall enough
    // that no row scrolls. The dock callback appends the stored hideDockIcon value each time it
    // runs, so dockApplied records both how often the choice was applied and what was already
    // stored then. Assigning model destroys the previous one, and the page keeps a reference to
    // it, so any earlier page must already be gone.
    std::unique_ptr<PreferencesSettingsView> makePage()
    {
        model = std::make_unique<PreferencesViewModel>(defaults, [this] {
            dockApplied.append(defaults.boolValue(key(UserDefaultsKeys::hideDockIcon)));
        });
        auto page = std::make_unique<PreferencesSettingsView>(*model, hotKeys);
        page->resize(720, 900);
        page->show();
        return page;
    }

    // Clicks the switch inside a SettingsToggle row, found by its object name, as a user would;
    // calling setChecked instead would not exercise the page's click handling.
    static void flip(SettingsToggle* row)
    {
        QTest::mouseClick(row->findChild<AccentSwitchToggleStyle*>(QStringLiteral("settingsToggle.switch")), Qt::LeftButton);
    }

    // Members are built in declaration order: the temporary folder, then the defaults file inside
    // it, then the hot-key center over those defaults. Destruction runs the other way, so the
    // model goes before hotKeys and defaults.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys{defaults, grabber};
    std::unique_ptr<PreferencesViewModel> model;
    // The stored value each time the taskbar choice was applied.
    QList<bool> dockApplied;
};

} // namespace

// A fresh page should show Spanish as the secondary language, twenty languages from "en" to "no",
// and all three switches off. It should write nothing and never apply the taskbar choice.
TEST_F(PreferencesSettingsViewTest, AFreshInstallationShowsTheDefaultsAndWritesNothing)
{
    auto page = makePage();
    QComboBox* picker = page->languagePicker();
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("es"));
    EXPECT_EQ(picker->currentText(), PreferencesViewModel::languageName(QStringLiteral("es")));
    EXPECT_EQ(picker->count(), 20);
    EXPECT_EQ(picker->itemData(0).toString(), QStringLiteral("en"));
    EXPECT_EQ(picker->itemData(19).toString(), QStringLiteral("no"));
    // The streamed title names the row whose switch was unexpectedly on.
    for (SettingsToggle* row : {page->keepOnClipboardToggle(), page->cleanUpToggle(), page->hideFromTaskbarToggle()})
        EXPECT_FALSE(row->toggle()->isChecked()) << row->title().toStdString();
    EXPECT_TRUE(page->findChild<KitLabel*>(QStringLiteral("preferencesSettings.shortcutHint"))->isVisible());
    // Showing the defaults must not store them; each key must still be absent from the file.
    for (const char* name : {UserDefaultsKeys::localTranscriptionSecondaryLanguage, UserDefaultsKeys::alsoKeepOnClipboard,
                             UserDefaultsKeys::cleanUpDictation, UserDefaultsKeys::hideDockIcon})
        EXPECT_FALSE(defaults.hasStoredValue(key(name))) << name;
    EXPECT_TRUE(dockApplied.isEmpty());
}

// Everything is done on one page inside the block. A second page is then built over the same
// defaults, after the first has been destroyed at the end of the block.
TEST_F(PreferencesSettingsViewTest, EveryControlWritesItsSettingAtOnceAndTheNextVisitShowsIt)
{
    {
        auto page = makePage();
        QComboBox* picker = page->languagePicker();
        // findData looks the item up by its stored code. The ASSERT stops the test rather than
        // selecting index -1 if "de" were not listed.
        const int german = picker->findData(QStringLiteral("de"));
        ASSERT_GE(german, 0);
        picker->setCurrentIndex(german);
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
        // emits it itself to drive the page's write path.
        emit picker->activated(german);
        EXPECT_EQ(defaults.stringValue(key(UserDefaultsKeys::localTranscriptionSecondaryLanguage)),
                  std::optional<QString>(QStringLiteral("de")))
            << "the code, not the name shown";

        flip(page->keepOnClipboardToggle());
        flip(page->cleanUpToggle());
        EXPECT_TRUE(defaults.boolValue(key(UserDefaultsKeys::alsoKeepOnClipboard)));
        EXPECT_TRUE(defaults.boolValue(key(UserDefaultsKeys::cleanUpDictation)));

        // The taskbar choice is stored first, then applied.
        flip(page->hideFromTaskbarToggle());
        EXPECT_TRUE(defaults.boolValue(key(UserDefaultsKeys::hideDockIcon)));
        flip(page->hideFromTaskbarToggle());
        EXPECT_FALSE(defaults.boolValue(key(UserDefaultsKeys::hideDockIcon)));
        flip(page->hideFromTaskbarToggle());
        // Three flips give three applications. Each sees the value already stored by that flip:
        // on, off, on.
        EXPECT_EQ(dockApplied, (QList<bool>{true, false, true}));

        // A second flip of the clean-up switch stores false rather than removing the key.
        flip(page->cleanUpToggle());
        EXPECT_FALSE(defaults.boolValue(key(UserDefaultsKeys::cleanUpDictation)));
    }

    // The settings outlive the page (and the file outlives this process's defaults object).
    defaults.sync();
    // A second UserDefaults over the same file reads what sync put on disk, not the first object's
    // memory.
    UserDefaults reread(folder.filePath(QStringLiteral("defaults.ini")));
    EXPECT_TRUE(reread.boolValue(key(UserDefaultsKeys::hideDockIcon)));
    // makePage replaces the model, which is safe here only because the inner block's page no
    // longer exists.
    auto page = makePage();
    EXPECT_EQ(page->languagePicker()->currentData().toString(), QStringLiteral("de"));
    EXPECT_TRUE(page->keepOnClipboardToggle()->toggle()->isChecked());
    // Clean-up was flipped twice and so shows off; the taskbar switch was flipped three times and
    // so shows on.
    EXPECT_FALSE(page->cleanUpToggle()->toggle()->isChecked());
    EXPECT_TRUE(page->hideFromTaskbarToggle()->toggle()->isChecked());
}

// Each of the three shortcut names must have its own recorder on the page.
TEST_F(PreferencesSettingsViewTest, TheRecordersStoreTheShortcutsUnderTheirNames)
{
    auto page = makePage();
    for (const char* name : {KeyboardShortcutService::holdToRecord, KeyboardShortcutService::triggerTalvoEdit,
                             KeyboardShortcutService::holdToRecordSecondaryLanguage})
        ASSERT_NE(page->recorder(QLatin1String(name)), nullptr) << name;

    ShortcutRecorder* talvo = page->recorder(QLatin1String(KeyboardShortcutService::triggerTalvoEdit));
    // The click puts the recorder into recording, and the key press with Control and Alt is then
    // taken as the shortcut.
    QTest::mouseClick(talvo, Qt::LeftButton);
    QTest::keyClick(talvo, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    // The test expects the Alt key to be stored as the option modifier, together with control.
    const GlobalShortcut expected{14, GlobalShortcut::controlModifier | GlobalShortcut::optionModifier};
    EXPECT_EQ(hotKeys.shortcut(QLatin1String(KeyboardShortcutService::triggerTalvoEdit)), std::optional<GlobalShortcut>(expected));
    // Recording one shortcut must leave the other names unset.
    EXPECT_EQ(hotKeys.shortcut(QLatin1String(KeyboardShortcutService::holdToRecord)), std::nullopt);
}

TEST_F(PreferencesSettingsViewTest, AShortWindowScrollsAndKeepsTheGapBelowTheOutputCard)
{
    auto page = makePage();
    // Shrinks the window below the content height; processEvents lets the layout settle before
    // anything is measured.
    page->resize(720, 420);
    testsupport::processEvents();
    QScrollArea* scroll = page->scrollArea();
    // A positive maximum means the content is taller than the viewport, so it scrolls.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    QWidget* content = scroll->widget();
    QWidget* output = page->findChild<QWidget*>(QStringLiteral("preferencesSettings.output"));
    // geometry().bottom() is the last pixel row of the output card, hence the extra -1. For
    // example, content height 1000 with bottom 983 leaves 1000 - 983 - 1 = 16, which just passes.
    EXPECT_GE(content->height() - output->geometry().bottom() - 1, 16);
}

TEST_F(PreferencesSettingsViewTest, BuildingThePageLeavesItsLayoutToItsFirstShowing)
{
    // Sizing the filled page while it is built lays out every wrapped text for a width the page
    // never has; the page is laid out once it stands at its own width.
    model = std::make_unique<PreferencesViewModel>(defaults, [] {});
    // Built without resize or show, so no width has been given yet.
    PreferencesSettingsView page(*model, hotKeys);
    QWidget* content = page.scrollArea()->widget();
    QWidget* output = page.findChild<QWidget*>(QStringLiteral("preferencesSettings.output"));
    ASSERT_NE(output, nullptr);
    // A content height below the output card's own minimum height shows that nothing sized the
    // content while the page was built.
    EXPECT_LT(content->height(), output->minimumSizeHint().height()) << "the page was sized to its contents while built";

    page.resize(720, 900);
    page.show();
    testsupport::processEvents();
    // Once shown, the content follows the viewport's width, and its height leaves at least 16
    // pixels below the card.
    EXPECT_EQ(content->width(), page.scrollArea()->viewport()->width());
    EXPECT_GE(content->height(), output->geometry().bottom() + 1 + 16);
}

TEST_F(PreferencesSettingsViewTest, RendersInLightAndDarkWithEveryTextWhole)
{
    // Clean-up is stored on, so the rendered page shows one switch checked.
    defaults.setBool(key(UserDefaultsKeys::cleanUpDictation), true);
    NotificationCenter notifications;
    // The pending tab makes the settings window open on Preferences, which the ASSERT below checks
    // before rendering.
    defaults.setString(key(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("preferences"));
    SettingsViewModel settings(defaults, notifications);
    SettingsView::Pages pages;
    // The preferences entry is a factory: the window builds the page when it needs it, with a new
    // model each time.
    pages.insert(SettingsTab::preferences, [this]() -> QWidget* {
        model = std::make_unique<PreferencesViewModel>(defaults, [] {});
        return new PreferencesSettingsView(*model, hotKeys);
    });
    ManualScheduler scheduler;
    SettingsView view(settings, pages, scheduler);
    view.resize(1100, 900);
    view.show();
    ASSERT_NE(qobject_cast<PreferencesSettingsView*>(view.currentPage()), nullptr);
    // The empty strings expected from listed mean no clipped text and no unnamed control in either
    // appearance. Each appearance is saved under its own file name.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&view, appearance);
        testsupport::processEvents();
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(view.currentPage())), "");
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(view.currentPage())), "");
        EXPECT_TRUE(screenrender::savePng(&view, appearance == Appearance::dark ? QStringLiteral("settings-preferences-dark.png")
                                                                                 : QStringLiteral("settings-preferences-light.png")));
    }
}
