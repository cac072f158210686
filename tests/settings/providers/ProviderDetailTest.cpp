// The provider detail page's state and the provider connection under it: the key saved to the
// vault, proved by one request to the loopback chat server, the verified flag, and the removal.
#include "ProviderFixture.h"

#include "processing/ProviderError.h"
#include "settings/providers/ProviderDetailViewModel.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace providertest;
using testsupport::awaitTask;
using testsupport::waitUntil;
using Status = ProviderDetailViewModel::ValidationStatus;

namespace {

// Each test gets its own ProviderEnvironment and a page over it. env is declared before m_page, so
// it exists when the page's initialiser uses it.
class ProviderDetailTest : public ::testing::Test {
protected:
    ProviderDetailViewModel& page() { return *m_page; }
    // The page as it is shown again: a new state, checked against the vault.
    void showAgain()
    {
        // Replacing the page discards all its state; checkStoredKey then decides hasStoredKey from
        // the vault and the verified flag.
        m_page = std::make_unique<ProviderDetailViewModel>(env.connection, env.defaults, env.scheduler);
        awaitTask(m_page->checkStoredKey());
    }
    void save(const QString& typed)
    {
        page().setApiKey(typed);
        const auto outcome = awaitTask(page().saveAndVerify());
        ASSERT_TRUE(outcome.finished);
    }

    ProviderEnvironment env;
    std::unique_ptr<ProviderDetailViewModel> m_page = std::make_unique<ProviderDetailViewModel>(env.connection, env.defaults, env.scheduler);
};

TEST_F(ProviderDetailTest, AnAcceptedKeyIsStoredTrimmedVerifiedAndAnnounced)
{
    // The model stored for the provider is the one the verification request names.
    env.defaults.setString(QStringLiteral("quillvoice_provider_model_openai"), QStringLiteral("gpt-4.1-mini"));
    // Leading and trailing white space is trimmed before the key is stored and sent, leaving
    // "sk-good".
    save(QStringLiteral("  sk-good\n\t"));

    EXPECT_EQ(page().validationStatus(), Status::success);
    EXPECT_FALSE(page().isValidating());
    // The field is emptied after a save, while the key lives in the vault.
    EXPECT_EQ(page().apiKey(), QString());
    EXPECT_EQ(env.storedKey(), QStringLiteral("sk-good"));
    EXPECT_TRUE(env.flag());
    EXPECT_EQ(env.actions, QStringList{QStringLiteral("saved")});

    // Exactly one request: to the chat completions path, with the trimmed key as bearer token and
    // a single message "Hello".
    ASSERT_EQ(env.server.requests().size(), 1);
    const FakeChatServer::Request& request = env.server.requests().first();
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-good");
    EXPECT_EQ(request.json().value(QStringLiteral("model")).toString(), QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(request.json().value(QStringLiteral("messages")).toArray().size(), 1);
    EXPECT_EQ(request.messageContent(0), QStringLiteral("Hello"));

    // The configured state shows from the next visit on.
    EXPECT_FALSE(page().hasStoredKey());
    showAgain();
    EXPECT_TRUE(page().hasStoredKey());
}

TEST_F(ProviderDetailTest, EveryFailedTestShowsItsTextRemovesTheFlagAndKeepsTheKey)
{
    struct Case {
        const char* name;
        int status;
        QByteArray contentType;
        QByteArray body;
        // With hold set, the server keeps the request open until releaseHeld.
        bool hold;
        QString expected; // empty: any text
    };
    // A JSON 401 shows its error.message; an HTML 502 falls back to the generic "API Error"; an
    // HTML page with 200 and a time-out each show some failure text.
    const QList<Case> cases = {
        {"rejected key", 401, "application/json", R"({"error":{"message":"Incorrect API key provided."}})", false,
         QStringLiteral("API Error (401): Incorrect API key provided.")},
        {"HTML error page", 502, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>", false,
         QStringLiteral("API Error (502): API Error")},
        {"HTML page with success status", 200, "text/html", "<html><body>Sign in</body></html>", false, QString()},
        {"time-out", 200, "application/json", "{}", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate environment per case, so one case's flag, key or held request cannot leak
        // into the next.
        ProviderEnvironment local;
        // Only the held answer waits for the client's limit; the others arrive whenever the
        // machine gets to them.
        if (c.hold)
            local.chat.setTransferTimeout(std::chrono::milliseconds(300));
        // The flag is set first, so the check below proves that a failure removes it.
        local.defaults.setBool(kFlag, true);
        local.server.setHandler([&c](const FakeChatServer::Request&) {
            FakeChatServer::Response response;
            response.status = c.status;
            response.contentType = c.contentType;
            response.body = c.body;
            response.hold = c.hold;
            return response;
        });
        ProviderDetailViewModel detail(local.connection, local.defaults, local.scheduler);
        detail.setApiKey(QStringLiteral("sk-test"));
        ASSERT_TRUE(awaitTask(detail.saveAndVerify()).finished);

        EXPECT_EQ(detail.validationStatus(), Status::failure);
        EXPECT_FALSE(detail.isValidating());
        if (c.expected.isEmpty())
            EXPECT_FALSE(detail.validationMessage().isEmpty());
        else
            EXPECT_EQ(detail.validationMessage(), c.expected);
        EXPECT_FALSE(local.flag());
        // The flag is removed from the file, not stored as false.
        EXPECT_FALSE(local.defaults.hasStoredValue(kFlag)) << "clearing the flag removes it";
        // A failed test leaves the saved key in the vault, and nothing is announced.
        EXPECT_EQ(local.storedKey(), QStringLiteral("sk-test"));
        EXPECT_TRUE(local.actions.isEmpty());
        // Ends any held request before this case's environment is destroyed.
        local.server.releaseHeld();
    }
}

TEST_F(ProviderDetailTest, AnEmptyReplyStillCountsAsSuccess)
{
    env.server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        // A 200 with no choices still verifies the key: the reply's content is not needed.
        response.body = R"({"choices":[]})";
        return response;
    });
    save(QStringLiteral("sk-good"));
    EXPECT_EQ(page().validationStatus(), Status::success);
    EXPECT_TRUE(env.flag());
}

TEST_F(ProviderDetailTest, WhiteSpaceOnlyStoresAndSendsNothing)
{
    page().setApiKey(QStringLiteral(" \n "));
    // canSave looks at the untrimmed text, but the trimmed key is empty, so nothing is stored or
    // sent and the status stays none.
    EXPECT_TRUE(page().canSave()) << "the button looks at the text as typed";
    save(QStringLiteral(" \n "));
    EXPECT_EQ(page().validationStatus(), Status::none);
    EXPECT_FALSE(page().isSaved());
    EXPECT_EQ(env.storedKey(), std::nullopt);
    EXPECT_TRUE(env.server.requests().isEmpty());
}

// A test request that ends after its key was removed or replaced changes nothing.
TEST_F(ProviderDetailTest, ALateOutcomeAfterRemovalChangesNothing)
{
    page().setApiKey(QStringLiteral("sk-hold"));
    // startTask runs the save without waiting; heldCount reaching 1 shows the request is at the
    // server and unanswered.
    const auto saving = testsupport::startTask(page().saveAndVerify());
    ASSERT_TRUE(waitUntil([&] { return env.server.heldCount() == 1; }));
    EXPECT_TRUE(page().isValidating());
    EXPECT_EQ(page().validationStatus(), Status::validating);
    // Saving is disabled while a test runs.
    EXPECT_FALSE(page().canSave());

    // The key is removed while its test is pending; the late success after release must not set
    // the flag or announce "saved".
    ASSERT_TRUE(awaitTask(page().deleteKey()).finished);
    env.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return saving->finished; }));

    EXPECT_FALSE(env.flag());
    EXPECT_EQ(env.actions, QStringList{QStringLiteral("deleted")});
    EXPECT_EQ(page().validationStatus(), Status::none);
    EXPECT_FALSE(page().isValidating());
    EXPECT_EQ(env.storedKey(), std::nullopt);
}

