// The provider and tool pages as a user meets them: the controls each state shows, the switch
// refused without a verified key, the way from the key sheet to the providers page, the removal
// sheet's keys, and each screen rendered to PNG in light and dark for a person to look at.
#include "ProviderFixture.h"
#include "ScreenRender.h"

#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "settings/ToolSettingsStore.h"
#include "settings/providers/ProviderDetailViewModel.h"
#include "settings/providers/ProviderSettingsViewModel.h"
#include "settings/providers/SettingsToolsViewModel.h"
#include "settings/providers/views/AIButtonLoadingOverlay.h"
#include "settings/providers/views/AILoadingSpinner.h"
#include "settings/providers/views/APIKeyRequiredView.h"
#include "settings/providers/views/ProviderActionButton.h"
#include "settings/providers/views/ProviderDetailView.h"
#include "settings/providers/views/ProviderKeyDeleteConfirmationView.h"
#include "settings/providers/views/ProviderRow.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/providers/views/SettingsToolRow.h"
#include "settings/providers/views/SettingsToolsView.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/LoftPageHeader.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace providertest;
using testsupport::awaitTask;
using testsupport::waitUntil;

namespace {

// Shares one environment, a tool store, the services bundle built over them, and an account
// service. Members are built in the order declared, so services and account must stay below env
// and store.
class ProviderViewsTest : public ::testing::Test {
protected:
    void storeVerifiedKey()
    {
        // Same verified state as in the settings tests: key in the vault and flag set.
        ASSERT_TRUE(env.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-good")}}));
        env.defaults.setBool(kFlag, true);
    }
    // Shows a page in a window of its own, in the appearance given.
    template<typename Page>
    void show(Page& page, Appearance appearance = Appearance::light, QSize size = QSize(640, 760))
    {
        // The appearance is applied before showing, so the first paint uses it. processEvents lets
        // the show and layout events run before the test reads visibility.
        KitAppearance::apply(&page, appearance);
        page.resize(size);
        page.show();
        testsupport::processEvents();
    }

    ProviderEnvironment env;
    ToolSettingsStore store{env.defaults};
    ProviderPageServices services{env.connection, store, env.defaults, env.notifications, env.scheduler};
    // The factory parents each QNetworkAccessManager to the object it is given, so Qt deletes the
    // manager with that parent.
    APIService api{[](QObject* parent) { return new QNetworkAccessManager(parent); }};
    AuthService account{env.keychain, env.defaults, env.notifications, env.scheduler, api, [] { return false; }};
};

TEST_F(ProviderViewsTest, TheDetailPageOffersSaveUntilAVerifiedKeyIsStored)
{
    ProviderDetailView page(env.connection, env.defaults, env.scheduler);
    show(page);
    // The page finds out after it is shown that no key is stored, so the test waits for the save
    // button.
    ASSERT_TRUE(waitUntil([&] { return page.saveButton()->isVisible(); }));
    EXPECT_FALSE(page.configuredCard()->isVisible());
    EXPECT_FALSE(page.modelSection()->isVisible());
    EXPECT_FALSE(page.deleteButton()->isVisible());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    EXPECT_FALSE(page.statusBox()->isVisible());

    // A single character is enough to enable saving.
    QTest::keyClicks(page.keyField(), QStringLiteral("s"));
    EXPECT_TRUE(page.saveButton()->isEnabled());
    QTest::keyClicks(page.keyField(), QStringLiteral("k-bad"));
    QTest::keyClick(page.keyField(), Qt::Key_Return);
    // Return in the field sends no request to the server.
    EXPECT_TRUE(env.server.requests().isEmpty()) << "Return in the field does nothing";

    page.saveButton()->click();
    // The field is cleared as soon as save is clicked, before verification answers. The server
    // refuses a key containing "-bad" with 401, which appears as the status detail below.
    EXPECT_EQ(page.keyField()->text(), QString()) << "the field empties at once";
    ASSERT_TRUE(waitUntil([&] { return page.statusTitle() == QStringLiteral("Validation Failed"); }));
    EXPECT_EQ(page.statusDetail(), QStringLiteral("API Error (401): Incorrect API key provided."));
    screenrender::savePng(&page, QStringLiteral("provider-detail-failed-light.png"));

    // The key is stored after the first page was built; a new page is needed to see it.
    storeVerifiedKey();
    ProviderDetailView again(env.connection, env.defaults, env.scheduler);
    show(again, Appearance::dark);
    ASSERT_TRUE(waitUntil([&] { return again.deleteButton()->isVisible(); }));
    EXPECT_TRUE(again.configuredCard()->isVisible());
    EXPECT_TRUE(again.modelSection()->isVisible());
    EXPECT_FALSE(again.saveButton()->isVisible());
    EXPECT_EQ(again.modelPicker()->currentData().toString(), QStringLiteral("gpt-4o"));
    // Nine models are offered, with "gpt-4o" selected.
    EXPECT_EQ(again.modelPicker()->count(), 9);
    // No text may be cut off and every control must be named; on failure the offending entries are
    // printed.
    EXPECT_TRUE(screenrender::clippedTexts(&again).isEmpty()) << screenrender::clippedTexts(&again).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(screenrender::unnamedControls(&again).isEmpty()) << screenrender::unnamedControls(&again).join(QLatin1Char('\n')).toStdString();
    screenrender::savePng(&again, QStringLiteral("provider-detail-configured-dark.png"));

    // Typing while a verified key is stored brings "Save & Verify" back.
    QTest::keyClicks(again.keyField(), QStringLiteral("sk-new"));
    // Checked right after typing, without waiting.
    EXPECT_TRUE(again.saveButton()->isVisible());
    EXPECT_FALSE(again.deleteButton()->isVisible());
}

TEST_F(ProviderViewsTest, TheRemovalSheetCancelsWithEscapeAndConfirmsWithReturn)
{
    storeVerifiedKey();
    ProviderDetailView page(env.connection, env.defaults, env.scheduler);
    show(page);
    ASSERT_TRUE(waitUntil([&] { return page.deleteButton()->isVisible(); }));

    // The sheet opens during the click, so it is checked at once.
    page.deleteButton()->click();
    ASSERT_NE(page.deleteSheet(), nullptr);
    EXPECT_TRUE(page.deleteSheet()->messageLabel()->text().contains(QStringLiteral("delete your OpenAI API Key?")));
    screenrender::savePng(page.deleteSheet(), QStringLiteral("provider-delete-sheet-light.png"));
    // Escape closes the sheet and leaves the stored key in place.
    QTest::keyClick(page.deleteSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page.deleteSheet() == nullptr; }));
    EXPECT_EQ(env.storedKey(), QStringLiteral("sk-good"));

