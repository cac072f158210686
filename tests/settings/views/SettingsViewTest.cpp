// The settings content: the sidebar cards and the page of the selected tab, the pending tab that
// other screens write before they ask the main window for its Settings page, the fade of a card
// click, the backdrop, and the way there from the main window shell.
#include "ScreenRender.h"
#include "TestSupport.h"

#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "names/UserDefaultsKeys.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/views/QuillvoiceSettingsBackdrop.h"
#include "settings/views/SettingsView.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/shell/ContentView.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kPending = QLatin1String(UserDefaultsKeys::pendingSettingsTab);

// Settings over user defaults in a temporary folder; every tab's page is a label named after the
// tab, counted as it is made. The vocabulary and dictionary tabs have no page of their own here.
class SettingsViewTest : public ::testing::Test {
protected:
    SettingsView::Pages pages()
    {
        SettingsView::Pages pages;
        for (const SettingsTab tab : {SettingsTab::providers, SettingsTab::preferences, SettingsTab::privacyStorage, SettingsTab::updates}) {
            pages.insert(tab, [this, tab]() -> QWidget* {
                ++made[tab];
                auto* page = new QLabel(SettingsTabs::rawValue(tab));
                page->setObjectName(QStringLiteral("page.") + SettingsTabs::rawValue(tab));
                return page;
            });
        }
        return pages;
    }

    std::unique_ptr<SettingsView> makeView()
    {
        model = std::make_unique<SettingsViewModel>(defaults, notifications);
        auto view = std::make_unique<SettingsView>(*model, pages(), scheduler);
        view->resize(1000, 640);
        return view;
    }

    // The one card drawn as selected, by tab text; empty when none is.
    static QString selectedCard(const SettingsView& view)
    {
        QString selected;
        for (const SettingsTab tab : SettingsTabs::allCases())
            if (view.card(tab)->isSelected())
                selected += SettingsTabs::rawValue(tab);
        return selected;
    }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    ManualScheduler scheduler;
    std::unique_ptr<SettingsViewModel> model;
    QHash<SettingsTab, int> made;
};

} // namespace