TEST_F(ProviderDetailTest, ALateRefusalOfAReplacedKeyLeavesTheNewKeyVerified)
{
    page().setApiKey(QStringLiteral("sk-hold-bad"));
    // The first key's request is held at the server while a second save goes through.
    const auto first = testsupport::startTask(page().saveAndVerify());
    ASSERT_TRUE(waitUntil([&] { return env.server.heldCount() == 1; }));

    // The key is replaced while the first one is still being tested.
    save(QStringLiteral("sk-good"));
    EXPECT_TRUE(env.flag());
    EXPECT_EQ(page().validationStatus(), Status::success);

    env.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first->finished; }));
    // The held reply about sk-hold-bad comes after sk-good was verified and changes neither the
    // flag, the status nor the key; only one "saved" is announced.
    EXPECT_TRUE(env.flag()) << "the old key's refusal must not clear the new key's flag";
    EXPECT_EQ(page().validationStatus(), Status::success);
    EXPECT_EQ(env.storedKey(), QStringLiteral("sk-good"));
    EXPECT_EQ(env.actions, QStringList{QStringLiteral("saved")});
}

TEST_F(ProviderDetailTest, LeavingThePageDoesNotStopTheTest)
{
    page().setApiKey(QStringLiteral("sk-hold"));
    const auto saving = testsupport::startTask(page().saveAndVerify());
    ASSERT_TRUE(waitUntil([&] { return env.server.heldCount() == 1; }));
    // The page is destroyed while its request is held; the connection still finishes, sets the
    // flag and announces the save.
    m_page.reset();
    env.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return saving->finished; }));
    EXPECT_TRUE(env.flag());
    EXPECT_EQ(env.actions, QStringList{QStringLiteral("saved")});
}

