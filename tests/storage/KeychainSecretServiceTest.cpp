// The vault against the desktop's real Secret Service. Runs inside the private test session
// (its own session bus and key-ring daemon); every item lives under a service name of its own and
// is removed again at the end.
#include "platform/LibsecretSecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "settings/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kVault = QLatin1String(KeychainManager::vaultAccount);
const QString kLegacyOpenAI = QStringLiteral("quillvoice_provider_key_openai");
const QString kToken = QLatin1String(KeychainManager::authTokenAccount);

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session (scripts/test-session.sh)";
        ASSERT_TRUE(probe.write(QStringLiteral("probe"), QStringLiteral("ok"), kLocal)) << "the Secret Service does not answer";
        ASSERT_TRUE(probe.remove(QStringLiteral("probe"), kLocal));
    }

    void TearDown() override
    {
        for (const QString& account : {kVault, kLegacyOpenAI, kToken}) {
            for (const bool bucket : {kSync, kLocal}) {
                EXPECT_TRUE(probe.remove(account, bucket));
                EXPECT_EQ(probe.read(account, bucket), std::nullopt);
            }
        }
    }

    KeychainManager makeKeychain() { return KeychainManager(defaults, std::make_unique<LibsecretSecretStore>(service)); }

    const QString service = QStringLiteral("com.quillvoice.tests.") + UuidText::makeUpper();
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    LibsecretSecretStore probe{service};
};

} // namespace

TEST_F(SecretServiceTest, KeepsTheBucketsApart)
{
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("synchronised"), kSync));
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("local"), kLocal));
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("local, replaced"), kLocal));
    EXPECT_EQ(probe.read(kToken, kSync), QStringLiteral("synchronised"));
    EXPECT_EQ(probe.read(kToken, kLocal), QStringLiteral("local, replaced"));
    EXPECT_EQ(LibsecretSecretStore(QStringLiteral("com.quillvoice.tests.other")).read(kToken, kLocal), std::nullopt);

    ASSERT_TRUE(probe.remove(kToken, kSync));
    EXPECT_EQ(probe.read(kToken, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kToken, kLocal), QStringLiteral("local, replaced"));
    EXPECT_TRUE(probe.remove(kToken, kSync)) << "removing what is not there succeeds";

    // Saving through the vault puts the text in one bucket only.
    KeychainManager keychain = makeKeychain();
    ASSERT_TRUE(keychain.saveItem(kToken, QStringLiteral("tökén ✓"), kSync));
    EXPECT_EQ(probe.read(kToken, kSync), QStringLiteral("tökén ✓"));
    EXPECT_EQ(probe.read(kToken, kLocal), std::nullopt);
}

TEST_F(SecretServiceTest, MigratesALegacyKeyAndKeepsTheVaultAcrossRestarts)
{
    ASSERT_TRUE(probe.write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal));
    {
        KeychainManager keychain = makeKeychain();
        EXPECT_EQ(keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    }
    EXPECT_EQ(probe.read(kLegacyOpenAI, kLocal), std::nullopt);
    EXPECT_EQ(probe.read(kLegacyOpenAI, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kVault, kSync), QStringLiteral("{\"openai\":\"sk-legacy\"}"));

    // A new process finds the key, and follows the vault into the local bucket.
    KeychainManager restarted = makeKeychain();
    EXPECT_EQ(restarted.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    defaults.setBool(QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled), false);
    EXPECT_TRUE(restarted.migrateVault(false));
    EXPECT_EQ(probe.read(kVault, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk-legacy\"}"));

    EXPECT_TRUE(restarted.deleteAPIKey(QStringLiteral("openai")));
    EXPECT_EQ(makeKeychain().getAPIKey(QStringLiteral("openai")), std::nullopt);
}

TEST_F(SecretServiceTest, DemoModeKeepsKeysInMemoryOnly)
{
    {
        KeychainManager demo(defaults, KeychainManager::makeStore(service, /*demoMode*/ true, /*runningUnitTests*/ false));
        ASSERT_TRUE(demo.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-demo")}}));
        EXPECT_EQ(demo.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-demo"));
        EXPECT_EQ(probe.read(kVault, kSync), std::nullopt);
        EXPECT_EQ(probe.read(kVault, kLocal), std::nullopt);
    }
    KeychainManager demoRestarted(defaults, KeychainManager::makeStore(service, true, false));
    EXPECT_EQ(demoRestarted.getAPIKey(QStringLiteral("openai")), std::nullopt);
}