    page.deleteButton()->click();
    ASSERT_NE(page.deleteSheet(), nullptr);
    // The sheet is drawn on its own, so the dark appearance is applied to it directly before it is
    // saved as a picture.
    KitAppearance::apply(page.deleteSheet(), Appearance::dark);
    screenrender::savePng(page.deleteSheet(), QStringLiteral("provider-delete-sheet-dark.png"));
    QTest::keyClick(page.deleteSheet(), Qt::Key_Return);
    // Return confirms the removal; the test waits until the sheet is gone and the key is removed.
    // The flag is then cleared, the save button is back, and no status box is shown.
    ASSERT_TRUE(waitUntil([&] { return page.deleteSheet() == nullptr && !env.storedKey(); }));
    EXPECT_FALSE(env.flag());
    EXPECT_TRUE(page.saveButton()->isVisible());
    EXPECT_FALSE(page.statusBox()->isVisible()) << "a removal shows no \"Key saved\"";
}

TEST_F(ProviderViewsTest, TheToolsPageRefusesAIEditWithoutAKeyAndLeadsToTheProvidersPage)
{
    SettingsToolsView tools(services, account, false);
    show(tools, Appearance::dark, QSize(640, 420));
    ASSERT_EQ(tools.rows().size(), 1);
    SettingsToolRow* row = tools.rows().first();
    // The standalone page carries its own header; the copy embedded in the providers page, checked
    // later, has none.
    EXPECT_NE(tools.findChild<LoftPageHeader*>(), nullptr);
    // A row whose switch is off draws its content at 0.7 opacity; once the switch is on it is 1.0,
    // as checked at the end.
    EXPECT_DOUBLE_EQ(row->contentOpacity(), 0.7);
    screenrender::savePng(&tools, QStringLiteral("tools-page-dark.png"));

    // Without a verified key the click brings up the key sheet; the switch stays off and nothing
    // is stored.
    row->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return tools.apiKeySheet() != nullptr; }));
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("tool_ai_edit_enabled")));
    APIKeyRequiredView* sheet = tools.apiKeySheet();
    EXPECT_EQ(sheet->messageLabel()->text(),
              QStringLiteral("This feature requires a <b>OpenAI</b> API key. Add your key in Providers to enable it."));
    screenrender::savePng(sheet, QStringLiteral("api-key-required-dark.png"));
    KitAppearance::apply(sheet, Appearance::light);
    screenrender::savePng(sheet, QStringLiteral("api-key-required-light.png"));

    // Cancel writes nothing.
    sheet->cancelButton()->click();
    // Cancelling closes the sheet and writes no settings tab.
    ASSERT_TRUE(waitUntil([&] { return tools.apiKeySheet() == nullptr; }));
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("pendingSettingsTab")));

    // The way out: the providers page, showing, opens OpenAI's detail page.
    ProviderSettingsView providers(services, account);
    // The providers page must be showing before the sheet's open button is pressed, so the link
    // takes effect at once: the detail page opens and the pending selection ends up empty.
    show(providers);
    ASSERT_TRUE(waitUntil([&] { return providers.openAIRow()->statusText() == QStringLiteral("Not Configured"); }));
    row->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return tools.apiKeySheet() != nullptr; }));
    // The open button is cast to QAbstractButton so it can be clicked.
    qobject_cast<QAbstractButton*>(tools.apiKeySheet()->openButton())->click();
    ASSERT_TRUE(waitUntil([&] { return providers.detail() != nullptr; }));
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), QStringLiteral("providers"));
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingProviderSelection")), QString());

    // With a verified key the switch goes on and the row is fully drawn.
    storeVerifiedKey();
    // With a verified key stored, the same click now turns the switch on in the store.
    row->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return store.aiEditEnabled(); }));
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_DOUBLE_EQ(row->contentOpacity(), 1.0);
}