TEST_F(ProviderDetailTest, ShowingThePageClearsAStaleFlagAndNeverTestsByItself)
{
    // Flag without a key: cleared silently.
    env.defaults.setBool(kFlag, true);
    showAgain();
    EXPECT_FALSE(page().hasStoredKey());
    EXPECT_FALSE(env.defaults.hasStoredValue(kFlag));
    EXPECT_TRUE(env.actions.isEmpty());

    // Key without a flag: not configured, and nothing is sent.
    ASSERT_TRUE(env.keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-old")}}));
    showAgain();
    EXPECT_FALSE(page().hasStoredKey());
    EXPECT_TRUE(env.server.requests().isEmpty());
    EXPECT_EQ(page().apiKey(), QString()) << "the stored key is never put into the field";

    // Both: configured.
    env.defaults.setBool(kFlag, true);
    showAgain();
    EXPECT_TRUE(page().hasStoredKey());
}

TEST_F(ProviderDetailTest, RemovalClearsKeyFlagAndTheSavedConfirmation)
{
    // A key under the per-provider item in the local bucket, which removal must clear too.
    ASSERT_TRUE(env.keychain.saveItem(QStringLiteral("quillvoice_provider_key_openai"), QStringLiteral("sk-legacy"), false));
    save(QStringLiteral("sk-good"));
    EXPECT_TRUE(page().isSaved());

    page().setShowingDeleteConfirmation(true);
    ASSERT_TRUE(awaitTask(page().deleteKey()).finished);

    EXPECT_FALSE(page().showingDeleteConfirmation());
    EXPECT_FALSE(page().isSaved()) << "a removal never shows \"Key saved\"";
    EXPECT_EQ(page().validationStatus(), Status::none);
    EXPECT_FALSE(page().hasStoredKey());
    EXPECT_FALSE(env.flag());
    EXPECT_EQ(env.storedKey(), std::nullopt);
    EXPECT_EQ(env.keychain.readItem(QStringLiteral("quillvoice_provider_key_openai"), false), std::nullopt);
    // The save and the removal are each announced once, in that order.
    EXPECT_EQ(env.actions, (QStringList{QStringLiteral("saved"), QStringLiteral("deleted")}));
}

TEST_F(ProviderDetailTest, EachSaveHidesItsConfirmationThreeSecondsLater)
{
    // Each save schedules its own hide 3000 ms later, and a later save does not cancel it. Saves
    // at 0 and 2000 ms: at 2999 the confirmation still shows; at 3000 the first save's timer hides
    // it.
    save(QStringLiteral("sk-good"));
    EXPECT_TRUE(page().isSaved());
    env.scheduler.advance(2000);
    save(QStringLiteral("sk-good-too"));
    env.scheduler.advance(999);
    EXPECT_TRUE(page().isSaved());
    env.scheduler.advance(1);
    EXPECT_FALSE(page().isSaved()) << "the first save's reset, 3 s after it";
}

// A store that refuses every write, as a locked or broken key-ring would.
class RefusingStore : public InMemorySecretStore {
public:
    // Every write fails with "refused", whatever the account or bucket.
    bool write(const QString&, const QString&, bool, QString* error) override
    {
        if (error)
            *error = QStringLiteral("refused");
        return false;
    }
};

TEST(ProviderDetailVault, AKeyThatCannotBeStoredIsASystemErrorAndKeepsTheFlag)
{
    // The vault write fails before any request, so the page shows the fixed system error. The
    // existing flag is kept, the field is cleared and nothing is sent.
    ProviderEnvironment env(std::make_unique<RefusingStore>());
    env.defaults.setBool(kFlag, true);
    ProviderDetailViewModel page(env.connection, env.defaults, env.scheduler);
    page.setApiKey(QStringLiteral("sk-good"));
    ASSERT_TRUE(awaitTask(page.saveAndVerify()).finished);

    EXPECT_EQ(page.validationStatus(), Status::failure);
    EXPECT_EQ(page.validationMessage(), QStringLiteral("System Error: Could not save to vault. Check system log."));
    EXPECT_FALSE(page.isValidating());
    EXPECT_TRUE(env.flag());
    EXPECT_EQ(page.apiKey(), QString());
    EXPECT_TRUE(env.server.requests().isEmpty());
}

TEST(ProviderDetailVault, AnUndecodableVaultIsKeptAsideNotOverwritten)
{
    ProviderEnvironment env;
    const QString vault = QLatin1String(KeychainManager::vaultAccount);
    // Truncated JSON that cannot be decoded as a vault.
    const QString damaged = QStringLiteral("{\"openai\": \"sk-old\", \"groq\": 7");
    ASSERT_TRUE(env.keychain.saveItem(vault, damaged, true));
    ProviderDetailViewModel page(env.connection, env.defaults, env.scheduler);
    page.setApiKey(QStringLiteral("sk-good"));
    ASSERT_TRUE(awaitTask(page.saveAndVerify()).finished);
    EXPECT_EQ(page.validationStatus(), Status::success);

    // The damaged text survives under an item of its own, beside the new vault.
    EXPECT_EQ(env.keychain.readItem(KeychainManager::unreadableVaultAccount(kVaultTime), true), damaged);
    EXPECT_EQ(env.storedKey(), QStringLiteral("sk-good"));
}

TEST(ProviderDetailVault, AVaultOfWhichNoKeyReadsIsShownAndWaitsForTheUsersSave)
{
    const QString vault = QLatin1String(KeychainManager::vaultAccount);
    const QString aside = KeychainManager::unreadableVaultAccount(kVaultTime);
    // Three vault texts from which no key can be read: a truncated object, an array and an empty
    // text.
    for (const QString& damaged : {QStringLiteral("{\"openai\":\"sk-o"), QStringLiteral("[\"sk-o\"]"), QString()}) {
        SCOPED_TRACE(damaged.toStdString());
        ProviderEnvironment env;
        ASSERT_TRUE(env.keychain.saveItem(vault, damaged, true));
        env.defaults.setBool(kFlag, true);

        ProviderDetailViewModel page(env.connection, env.defaults, env.scheduler);
        ASSERT_TRUE(awaitTask(page.checkStoredKey()).finished);
        // The page reports the unreadable vault and is not configured, but keeps the flag; a
        // removal leaves the damaged text in place.
        EXPECT_EQ(page.keysProblem(), QLatin1String(KeychainManager::unreadableVaultMessage));
        EXPECT_FALSE(page.hasStoredKey());
        EXPECT_TRUE(env.flag()) << "nothing is known of the key, so the flag stays";
        ASSERT_TRUE(awaitTask(page.deleteKey()).finished);
        EXPECT_EQ(env.keychain.readItem(vault, true), damaged) << "a removal does not replace it";

        page.setApiKey(QStringLiteral("sk-good"));
        ASSERT_TRUE(awaitTask(page.saveAndVerify()).finished);
        EXPECT_EQ(page.validationStatus(), Status::success);
        EXPECT_EQ(page.keysProblem(), QString());
        // Only a user's save sets the damaged text aside and writes a new vault holding just the
        // new key.
        EXPECT_EQ(env.keychain.readItem(aside, true), damaged);
        EXPECT_EQ(env.keychain.readItem(vault, true), QStringLiteral("{\"openai\":\"sk-good\"}"));
    }

    // A key-ring that cannot be read at all says so, and keeps the flag too.
    class LockedStore : public InMemorySecretStore {
    public:
        // Every read fails with an error text, which the page puts into its message.
        std::optional<QString> read(const QString&, bool, QString* error) override
        {
            if (error)
                *error = QStringLiteral("the keyring is locked");
            return std::nullopt;
        }
    };
    ProviderEnvironment locked(std::make_unique<LockedStore>());
    locked.defaults.setBool(kFlag, true);
    ProviderDetailViewModel page(locked.connection, locked.defaults, locked.scheduler);
    ASSERT_TRUE(awaitTask(page.checkStoredKey()).finished);
    EXPECT_EQ(page.keysProblem(), QStringLiteral("The saved keys could not be read (the keyring is locked). Unlock the keyring, then open this page again."));
    EXPECT_TRUE(locked.flag());
}

TEST_F(ProviderDetailTest, TheModelPickerListsTheCatalogueAndStoresTheChoice)
{
    // The catalogue holds nine models, gpt-5.2 first. With nothing stored the selection is gpt-4o,
    // and a choice is stored under the provider's model key and used by the next request.
    const QList<LLMModelDefinition> models = ProviderDetailViewModel::models();
    ASSERT_EQ(models.size(), 9);
    EXPECT_EQ(models.first().id, QStringLiteral("gpt-5.2"));
    EXPECT_EQ(page().selectedModel(), QStringLiteral("gpt-4o"));
    page().setSelectedModel(QStringLiteral("gpt-4.1"));
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("quillvoice_provider_model_openai")), QStringLiteral("gpt-4.1"));
    save(QStringLiteral("sk-good"));
    EXPECT_EQ(env.server.requests().last().json().value(QStringLiteral("model")).toString(), QStringLiteral("gpt-4.1"));
}

} // namespace
