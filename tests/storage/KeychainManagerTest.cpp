/*
 * Drives KeychainManager against in-memory secret stores to pin down how it handles the
 * provider-key vault, one JSON object mapping provider names to keys. The tests cover reading and
 * writing the vault, salvaging a damaged one and moving it between the synchronised and the local
 * bucket. RefusingStore and LockableStore make writes or reads of chosen buckets fail.
 * VaultFixture wires one of them, a defaults file in a temporary folder and a fixed clock into a
 * manager. The tests then read the store directly to see which bucket holds which text, and
 * WarningLog captures the warnings logged when an undecodable vault is set aside.
 */
#include "platform/InMemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// These flags are passed as the synchronizable argument of every store call, with true selecting
// the synchronised bucket.
constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kVault = QLatin1String(KeychainManager::vaultAccount);
// Account of the single key that was stored on its own before the vault existed; the manager moves
// it into the vault.
const QString kLegacyOpenAI = QStringLiteral("quillvoice_provider_key_openai");

// The in-memory store with writes to chosen buckets failing.
class RefusingStore : public InMemorySecretStore {
public:
    // Keyed by the synchronizable flag, so {kSync} fails only writes to the synchronised bucket
    // and {kSync, kLocal} fails all writes.
    QSet<bool> refusedBuckets;
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override
    {
        // A refused write fills in the error and returns false, leaving the in-memory contents as
        // they were.
        if (refusedBuckets.contains(synchronizable)) {
            if (error)
                *error = QStringLiteral("refused");
            return false;
        }
        return InMemorySecretStore::write(account, secret, synchronizable, error);
    }
};

// The in-memory store with reads of chosen buckets failing as on a locked key-ring.
class LockableStore : public RefusingStore {
public:
    // Reads of these buckets return nullopt with the locked message, and the store's contents stay
    // untouched for when the set is cleared.
    QSet<bool> lockedBuckets;
    std::optional<QString> read(const QString& account, bool synchronizable, QString* error = nullptr) override
    {
        if (lockedBuckets.contains(synchronizable)) {
            if (error)
                *error = QStringLiteral("the keyring is locked");
            return std::nullopt;
        }
        // Delegating through RefusingStore lets one store refuse writes and lock reads at the same
        // time.
        return RefusingStore::read(account, synchronizable, error);
    }
};

// Fixed clock for every fixture; the name of the account a damaged vault is set aside under is
// built from it.
const QDateTime kNow(QDate(2024, 3, 1), QTime(14, 5, 9), Qt::UTC);

struct VaultFixture {
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    // Kept as a raw pointer so tests can inspect and rig the store. The unique_ptr handed to the
    // keychain on the next line takes ownership, and because members are initialised in
    // declaration order, the store exists before the keychain is built.
    LockableStore* store = new LockableStore;
    KeychainManager keychain{defaults, std::unique_ptr<SecretStore>(store), [] { return kNow; }};

    // Writes the setting the manager reads to choose its preferred bucket; when it is unset,
    // synchronising counts as on.
    void preferSync(bool on) { defaults.setBool(QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled), on); }
};

} // namespace

TEST(KeychainManager, PrefersTheSynchronisedBucketUnlessSwitchedOff)
{
    VaultFixture fixture;
    EXPECT_TRUE(fixture.keychain.isICloudSyncEnabled());
    ASSERT_TRUE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-1")}}));
    // The vault is written as compact JSON and goes only to the synchronised bucket.
    EXPECT_EQ(fixture.store->read(kVault, kSync), QStringLiteral("{\"openai\":\"sk-1\"}"));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), std::nullopt);

    fixture.preferSync(false);
    ASSERT_TRUE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-2")}}));
    EXPECT_EQ(fixture.store->read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk-2\"}"));
    // Saving with synchronising off leaves only the local copy, so the vault never sits in both
    // buckets at once.
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt) << "the other bucket's copy is replaced";
}