TEST_F(SettingsViewTest, APendingTabIsAppliedWhenTheContentAppearsAndThenCleared)
{
    struct Case {
        std::optional<QString> pending; // nothing: the key is not stored
        SettingsTab tab;
        const char* page;
        const char* card;
        bool cleared;
    };
    const Case cases[] = {
        {std::nullopt, SettingsTab::providers, "page.providers", "providers", false},
        {QString(), SettingsTab::providers, "page.providers", "providers", false},
        {QStringLiteral("models"), SettingsTab::providers, "page.providers", "providers", true},
        {QStringLiteral("providers"), SettingsTab::providers, "page.providers", "providers", true},
        {QStringLiteral("settings"), SettingsTab::preferences, "page.preferences", "preferences", true},
        {QStringLiteral("preferences"), SettingsTab::preferences, "page.preferences", "preferences", true},
        {QStringLiteral("permissions"), SettingsTab::privacyStorage, "page.permissions", "permissions", true},
        {QStringLiteral("updates"), SettingsTab::updates, "page.updates", "updates", true},
        {QStringLiteral("vocabulary"), SettingsTab::vocabulary, "emptyPage.vocabulary", "", true},
        {QStringLiteral("dictionary"), SettingsTab::dictionary, "emptyPage.dictionary", "", true},
        // Names of no tab are consumed and change nothing.
        {QStringLiteral("privacyStorage"), SettingsTab::providers, "page.providers", "providers", true},
        {QStringLiteral("Updates"), SettingsTab::providers, "page.providers", "providers", true},
        {QStringLiteral("update"), SettingsTab::providers, "page.providers", "providers", true},
        {QStringLiteral("tools"), SettingsTab::providers, "page.providers", "providers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending.value_or(QStringLiteral("(none)")).toStdString());
        defaults.remove(kPending);
        if (c.pending)
            defaults.setString(kPending, *c.pending);
        auto view = makeView();
        EXPECT_EQ(view->selectedTab(), SettingsTab::providers) << "built on the providers tab";
        view->show();
        EXPECT_EQ(view->selectedTab(), c.tab);
        ASSERT_NE(view->currentPage(), nullptr);
        EXPECT_EQ(view->currentPage()->objectName(), QLatin1String(c.page));
        EXPECT_EQ(selectedCard(*view), QLatin1String(c.card));
        EXPECT_FALSE(view->isFading()) << "a pending tab switches without a fade";
        if (c.cleared)
            EXPECT_EQ(defaults.stringValue(kPending), std::optional<QString>(QString()));
        else
            EXPECT_EQ(defaults.stringValue(kPending), c.pending) << "an empty value is neither applied nor written";
    }
}

TEST_F(SettingsViewTest, RequestsForTheSettingsPageApplyThePendingTabOnlyWhileItIsShown)
{
    auto view = makeView();
    view->show();
    ASSERT_EQ(view->selectedTab(), SettingsTab::providers);

    defaults.setString(kPending, QStringLiteral("updates"));
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
    EXPECT_EQ(view->selectedTab(), SettingsTab::updates);
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("page.updates"));
    EXPECT_FALSE(view->isFading());
    EXPECT_EQ(defaults.stringValue(kPending), std::optional<QString>(QString()));

    defaults.setString(kPending, QStringLiteral("settings"));
    notifications.post(QLatin1String(NotificationNames::showSettings), QStringLiteral("providers"));
    EXPECT_EQ(view->selectedTab(), SettingsTab::preferences);

    // Off screen the request waits in the user defaults until the content is shown again.
    view->hide();
    defaults.setString(kPending, QStringLiteral("permissions"));
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
    EXPECT_EQ(view->selectedTab(), SettingsTab::preferences);
    EXPECT_EQ(defaults.stringValue(kPending), std::optional<QString>(QStringLiteral("permissions")));
    view->show();
    EXPECT_EQ(view->selectedTab(), SettingsTab::privacyStorage);
    EXPECT_EQ(selectedCard(*view), QStringLiteral("permissions"));
}

TEST_F(SettingsViewTest, ACardClickFadesInItsPageAndLeavesAPageWithoutACard)
{
    defaults.setString(kPending, QStringLiteral("dictionary"));
    auto view = makeView();
    view->show();
    ASSERT_EQ(view->selectedTab(), SettingsTab::dictionary);
    EXPECT_EQ(selectedCard(*view), QString()) << "no card stands for the dictionary";

    QTest::mouseClick(view->card(SettingsTab::preferences), Qt::LeftButton);
    EXPECT_EQ(view->selectedTab(), SettingsTab::preferences);
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("page.preferences"));
    EXPECT_EQ(selectedCard(*view), QStringLiteral("preferences"));
    EXPECT_TRUE(view->isFading());
    EXPECT_NE(view->currentPage()->graphicsEffect(), nullptr);
    EXPECT_EQ(made.value(SettingsTab::preferences), 1);

    // Clicking the card of the page shown keeps that page with its state.
    QTest::mouseClick(view->card(SettingsTab::preferences), Qt::LeftButton);
    EXPECT_EQ(made.value(SettingsTab::preferences), 1);
    EXPECT_EQ(selectedCard(*view), QStringLiteral("preferences"));

    // Each visit makes the page afresh; the fade ends with the page drawing on its own.
    QTest::mouseClick(view->card(SettingsTab::updates), Qt::LeftButton);
    QTest::mouseClick(view->card(SettingsTab::preferences), Qt::LeftButton);
    EXPECT_EQ(made.value(SettingsTab::preferences), 2);
    EXPECT_TRUE(view->isFading());
    testsupport::advanceAnimations(SettingsView::cardFadeMs);
    EXPECT_FALSE(view->isFading());
    EXPECT_EQ(view->currentPage()->graphicsEffect(), nullptr);

    // The cards are named for screen readers; Tab reaches the selected one (the others leave the
    // tab chain, as in any group of exclusive buttons) and the arrow keys move the selection.
    QStringList faults = screenrender::unnamedControls(view.get());
    faults.removeIf([](const QString& fault) { return fault.startsWith(QStringLiteral("settingsView.card.")) && fault.endsWith(QStringLiteral("by Tab")); });
    EXPECT_EQ(screenrender::listed(faults), "");
    EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(view.get())), "");
    LoftSidebarCard* selected = view->card(SettingsTab::preferences);
    EXPECT_TRUE(selected->focusPolicy() & Qt::TabFocus);
    selected->setFocus();
    QTest::keyClick(selected, Qt::Key_Down);
    EXPECT_EQ(view->selectedTab(), SettingsTab::privacyStorage);
    EXPECT_EQ(selectedCard(*view), QStringLiteral("permissions"));
}