TEST_F(ProviderViewsTest, TheProvidersPageShowsTheStatusAndGoesToTheDetailAndBack)
{
    ProviderSettingsView page(services, account);
    show(page, Appearance::light, QSize(640, 820));
    ASSERT_TRUE(waitUntil([&] { return page.openAIRow()->statusText() == QStringLiteral("Not Configured"); }));
    // The providers page embeds a tools view that shares the same AuthService and has neither a
    // scroll area nor a header of its own.
    EXPECT_TRUE(page.tools()->isEmbedded());
    EXPECT_EQ(&page.tools()->authService(), &account);
    EXPECT_EQ(page.tools()->findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(page.tools()->findChild<LoftPageHeader*>(), nullptr);
    EXPECT_TRUE(screenrender::unnamedControls(&page).isEmpty()) << screenrender::unnamedControls(&page).join(QLatin1Char('\n')).toStdString();
    screenrender::savePng(&page, QStringLiteral("provider-settings-light.png"));

    page.openAIRow()->click();
    ASSERT_NE(page.detail(), nullptr);
    // The key is set both in the field and on the view model before save is clicked.
    page.detail()->keyField()->setText(QStringLiteral("sk-good"));
    page.detail()->viewModel().setApiKey(QStringLiteral("sk-good"));
    page.detail()->saveButton()->click();
    // The server accepts "sk-good", so the verified flag marks a successful save.
    ASSERT_TRUE(waitUntil([&] { return env.flag(); }));
    // The back button is found by its object name.
    page.detail()->findChild<QPushButton*>(QStringLiteral("providerDetail.back"))->click();
    // The test waits for both changes: the detail page closed and the row shown as configured.
    ASSERT_TRUE(waitUntil([&] { return page.detail() == nullptr && page.openAIRow()->isConfigured(); }));
    EXPECT_EQ(page.openAIRow()->statusText(), QStringLiteral("Configured"));
    KitAppearance::apply(&page, Appearance::dark);
    screenrender::savePng(&page, QStringLiteral("provider-settings-dark.png"));
}

TEST(AILoadingIndicators, TheOverlayTakesNoSpaceWhileIdleAndTheSpinnerStartsAfresh)
{
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    // Built with loading off, the overlay stays hidden, and a hidden widget takes no space in a Qt
    // layout.
    auto* overlay = new AIButtonLoadingOverlay(false, QStringLiteral("Generating"), 12, Qt::black, &host);
    layout->addWidget(overlay);
    host.show();
    EXPECT_FALSE(overlay->isVisible());
    overlay->setLoading(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->spinner()->isVisible());

    AILoadingSpinner* spinner = overlay->spinner();
    EXPECT_EQ(spinner->rotationAngle(), 0);
    // Moves the animations 300 ms forward, after which the spinner has both turned and pulsed.
    testsupport::advanceAnimations(300);
    ASSERT_GT(spinner->rotationAngle(), 0);
    ASSERT_NE(spinner->pulseScale(), 1.0);
    // Stopping resets the angle to 0 and the scale to 1.0, so the next start begins from rest.
    overlay->setLoading(false);
    EXPECT_EQ(spinner->rotationAngle(), 0);
    EXPECT_EQ(spinner->pulseScale(), 1.0);
}

} // namespace