TEST(KeychainManager, ReadsTheVaultFromEitherBucket)
{
    VaultFixture fixture;
    // The synchronised bucket is empty here, so the read falls back to the local one.
    fixture.store->write(kVault, QStringLiteral("{\"openai\":\"sk-local\"}"), kLocal);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-local"));

    const std::pair<const char*, const char*> unreadable[] = {{"not json", "{"}, {"a number as key", "{\"openai\":5}"}, {"an array", "[]"}};
    for (const auto& [name, text] : unreadable) {
        SCOPED_TRACE(name);
        fixture.store->write(kVault, QString::fromLatin1(text), kLocal);
        // None of these gives a readable key, so loadVault returns an empty map.
        EXPECT_TRUE(fixture.keychain.loadVault().isEmpty());
    }
}

namespace {

// Collects the warnings logged while it lives.
class WarningLog {
public:
    WarningLog()
    {
        // The handler is a plain function, so a static pointer is its way to reach this instance's
        // list; a second live WarningLog would take it over.
        s_lines = &m_lines;
        // The previous handler is kept only to be reinstalled by the destructor; captured messages
        // are not passed on to it.
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Only warnings are kept, and the null check drops anything that arrives after the
        // destructor has cleared the pointer.
        if (type == QtWarningMsg && s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(KeychainManager, AVaultThatDoesNotDecodeWholeIsKeptAsideBeforeAnyWrite)
{
    // Two members are texts and one is an object, so the vault does not decode whole but its two
    // keys can still be read.
    const QString mixed = QStringLiteral("{\"openai\":\"sk-A\",\"anthropic\":\"sk-B\",\"meta\":{\"v\":2}}");
    const QString aside = QStringLiteral("quillvoice_cloud_provider_vault.unreadable-2024-03-01T14:05:09Z");
    // The aside account is the vault account followed by ".unreadable-" and the clock's time in
    // ISO form with a trailing Z.
    EXPECT_EQ(KeychainManager::unreadableVaultAccount(kNow), aside);

    struct Case {
        const char* name;
        QString stored;
        std::function<void(KeychainManager&)> write;
        QMap<QString, QString> after;
    };
    // Each case stores a vault that does not decode whole, makes one write through the manager,
    // and then checks the copy set aside and the resulting vault.
    const Case cases[] = {
        {"deleting one key", mixed, [](KeychainManager& k) { EXPECT_TRUE(k.deleteAPIKey(QStringLiteral("openai"))); },
         {{QStringLiteral("anthropic"), QStringLiteral("sk-B")}}},
        {"saving a new key", mixed,
         [](KeychainManager& k) {
             QMap<QString, QString> vault = k.loadVault();
             vault.insert(QStringLiteral("openai"), QStringLiteral("sk-new"));
             EXPECT_TRUE(k.saveVault(vault));
         },
         {{QStringLiteral("anthropic"), QStringLiteral("sk-B")}, {QStringLiteral("openai"), QStringLiteral("sk-new")}}},
        {"moving a legacy key in", QStringLiteral("{\"anthropic\":\"sk-B\",\"openai"),
         [](KeychainManager& k) {
             ASSERT_TRUE(k.saveItem(kLegacyOpenAI, QStringLiteral("sk-legacy"), kSync));
             EXPECT_EQ(k.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
         },
         {{QStringLiteral("anthropic"), QStringLiteral("sk-B")}, {QStringLiteral("openai"), QStringLiteral("sk-legacy")}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VaultFixture fixture;
        fixture.store->write(kVault, testCase.stored, kSync);
        // Only the mixed text has both keys readable before the write.
        if (testCase.stored == mixed) {
            // The members that are texts still read.
            EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-A"));
            EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("anthropic")), QStringLiteral("sk-B"));
            // Salvaging on read must leave the stored text exactly as it was.
            EXPECT_EQ(fixture.store->read(kVault, kSync), mixed) << "reading writes nothing";
        }

        // Capturing begins only now, so the expected warning must come from the write.
        WarningLog log;
        testCase.write(fixture.keychain);
        // The copy is set aside in the bucket the damaged vault was found in, which is the
        // synchronised bucket here.
        EXPECT_EQ(fixture.store->read(aside, kSync), testCase.stored) << "kept aside whole, in its own bucket";
        EXPECT_EQ(fixture.keychain.loadVault(), testCase.after);
        // The warning names the aside account so that the kept copy can be found.
        EXPECT_TRUE(log.text().contains(aside)) << log.text().toStdString();
    }

    // When the copy cannot be written, the vault is not written either.
    VaultFixture refused;
    // The damaged vault sits in the local bucket and local writes are refused, so the copy cannot
    // be set aside.
    refused.store->write(kVault, mixed, kLocal);
    refused.store->refusedBuckets = {kLocal};
    QString error;
    // Deletion fails with an error instead of overwriting a vault that could not be copied first.
    EXPECT_FALSE(refused.keychain.deleteAPIKey(QStringLiteral("openai"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(refused.store->read(kVault, kLocal), mixed);
    // Nor does the vault go to the preferred synchronised bucket, which accepts writes.
    EXPECT_EQ(refused.store->read(kVault, kSync), std::nullopt);
}

TEST(KeychainManager, ADamagedVaultGivesEveryReadableKeyAndIsReportedWhenNoneIs)
{
    // The fixed error for a vault of which no key can be read.
    const QString unreadable = QLatin1String(KeychainManager::unreadableVaultMessage);
    EXPECT_TRUE(unreadable.startsWith(QStringLiteral("The saved keys could not be read")));
    const QString aside = KeychainManager::unreadableVaultAccount(kNow);
    const QMap<QString, QString> none;
    const QMap<QString, QString> anthropic{{QStringLiteral("anthropic"), QStringLiteral("sk-ant")}};
    struct Case {
        const char* name;
        QString stored;
        // What is read; an empty map means none could be, which is an error.
        QMap<QString, QString> readable;
    };
    // The first five texts keep a readable anthropic member before the damage. The rest yield no
    // key: a cut first member, an array, an empty or blank text, and an object with no text
    // member.
    const Case cases[] = {
        {"cut inside the second key", QStringLiteral("{\"anthropic\":\"sk-ant\",\"openai\":\"sk-o"), anthropic},
        {"cut after a comma", QStringLiteral("{\"anthropic\":\"sk-ant\", "), anthropic},
        {"cut before the closing brace", QStringLiteral(" {\"anthropic\":\"sk-ant\""), anthropic},
        {"something after the end", QStringLiteral("{\"anthropic\":\"sk-ant\"}{\"openai\":"), anthropic},
        {"a key holding a comma, cut", QStringLiteral("{\"anthropic\":\"sk-ant\",\"openai\":\"sk,a,b"), anthropic},
        {"cut inside the first key", QStringLiteral("{\"openai\":\"sk-o"), none},
        {"a JSON array", QStringLiteral("[\"sk-o\"]"), none},
        {"an empty text", QString(), none},
        {"only white space", QStringLiteral(" \n"), none},
        {"no member is a text", QStringLiteral("{\"openai\":5}"), none},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VaultFixture fixture;
        fixture.store->write(kVault, testCase.stored, kSync);
        // Every case also has the legacy openai item in the local bucket, to test that it is not
        // migrated into a vault that cannot be read.
        fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
        // An error is expected only when nothing at all could be read; partial salvage reports
        // none.
        const QString expectedError = testCase.readable.isEmpty() ? unreadable : QString();

        QString error;
        EXPECT_EQ(fixture.keychain.loadVault(&error), testCase.readable);
        EXPECT_EQ(error, expectedError);
        // A legacy key still reads, but is not moved into a vault of which nothing can be read.
        EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
        error.clear();
        fixture.keychain.migrateLegacyOpenAIKey();
        // Deleting an absent key still needs a vault write, so it fails exactly when nothing is
        // readable and succeeds otherwise.
        const bool deleted = fixture.keychain.deleteAPIKey(QStringLiteral("groq"), &error);
        EXPECT_EQ(deleted, !testCase.readable.isEmpty());
        EXPECT_EQ(error, expectedError);
        if (testCase.readable.isEmpty()) {
            // With nothing readable, neither the migration nor the delete may write: the vault
            // stays, no copy is set aside, and the legacy item remains.
            EXPECT_EQ(fixture.store->read(kVault, kSync), testCase.stored) << "left as it is until the user saves a key";
            EXPECT_EQ(fixture.store->read(aside, kSync), std::nullopt);
            EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-legacy"));
        }

        // The user's save keeps every readable key and the damaged text aside.
        QMap<QString, QString> vault = fixture.keychain.readVault().keys;
        vault.insert(QStringLiteral("openai"), QStringLiteral("sk-new"));
        // An explicit save is allowed even over an unreadable vault, because the damaged text is
        // first copied aside.
        ASSERT_TRUE(fixture.keychain.saveVault(vault));
        QMap<QString, QString> after = testCase.readable;
        after.insert(QStringLiteral("openai"), QStringLiteral("sk-new"));
        error.clear();
        EXPECT_EQ(fixture.keychain.loadVault(&error), after);
        EXPECT_EQ(error, QString());
        // The damaged text now sits under the aside account built from the fixed clock.
        EXPECT_EQ(fixture.store->read(aside, kSync), testCase.stored);
    }
}

TEST(KeychainManager, NothingIsWrittenWhileTheVaultCannotBeRead)
{
    VaultFixture fixture;
    fixture.store->write(kVault, QStringLiteral("{\"openai\":\"sk-A\",\"other\":\"sk-B\"}"), kSync);
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
    // Reads of the synchronised bucket now fail, although the vault is still stored there.
    fixture.store->lockedBuckets = {kSync};

    QString error;
    // A failed read passes the store's error through and does not fall back to the legacy item in
    // the unlocked local bucket.
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai"), &error), std::nullopt);
    EXPECT_EQ(error, QStringLiteral("the keyring is locked"));
    error.clear();
    EXPECT_FALSE(fixture.keychain.deleteAPIKey(QStringLiteral("other"), &error));
    EXPECT_EQ(error, QStringLiteral("the keyring is locked"));
    error.clear();
    // Saving over a vault that cannot be read is refused, because the old vault could not be set
    // aside.
    EXPECT_FALSE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-C")}}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The migration must not write either; this is checked once the bucket is unlocked.
    fixture.keychain.migrateLegacyOpenAIKey();

    fixture.store->lockedBuckets.clear();
    // After unlocking, both the vault and the legacy item are exactly as they were stored.
    EXPECT_EQ(fixture.store->read(kVault, kSync), QStringLiteral("{\"openai\":\"sk-A\",\"other\":\"sk-B\"}"));
    EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-legacy"));
}

TEST(KeychainManager, RefusesSecretsWithANulCharacter)
{
    VaultFixture fixture;
    // A key with an embedded NUL, which is refused before any store write.
    const QString withNul = QStringLiteral("sk-") + QChar(0) + QStringLiteral("tail");
    QString error;
    EXPECT_FALSE(fixture.keychain.saveItem(QStringLiteral("authToken"), withNul, kSync, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal leaves nothing written under the account.
    EXPECT_EQ(fixture.store->read(QStringLiteral("authToken"), kSync), std::nullopt);

    ASSERT_TRUE(fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-old")}}));
    error.clear();
    EXPECT_FALSE(fixture.keychain.saveVault({{QStringLiteral("openai"), withNul}}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refused vault save leaves the previous vault in place.
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-old"));
}

TEST(KeychainManager, MovesALegacyKeyIntoTheVault)
{
    // The legacy item is migrated from whichever bucket holds it.
    for (const bool legacyBucket : {kSync, kLocal}) {
        SCOPED_TRACE(legacyBucket ? "legacy item synchronised" : "legacy item local");
        VaultFixture fixture;
        // A legacy-style item for another provider, which the migration leaves alone, so the vault
        // keeps its own value for that provider.
        fixture.store->write(QStringLiteral("quillvoice_provider_key_other"), QStringLiteral("sk-other"), kLocal);
        fixture.keychain.saveVault({{QStringLiteral("other"), QStringLiteral("kept")}});
        fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), legacyBucket);

        EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
        // The migrated key is added beside the keys the vault already had.
        EXPECT_EQ(fixture.keychain.loadVault(), (QMap<QString, QString>{{QStringLiteral("openai"), QStringLiteral("sk-legacy")},
                                                                        {QStringLiteral("other"), QStringLiteral("kept")}}));
        // After the move, the legacy item is gone from both buckets.
        EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kSync), std::nullopt);
        EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), std::nullopt);
    }

    // The settings page's migration does the same, and nothing when the vault has a key.
    VaultFixture fixture;
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
    fixture.keychain.migrateLegacyOpenAIKey();
    EXPECT_EQ(fixture.keychain.loadVault().value(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-older"), kLocal);
    // The vault already holds an openai key, so a second migration neither overwrites it nor
    // removes the newer legacy item.
    fixture.keychain.migrateLegacyOpenAIKey();
    EXPECT_EQ(fixture.keychain.loadVault().value(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-older"));
}

TEST(KeychainManager, KeepsALegacyKeyWhenTheVaultCannotBeWritten)
{
    VaultFixture fixture;
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal);
    // All writes are refused, so the vault cannot take the key; it is still served from the legacy
    // item, and that item is not deleted.
    fixture.store->refusedBuckets = {kSync, kLocal};
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    EXPECT_EQ(fixture.store->read(kLegacyOpenAI, kLocal), QStringLiteral("sk-legacy"));
}

TEST(KeychainManager, DeletesKeysAndReportsMissingItemsAsDeleted)
{
    VaultFixture fixture;
    // Deleting an item that does not exist counts as success.
    EXPECT_TRUE(fixture.keychain.deleteItem(QStringLiteral("authToken"), kSync));
    EXPECT_TRUE(fixture.keychain.deleteAPIKey(QStringLiteral("openai")));
    // Deleting from a vault that does not exist leaves an empty JSON object stored.
    EXPECT_EQ(fixture.store->read(kVault, kSync), QStringLiteral("{}"));

    fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk")}, {QStringLiteral("other"), QStringLiteral("o")}});
    fixture.store->write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kSync);
    EXPECT_TRUE(fixture.keychain.deleteAPIKey(QStringLiteral("openai")));
    // The legacy openai item does not come back after the vault's key is deleted.
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), std::nullopt);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("other")), QStringLiteral("o"));
}

TEST(KeychainManager, MovesTheVaultBetweenBuckets)
{
    VaultFixture fixture;
    // With no vault stored, moving it succeeds and creates nothing.
    EXPECT_TRUE(fixture.keychain.migrateVault(true)) << "nothing to move";
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt);

    fixture.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk")}});
    fixture.preferSync(false);
    EXPECT_TRUE(fixture.keychain.migrateVault(false));
    // The move writes the target bucket and removes the source copy.
    EXPECT_EQ(fixture.store->read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk\"}"));
    EXPECT_EQ(fixture.store->read(kVault, kSync), std::nullopt);
    EXPECT_EQ(fixture.keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk"));

    fixture.store->refusedBuckets = {kSync, kLocal};
    // When both buckets refuse, the move fails and the existing local copy survives.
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
    // Fields are the refused buckets, the requested bucket, the expected result, and what each
    // bucket holds afterwards. A refused synchronised write falls back to the local bucket and
    // removes the old synchronised copy. A refused local write fails and keeps the old copy.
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
    // A lone high surrogate has no UTF-8 form, so the save is refused.
    EXPECT_FALSE(fixture.keychain.saveItem(QStringLiteral("authToken"), QString(QChar(0xD800)), kLocal)) << "not UTF-8";
}

TEST(KeychainManager, DemoModeAndTestRunsKeepSecretsInMemory)
{
    // Each tuple lists demo mode, running tests and the expected in-memory result: any one set
    // flag selects the in-memory store.
    const std::tuple<bool, bool, bool> cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const auto& [demo, tests, inMemory] : cases) {
        const auto store = KeychainManager::makeStore(QStringLiteral("com.quillvoice.tests"), demo, tests);
        EXPECT_EQ(dynamic_cast<InMemorySecretStore*>(store.get()) != nullptr, inMemory) << demo << tests;
    }
}