TEST_F(SettingsViewTest, AFadingPageIsRenderedOnceForTheWholeFade)
{
    // A page that counts how often it is drawn.
    class CountedPage : public QLabel {
    public:
        explicit CountedPage(int& paints)
            : QLabel(QStringLiteral("preferences"))
            , m_paints(paints)
        {
        }

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            ++m_paints;
            QLabel::paintEvent(event);
        }

    private:
        int& m_paints;
    };
    int paints = 0;
    SettingsView::Pages counted = pages();
    counted.insert(SettingsTab::preferences, [&paints]() -> QWidget* { return new CountedPage(paints); });
    model = std::make_unique<SettingsViewModel>(defaults, notifications);
    SettingsView view(*model, counted, scheduler);
    view.resize(1000, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QTest::mouseClick(view.card(SettingsTab::preferences), Qt::LeftButton);
    auto* fade = view.findChild<QVariantAnimation*>(QStringLiteral("settingsView.pageFade"));
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(view.isFading());
    // The fade is stepped by hand, the whole window drawn at each step.
    fade->pause();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.currentPage()->isVisible());
    for (int step = 1; step <= 5; ++step) {
        fade->setCurrentTime(SettingsView::cardFadeMs * step / 10);
        view.repaint();
    }
    EXPECT_EQ(paints, 1) << "the steps of the fade reuse one picture of the page";

    fade->setCurrentTime(SettingsView::cardFadeMs);
    EXPECT_FALSE(view.isFading());
    EXPECT_EQ(view.currentPage()->graphicsEffect(), nullptr);
    view.repaint();
    EXPECT_EQ(paints, 2) << "after the fade the page draws on its own";
}

TEST_F(SettingsViewTest, EveryFadeDrawsFromOnePictureMadeReadyBeforeTheFirstClick)
{
    auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A moment after the view comes on screen the picture stands ready at the page's size, its
    // memory already touched: the first click allocates nothing the size of the page.
    const qreal ratio = view->currentPage()->devicePixelRatioF();
    const QSize pageSize = (QSizeF(view->currentPage()->size()) * ratio).toSize();
    scheduler.advance(SettingsView::picturePreparationDelayMs - 1);
    EXPECT_FALSE(view->isFadePictureReady());
    scheduler.advance(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->isFadePictureReady(); }));
    EXPECT_EQ(view->fadePicture().size(), pageSize);
    const uchar* memory = view->fadePicture().constBits();

    auto* fade = view->findChild<QVariantAnimation*>(QStringLiteral("settingsView.pageFade"));
    ASSERT_NE(fade, nullptr);
    for (const SettingsTab tab : {SettingsTab::preferences, SettingsTab::updates, SettingsTab::providers}) {
        QTest::mouseClick(view->card(tab), Qt::LeftButton);
        ASSERT_TRUE(view->isFading());
        fade->pause();
        QCoreApplication::processEvents();
        fade->setCurrentTime(SettingsView::cardFadeMs / 2);
        view->repaint();
        EXPECT_EQ(view->fadePicture().constBits(), memory) << SettingsTabs::rawValue(tab).toStdString();
        // The picture holds the page: its text is drawn into it.
        const QImage& picture = view->fadePicture();
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << SettingsTabs::rawValue(tab).toStdString();
        fade->setCurrentTime(SettingsView::cardFadeMs);
        EXPECT_FALSE(view->isFading());
    }
}

