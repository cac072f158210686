// The providers page's state, the Tools list's switch rule and the "API Key Required" way out.
#include "ProviderFixture.h"

#include "navigation/SidebarTab.h"
#include "settings/Tool.h"
#include "settings/ToolSettingsStore.h"
#include "names/UserDefaultsKeys.h"
#include "settings/providers/ProviderDeepLink.h"
#include "settings/providers/ProviderSettingsViewModel.h"
#include "settings/providers/SettingsToolsViewModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace providertest;
using testsupport::awaitTask;
using testsupport::waitUntil;

namespace {

const QString kPending = QStringLiteral("pendingProviderSelection");
const QString kAIEdit = QStringLiteral("tool_ai_edit_enabled");

// Every test gets a fresh ProviderEnvironment, with its own temporary defaults file and in-memory
// secret store, plus a providers page built over it, so no key, flag or pending link carries from
// one test to the next.
class ProviderSettingsTest : public ::testing::Test {
protected:
    // Puts in place what these tests call a verified provider: the key in the vault under "openai"
    // and the verified flag set. The tests below show that either one alone is not counted as
    // configured.
    void storeVerifiedKey()
    {
        ASSERT_TRUE(env.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-good")}}));
        env.defaults.setBool(kFlag, true);
    }

    ProviderEnvironment env;
    // Declared after env, so it is built after the environment it refers to and destroyed before
    // it. Keep this member order.
    ProviderSettingsViewModel page{env.connection, env.defaults, env.notifications};
};

TEST_F(ProviderSettingsTest, ConfiguredNeedsTheFlagAndAStoredKey)
{
    awaitTask(page.appear());
    EXPECT_FALSE(page.isConfigured(ProviderType::openAI));

    // The flag is set with no key stored. Each change is followed by refreshProviderStatuses
    // before isConfigured is read again.
    env.defaults.setBool(kFlag, true);
    awaitTask(page.refreshProviderStatuses());
    EXPECT_FALSE(page.isConfigured(ProviderType::openAI)) << "a flag without a key is not configured";

    storeVerifiedKey();
    awaitTask(page.refreshProviderStatuses());
    EXPECT_TRUE(page.isConfigured(ProviderType::openAI));
}

TEST_F(ProviderSettingsTest, AppearingKeepsOpenAIPreferredAndTheRetiredToolOff)
{
    awaitTask(page.appear());
    // After a first appearance on empty defaults, the retired tool's switch has been written but
    // the preferred provider has not.
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("quillvoice_preferred_llm_provider")));
    EXPECT_TRUE(env.defaults.hasStoredValue(QStringLiteral("tool_perplexity_enabled")));

    // Another provider is named as preferred and the retired tool is switched on; the next
    // appearance is expected to put back "openai" and switch the tool off.
    env.defaults.setString(QStringLiteral("quillvoice_preferred_llm_provider"), QStringLiteral("groq"));
    env.defaults.setBool(QStringLiteral("tool_perplexity_enabled"), true);
    awaitTask(page.appear());
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("quillvoice_preferred_llm_provider")), QStringLiteral("openai"));
    EXPECT_FALSE(env.defaults.boolValue(QStringLiteral("tool_perplexity_enabled")));
}

TEST_F(ProviderSettingsTest, TheDeepLinkOpensOnlyOpenAIAndIsAlwaysConsumed)
{
    // Only the exact lower-case "openai" opens the detail page; "OpenAI" shows the match is
    // case-sensitive. Every case, opened or not, clears the pending value.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("openai"), true}, {QStringLiteral("OpenAI"), false}, {QStringLiteral("groq"), false}};
    for (const auto& [pending, opens] : cases) {
        SCOPED_TRACE(pending.toStdString());
        // A new page for each case, so no navigation state from an earlier case leaks in; the
        // shared defaults get their pending value before appear reads it.
        ProviderSettingsViewModel fresh(env.connection, env.defaults, env.notifications);
        env.defaults.setString(kPending, pending);
        awaitTask(fresh.appear());
        EXPECT_EQ(fresh.isNavigating(), opens);
        EXPECT_EQ(fresh.selectedProvider().has_value(), opens);
        EXPECT_EQ(env.defaults.stringValue(kPending), QString());
    }
}

