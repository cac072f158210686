#include "platform/InMemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kVault = QLatin1String(KeychainManager::vaultAccount);
const QString kLegacyOpenAI = QStringLiteral("quillvoice_provider_key_openai");

// The in-memory store with writes to chosen buckets failing.
class RefusingStore : public InMemorySecretStore {
public:
    QSet<bool> refusedBuckets;
    bool write(const QString& account, const QString& secret, bool synchronizable) override
    {
        if (refusedBuckets.contains(synchronizable))
            return false;
        return InMemorySecretStore::write(account, secret, synchronizable);
    }
};

struct VaultFixture {
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    RefusingStore* store = new RefusingStore;
    KeychainManager keychain{defaults, std::unique_ptr<SecretStore>(store)};

    void preferSync(bool on) { defaults.setBool(QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled), on); }
};

} // namespace

TEST(KeychainManager, PrefersTheSynchronisedBucketUnlessSwitchedOff)
{
    VaultFixture fixture;
    EXPECT_TRUE(fixture.keychain.isICloudSyncEnabled());
    ASSERT_TRUE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-1")}}));
    EXPECT_EQ(fixture.store->read(kVault, kSync), QStringLiteral("{\"openai\":\"sk-1\"}"));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), std::nullopt);

    fixture.preferSync(false);
    ASSERT_TRUE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-2")}}));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk-2\"}"));
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt) << "the other bucket's copy is replaced";
}

TEST(KeychainManager, ReadsTheVaultFromEitherBucket)
{
    VaultFixture fixture;
    fixture.store->write(kVault, QStringLiteral("{\"openai\":\"sk-local\"}"), kLocal);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-local"));

    const std::pair<const char*, const char*> unreadable[] = {{"not json", "{"}, {"a number as key", "{\"openai\":5}"}, {"an array", "[]"}};
    for (const auto& [name, text] : unreadable) {
        SCOPED_TRACE(name);
        fixture.store->write(kVault, QString::fromLatin1(text), kLocal);
        EXPECT_TRUE(fixture.keychain.loadVault().isEmpty());
    }
}

TEST(KeychainManager, MovesALegacyKeyIntoTheVault)
{
    for (const bool legacyBucket : {kSync, kLocal}) {
        SCOPED_TRACE(legacyBucket ? "legacy item synchronised" : "legacy item local");
        VaultFixture fixture;
        fixture.store->write(QStringLiteral("quillvoice_provider_key_other"), QStringLiteral("sk-other"), kLocal);
        fixture.keychain.saveVault({{QStringLiteral("other"), QStringLiteral("kept")}});
        fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), legacyBucket);

        EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
        EXPECT_EQ(fixture.keychain.loadVault(), (QMap<QString, QString>{{QStringLiteral("openai"), QStringLiteral("sk-legacy")},
                                                                        {QStringLiteral("other"), QStringLiteral("kept")}}));
        EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kSync), std::nullopt);
        EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), std::nullopt);
    }

    // The settings page's migration does the same, and nothing when the vault has a key.
    VaultFixture fixture;
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
    fixture.keychain.migrateLegacyOpenAIKey();
    EXPECT_EQ(fixture.keychain.loadVault().value(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-older"), kLocal);
    fixture.keychain.migrateLegacyOpenAIKey();
    EXPECT_EQ(fixture.keychain.loadVault().value(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-older"));
}

TEST(KeychainManager, KeepsALegacyKeyWhenTheVaultCannotBeWritten)
{
    VaultFixture fixture;
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
    fixture.store->refusedBuckets = {kSync, kLocal};
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-legacy"));
}

TEST(KeychainManager, DeletesKeysAndReportsMissingItemsAsDeleted)
{
    VaultFixture fixture;
    EXPECT_TRUE(fixture.keychain.deleteItem(QStringLiteral("authToken"), kSync));
    EXPECT_TRUE(fixture.keychain.deleteAPIKey(QStringLiteral("openai")));
    EXPECT_EQ(fixture.store->read(kVault, kSync), QStringLiteral("{}"));

    fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk")}, {QStringLiteral("other"), QStringLiteral("o")}});
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kSync);
    EXPECT_TRUE(fixture.keychain.deleteAPIKey(QStringLiteral("openai")));
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), std::nullopt);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("other")), QStringLiteral("o"));
}

TEST(KeychainManager, MovesTheVaultBetweenBuckets)
{
    VaultFixture fixture;
    EXPECT_TRUE(fixture.keychain.migrateVault(true)) << "nothing to move";
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt);

    fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk")}});
    fixture.preferSync(false);
    EXPECT_TRUE(fixture.keychain.migrateVault(false));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk\"}"));
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk"));

    fixture.store->refusedBuckets = {kSync, kLocal};
    EXPECT_FALSE(fixture.keychain.migrateVault(true));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk\"}"));
}

TEST(KeychainManager, AFailedSaveNeverLosesTheStoredSecret)
{
    struct Case {
        const char* name;
        QSet<bool> refused;
        bool requestSync;
        bool saved;
        std::optional<QString> sync, local;
    };
    const Case cases[] = {
        {"synchronised write refused: kept locally", {kSync}, kSync, true, std::nullopt, QStringLiteral("new")},
        {"local write refused", {kLocal}, kLocal, false, QStringLiteral("old"), std::nullopt},
        {"both refused", {kSync, kLocal}, kSync, false, QStringLiteral("old"), std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VaultFixture fixture;
        fixture.store->write(QStringLiteral("authToken"), QStringLiteral("old"), kSync);
        fixture.store->refusedBuckets = testCase.refused;
        EXPECT_EQ(fixture.keychain.saveItem(QStringLiteral("authToken"), QStringLiteral("new"), testCase.requestSync), testCase.saved);
        EXPECT_EQ(fixture.store->read(QStringLiteral("authToken"), kSync), testCase.sync);
        EXPECT_EQ(fixture.store->read(QStringLiteral("authToken"), kLocal), testCase.local);
    }

    VaultFixture fixture;
    EXPECT_FALSE(fixture.keychain.saveItem(QStringLiteral("authToken"), QString(QChar(0xD800)), kLocal)) << "not UTF-8";
}

TEST(KeychainManager, DemoModeAndTestRunsKeepSecretsInMemory)
{
    const std::tuple<bool, bool, bool> cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const auto& [demo, tests, inMemory] : cases) {
        const auto store = KeychainManager::makeStore(QStringLiteral("com.quillvoice.tests"), demo, tests);
        EXPECT_EQ(dynamic_cast<InMemorySecretStore*>(store.get()) != nullptr, inMemory) << demo << tests;
    }
}