TEST_F(SettingsViewTest, TheBackdropIsOpaqueOnlyWhileTransparencyIsReduced)
{
    auto view = makeView();
    QuillvoiceSettingsBackdrop* backdrop = view->backdrop();
    const struct {
        Appearance appearance;
        bool reduce;
        QColor expected;
    } cases[] = {
        {Appearance::dark, true, QColor(0x12, 0x12, 0x12)},
        {Appearance::light, true, QColor(0xFA, 0xFA, 0xFA)},
        {Appearance::dark, false, QColor(Qt::transparent)},
        {Appearance::light, false, QColor(Qt::transparent)},
    };
    for (const auto& c : cases) {
        KitAppearance::apply(view.get(), c.appearance);
        backdrop->setReduceTransparency(c.reduce);
        EXPECT_EQ(backdrop->fillColor(), c.expected);
    }
}

TEST_F(SettingsViewTest, TheShellOpensSettingsOnTheTabThatWasAskedFor)
{
    ShellPages shellPages;
    shellPages.setPage(QuillvoiceDestination::settings, [this](ContentView&) -> QWidget* {
        auto* viewModel = new SettingsViewModel(defaults, notifications);
        auto* view = new SettingsView(*viewModel, pages(), scheduler);
        viewModel->setParent(view);
        return view;
    });
    ContentView shell(std::move(shellPages), defaults, notifications);
    shell.resize(1200, 760);
    shell.show();
    const auto settingsView = [&] { return qobject_cast<SettingsView*>(shell.currentPage()); };

    // A screen asks for the preferences through the older navigation.
    defaults.setString(kPending, QStringLiteral("preferences"));
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
    ASSERT_EQ(shell.selection(), QuillvoiceDestination::settings);
    ASSERT_NE(settingsView(), nullptr);
    EXPECT_EQ(settingsView()->selectedTab(), SettingsTab::preferences);
    EXPECT_EQ(defaults.stringValue(kPending), std::optional<QString>(QString()));

    // Already on screen: the next request switches the page in place.
    SettingsView* shown = settingsView();
    defaults.setString(kPending, QStringLiteral("models"));
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
    EXPECT_EQ(settingsView(), shown);
    EXPECT_EQ(shown->selectedTab(), SettingsTab::providers);

    // Leaving and coming back builds the content afresh on the providers tab.
    QTest::mouseClick(shown->card(SettingsTab::updates), Qt::LeftButton);
    shell.select(QuillvoiceDestination::history);
    notifications.post(QLatin1String(NotificationNames::showSettings), QStringLiteral("providers"));
    ASSERT_NE(settingsView(), nullptr);
    EXPECT_EQ(settingsView()->selectedTab(), SettingsTab::providers);
    EXPECT_EQ(selectedCard(*settingsView()), QStringLiteral("providers"));

    // The tools tab of the older navigation leads to the providers page, where the AI Edit switch is.
    shell.select(QuillvoiceDestination::activity);
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::tools));
    ASSERT_NE(settingsView(), nullptr);
    EXPECT_EQ(settingsView()->selectedTab(), SettingsTab::providers);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        shell.setDarkMode(appearance == Appearance::dark);
        EXPECT_TRUE(screenrender::savePng(&shell, appearance == Appearance::dark ? QStringLiteral("settings-in-shell-dark.png")
                                                                                  : QStringLiteral("settings-in-shell-light.png")));
    }
}