TEST_F(ProviderSettingsTest, TheDeepLinkOpensAtOnceWhileThePageShows)
{
    awaitTask(page.appear());
    ASSERT_FALSE(page.isNavigating());
    // While the page is showing, the link takes effect during the call itself: navigation starts
    // and the pending value is cleared with nothing awaited.
    ProviderDeepLink::openProviderSettings(env.defaults, env.notifications, QStringLiteral("openai"));
    EXPECT_TRUE(page.isNavigating());
    EXPECT_EQ(env.defaults.stringValue(kPending), QString());

    // Gone back, with a key verified on the detail page meanwhile: the card is up to date.
    storeVerifiedKey();
    page.setNavigating(false);
    // No refresh is called here, so the test waits for the page to bring the card up to date on
    // its own once it is back from the detail page.
    ASSERT_TRUE(waitUntil([&] { return page.isConfigured(ProviderType::openAI); }));

    // A hidden page leaves the link for its next appearance.
    page.disappear();
    ProviderDeepLink::openProviderSettings(env.defaults, env.notifications, QStringLiteral("openai"));
    EXPECT_FALSE(page.isNavigating());
    EXPECT_EQ(env.defaults.stringValue(kPending), QStringLiteral("openai"));
}

TEST_F(ProviderSettingsTest, TheWayOutOfTheKeySheetNamesTheProvidersPage)
{
    QList<Notification> posted;
    // Records every NavigateToTab posted, to check what openProviderSettings sends.
    env.notifications.addObserver(QStringLiteral("NavigateToTab"), nullptr, [&](const Notification& n) { posted.append(n); });
    ProviderDeepLink::openProviderSettings(env.defaults, env.notifications, QStringLiteral("openai"));
    // The call leaves both the settings tab and the provider pending in defaults. It then posts
    // exactly one NavigateToTab, whose object is SidebarTab::localTranscription and whose userInfo
    // is empty.
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), QStringLiteral("providers"));
    EXPECT_EQ(env.defaults.stringValue(kPending), QStringLiteral("openai"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().object.value<SidebarTab>(), SidebarTab::localTranscription);
    EXPECT_TRUE(posted.first().userInfo.isEmpty());
}

TEST_F(ProviderSettingsTest, RestoreFindsALegacyKeyAndCountsItConfiguredWithoutATest)
{
    // With nothing stored, restoring does not count the provider configured and does not even
    // write the flag.
    awaitTask(page.restoreOpenAIKey());
    EXPECT_FALSE(page.isConfigured(ProviderType::openAI));
    EXPECT_FALSE(env.defaults.hasStoredValue(kFlag));

    // A key kept under the older single-item account. Restoring copies it into the vault as
    // "openai", sets the flag and counts the provider configured. The server sees no request, so
    // the key is never tested.
    ASSERT_TRUE(env.keychain.saveItem(QStringLiteral("quillvoice_provider_key_openai"), QStringLiteral("sk-legacy"), true));
    awaitTask(page.restoreOpenAIKey());
    EXPECT_TRUE(page.isConfigured(ProviderType::openAI));
    EXPECT_TRUE(env.flag());
    EXPECT_EQ(env.keychain.loadVault().value(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    EXPECT_TRUE(env.server.requests().isEmpty());
}

TEST(ToolSettingsStore, TheSwitchIsWrittenThroughAndRestored)
{
    // Built on its own temporary defaults, without the provider environment.
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    ToolSettingsStore store(defaults);
    EXPECT_FALSE(store.aiEditEnabled());
    EXPECT_FALSE(defaults.boolValue(kAIEdit));

    store.setAiEditEnabled(false);
    // Writing false, which equals the default, still creates the stored value.
    EXPECT_TRUE(defaults.hasStoredValue(kAIEdit)) << "every assignment is written, also an unchanged one";
    store.setAiEditEnabled(true);
    // A second store over the same defaults reads the switch back as on.
    EXPECT_TRUE(ToolSettingsStore(defaults).aiEditEnabled()) << "a new start reads it back";
}

// Reuses the provider environment and storeVerifiedKey. store comes before tools because the tools
// model is built over it.
class SettingsToolsTest : public ProviderSettingsTest {
protected:
    // Takes the first tool; TheListHoldsTheAIEditTool checks that the list holds exactly one.
    Tool* aiEdit(SettingsToolsViewModel& tools) { return tools.tools().first(); }

    ToolSettingsStore store{env.defaults};
    SettingsToolsViewModel tools{store, env.connection};
};

TEST_F(SettingsToolsTest, TheListHoldsTheAIEditTool)
{
    ASSERT_EQ(tools.tools().size(), 1);
    const Tool* tool = tools.tools().first();
    EXPECT_EQ(tool->id(), QStringLiteral("ai_edit"));
    EXPECT_EQ(tool->name(), QStringLiteral("AI Edit"));
    EXPECT_EQ(tool->voiceCommand(), QStringLiteral("talvo edit"));
    EXPECT_FALSE(tool->isEnabled());
}

TEST_F(SettingsToolsTest, SwitchingOnWithoutAVerifiedProviderAsksForTheKey)
{
    // Catches apiKeyRequired; its arguments are the display name, then the id, as checked below.
    QSignalSpy asked(&tools, &SettingsToolsViewModel::apiKeyRequired);
    // A flag alone is not enough.
    env.defaults.setBool(kFlag, true);
    // Refused: the tool's record stays off and nothing is written under kAIEdit.
    awaitTask(tools.setToolEnabled(aiEdit(tools), true));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).toString(), QStringLiteral("OpenAI"));
    EXPECT_EQ(asked.first().at(1).toString(), QStringLiteral("openai"));
    EXPECT_FALSE(aiEdit(tools)->isEnabled());
    EXPECT_FALSE(store.aiEditEnabled());
    EXPECT_FALSE(env.defaults.hasStoredValue(kAIEdit));
}

TEST_F(SettingsToolsTest, AVerifiedProviderLetsTheSwitchGoOnAndOff)
{
    storeVerifiedKey();
    awaitTask(tools.setToolEnabled(aiEdit(tools), true));
    EXPECT_TRUE(aiEdit(tools)->isEnabled());
    EXPECT_TRUE(env.defaults.boolValue(kAIEdit));

    // Another Tools page has records of its own over the same switch.
    SettingsToolsViewModel other(store, env.connection);
    // A page built after the switch went on still shows it off until synchronize, because each
    // page holds its own records.
    EXPECT_FALSE(aiEdit(other)->isEnabled());
    awaitTask(other.synchronize());
    EXPECT_TRUE(aiEdit(other)->isEnabled());

    // Switching off is never refused, verified or not.
    env.defaults.remove(kFlag);
    awaitTask(tools.setToolEnabled(aiEdit(tools), false));
    EXPECT_FALSE(aiEdit(tools)->isEnabled());
    EXPECT_FALSE(env.defaults.boolValue(kAIEdit));
}

TEST_F(SettingsToolsTest, AStaleOnIsSwitchedOffWhenThePageAppears)
{
    storeVerifiedKey();
    store.setAiEditEnabled(true);
    // The key was removed outside the application; the flag stayed.
    ASSERT_TRUE(env.keychain.deleteAPIKey(QStringLiteral("openai")));
    // appear is not awaited; the test waits until the stale on has been written off in the store.
    tools.appear();
    ASSERT_TRUE(waitUntil([&] { return !store.aiEditEnabled(); }));
    EXPECT_FALSE(aiEdit(tools)->isEnabled());
    EXPECT_FALSE(env.defaults.boolValue(kAIEdit));
}

} // namespace
