// The account service over the real vault (an in-memory secret store whose writes can be refused),
// user defaults in a temporary folder and a scheduler the test moves by hand.
#include "AwaitTask.h"
#include "TestSupport.h"

#include "help/account/APIError.h"
#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "help/account/UserProfile.h"
#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/KeychainManager.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QThread>

#include <memory>

namespace {

// Bucket flags as passed to the store's `synchronizable` argument.
constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kAccount = QStringLiteral("authToken");
// The legacy settings key has the same text as the vault account, but it is read from user
// defaults, not the vault.
const QString kLegacyAuthToken = QStringLiteral("authToken");
const QString kLegacyToken = QStringLiteral("token");
constexpr qint64 kHourMs = 3600 * 1000;

// While refuseWrites is set, every write fails with "refused" and stores nothing. Otherwise writes
// behave as the in-memory store's.
class RefusingStore : public InMemorySecretStore {
public:
    bool refuseWrites = false;
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override
    {
        if (refuseWrites) {
            if (error)
                *error = QStringLiteral("refused");
            return false;
        }
        return InMemorySecretStore::write(account, secret, synchronizable, error);
    }
};

struct AccountFixture {
    AccountFixture()
    {
        // Counts every logout notification posted during a test.
        notifications.addObserver(QStringLiteral("UserDidLogout"), nullptr, [this](const Notification&) { ++logoutsPosted; });
    }

    AuthService& start()
    {
        // The service is made only here, so each test can seed the vault, defaults and localMode
        // first. The changed handler counts changes and records whether loading was ever seen.
        service = std::make_unique<AuthService>(keychain, defaults, notifications, scheduler, api, [this] { return localMode; });
        QObject::connect(service.get(), &AuthService::changed, [this] {
            ++changes;
            loadingSeen = loadingSeen || service->isLoading();
        });
        settle();
        return *service;
    }
    // Lets the service's vault work and what it queues on the main thread run to the end.
    void settle()
    {
        // This waits first for the vault work, then runs the scheduler's due work, then the queued
        // events.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !service->hasPendingWork(); }));
        scheduler.settle();
        testsupport::processEvents();
    }
    std::optional<QString> item(bool bucket) { return keychain.readItem(kAccount, bucket); }
    // This calls the base write directly, so seeding succeeds even while refuseWrites is set.
    void storeItem(bool bucket, const QString& token) { ASSERT_TRUE(store->InMemorySecretStore::write(kAccount, token, bucket)); }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    // The raw pointer is handed to keychain's unique_ptr, which then owns the store. The fixture
    // keeps the pointer only to flip refuseWrites and to seed items.
    RefusingStore* store = new RefusingStore;
    KeychainManager keychain{defaults, std::unique_ptr<SecretStore>(store)};
    NotificationCenter notifications;
    ManualScheduler scheduler;
    APIService api{[](QObject* parent) { return new QNetworkAccessManager(parent); }};
    bool localMode = false;
    int logoutsPosted = 0;
    int changes = 0;
    bool loadingSeen = false;
    std::unique_ptr<AuthService> service;
};

// Where the token is found and how a legacy one moves. Local transcription is on, so the first
// profile fetch is skipped and what was found stays in place to be looked at.
TEST(AuthService, StartsSignedInOnlyWhenATokenIsFoundAndMovesALegacyOne)
{
    struct Case {
        const char* name;
        bool syncPreferred;
        std::optional<QString> syncItem, localItem, legacyAuthToken, legacyToken;
        bool refuseWrites;
        // What storedAuthToken() answers; the user is signed in when there is one.
        std::optional<QString> token;
        std::optional<QString> preferredItemAfter, legacyAuthTokenAfter, legacyTokenAfter;
    };
    const std::optional<QString> none;
    const QString a = QStringLiteral("tok-a"), b = QStringLiteral("tok-b");
    // In "legacy authToken moves, token stays", local is preferred. The legacy authToken a moves
    // into the local bucket and leaves defaults, while the legacy "token" b stays. In "the
    // preferred bucket wins", b in the local bucket beats a in the synchronised one.
    const Case cases[] = {
        {"nothing stored", true, none, none, none, none, false, none, none, none, none},
        {"local bucket only, synchronised preferred", true, none, a, none, none, false, a, none, none, none},
        {"synchronised bucket only, local preferred", false, a, none, none, none, false, a, none, none, none},
        {"the preferred bucket wins", false, a, b, none, none, false, b, b, none, none},
        {"legacy token alone moves", true, none, none, none, a, false, a, a, none, none},
        {"legacy authToken moves, token stays", false, none, none, a, b, false, a, a, none, b},
        {"a stored token leaves the legacy ones alone", true, b, none, a, a, false, b, b, a, a},
        {"a refused write keeps the legacy token", true, none, none, none, a, true, none, none, none, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture env;
        // Local mode is on, so start-up skips the profile fetch and leaves what it found in place.
        env.localMode = true;
        env.defaults.setBool(QStringLiteral("quillvoice_icloud_sync_enabled"), c.syncPreferred);
        if (c.syncItem)
            env.storeItem(kSync, *c.syncItem);
        if (c.localItem)
            env.storeItem(kLocal, *c.localItem);
        if (c.legacyAuthToken)
            env.defaults.setString(kLegacyAuthToken, *c.legacyAuthToken);
        if (c.legacyToken)
            env.defaults.setString(kLegacyToken, *c.legacyToken);
        env.store->refuseWrites = c.refuseWrites;

        AuthService& service = env.start();
        const bool signedIn = c.token.has_value();
        EXPECT_EQ(service.isLoggedIn(), signedIn);
        EXPECT_EQ(service.storedAuthToken(), c.token);
        EXPECT_EQ(service.error(), std::nullopt);
        EXPECT_FALSE(service.isLoading());
        EXPECT_EQ(service.userProfile(), std::nullopt);
        EXPECT_EQ(env.logoutsPosted, 0);
        // The hourly refresh runs only for a signed-in user.
        EXPECT_EQ(env.scheduler.pendingCount(), signedIn ? 1u : 0u);
        if (c.preferredItemAfter) {
            // item() takes the bucket flag, and syncPreferred is that flag for the preferred
            // bucket.
            EXPECT_EQ(env.item(c.syncPreferred), c.preferredItemAfter);
        }
        if (!signedIn) {
            // A signed-out user must have no token in either bucket.
            EXPECT_EQ(env.item(kSync).value_or(env.item(kLocal).value_or(QString())), QString());
        }
        EXPECT_EQ(env.defaults.stringValue(kLegacyAuthToken), c.legacyAuthTokenAfter);
        EXPECT_EQ(env.defaults.stringValue(kLegacyToken), c.legacyTokenAfter);
    }
}

TEST(AuthService, AStoredTokenIsSignedOutByTheFirstProfileFetchWhenLocalModeIsOff)
{
    AccountFixture env;
    env.storeItem(kSync, QStringLiteral("tok"));
    env.storeItem(kLocal, QStringLiteral("tok"));
    env.defaults.setString(kLegacyToken, QStringLiteral("old"));

    AuthService& service = env.start();
    EXPECT_FALSE(service.isLoggedIn());
    // The failed first fetch reports the unknown API error and signs the user out.
    EXPECT_EQ(service.error(), QStringLiteral("Failed to fetch profile: ") + APIError::unknownError().localizedDescription());
    EXPECT_EQ(service.error(), QStringLiteral("Failed to fetch profile: The operation couldn\u2019t be completed. (Quillvoice.APIError error 6.)"));
    EXPECT_TRUE(env.loadingSeen);
    EXPECT_FALSE(service.isLoading());
    // Logout clears both buckets, not just the preferred one.
    EXPECT_EQ(env.item(kSync), std::nullopt);
    EXPECT_EQ(env.item(kLocal), std::nullopt);
    EXPECT_EQ(env.logoutsPosted, 1);
    // The legacy "token" only moves when the vault holds nothing; logout does not touch it.
    EXPECT_EQ(env.defaults.stringValue(kLegacyToken), QStringLiteral("old"));

    // The hourly refresh finds the user signed out and changes nothing.
    const int changes = env.changes;
    // One hour is the refresh period. Advancing by it runs the refresh once.
    env.scheduler.advance(kHourMs);
    env.settle();
    EXPECT_EQ(env.changes, changes);
    EXPECT_EQ(env.logoutsPosted, 1);
}

TEST(AuthService, LocalModeKeepsTheUserSignedInAndTheRefreshesChangeNothing)
{
    AccountFixture env;
    env.localMode = true;
    env.storeItem(kSync, QStringLiteral("tok"));
    AuthService& service = env.start();
    ASSERT_TRUE(service.isLoggedIn());
    const int changes = env.changes;

    env.scheduler.advance(kHourMs);
    env.settle();
    // A direct refresh and a direct fetch in local mode must change nothing either.
    EXPECT_TRUE(testsupport::awaitTask(service.refreshProfileIfSignedIn()).finished);
    service.fetchUserProfile();
    env.settle();
    // Logins restart the hourly cycle; they do not add one each.
    env.notifications.post(QStringLiteral("UserDidLogin"));
    env.notifications.post(QStringLiteral("UserDidLogin"));
    env.settle();
    env.scheduler.advance(kHourMs);
    env.settle();
    // After two logins and another hour, exactly one refresh is still scheduled.
    EXPECT_EQ(env.scheduler.pendingCount(), 1u);

    EXPECT_EQ(env.changes, changes);
    EXPECT_TRUE(service.isLoggedIn());
    EXPECT_EQ(service.error(), std::nullopt);
    EXPECT_EQ(env.item(kSync), QStringLiteral("tok"));
    EXPECT_EQ(env.logoutsPosted, 0);

    // With local mode off, the statistics screen's refresh still drops its failure.
    env.localMode = false;
    // The refresh task still finishes, but publishes no change and keeps the token.
    EXPECT_TRUE(testsupport::awaitTask(service.refreshProfileIfSignedIn()).finished);
    env.settle();
    EXPECT_EQ(env.changes, changes);
    EXPECT_TRUE(service.isLoggedIn());
    EXPECT_EQ(env.item(kSync), QStringLiteral("tok"));
}

TEST(AuthService, FetchingWithoutATokenSetsOnlyTheError)
{
    AccountFixture env;
    AuthService& service = env.start();
    service.fetchUserProfile();
    env.settle();
    EXPECT_EQ(service.error(), QStringLiteral("No authentication token found"));
    // Setting the error is the only change published. No loading state is seen and no logout is
    // posted.
    EXPECT_EQ(env.changes, 1);
    EXPECT_FALSE(service.isLoggedIn());
    EXPECT_FALSE(env.loadingSeen);
    EXPECT_EQ(env.logoutsPosted, 0);
}

TEST(AuthService, LogoutFromAnotherThreadDeletesTheTokenAndSignsOutOnTheMainThread)
{
    AccountFixture env;
    env.localMode = true;
    env.storeItem(kSync, QStringLiteral("tok"));
    env.storeItem(kLocal, QStringLiteral("tok"));
    AuthService& service = env.start();
    ASSERT_TRUE(service.isLoggedIn());
    env.defaults.setString(kLegacyAuthToken, QStringLiteral("legacy"));
    env.defaults.setString(kLegacyToken, QStringLiteral("legacy"));

    // Logout is called off the main thread. The test then waits on the main thread for the logout
    // notification.
    std::unique_ptr<QThread> thread(QThread::create([&] { service.logout(); }));
    thread->start();
    ASSERT_TRUE(thread->wait(5000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return env.logoutsPosted == 1; }));
    env.settle();

    EXPECT_FALSE(service.isLoggedIn());
    EXPECT_EQ(env.item(kSync), std::nullopt);
    EXPECT_EQ(env.item(kLocal), std::nullopt);
    EXPECT_EQ(env.defaults.stringValue(kLegacyAuthToken), std::nullopt);
    // Logout removes the legacy authToken setting but keeps the legacy "token".
    EXPECT_EQ(env.defaults.stringValue(kLegacyToken), QStringLiteral("legacy"));
    EXPECT_EQ(service.error(), std::nullopt);
}

TEST(AuthService, TheSessionWaitsFourMinutesForASilentTransfer)
{
    AccountFixture env;
    // 240000 ms is four minutes. The resource timeout, 2400000 ms, is forty minutes.
    EXPECT_EQ(env.api.session().transferTimeout(), 240000);
    EXPECT_EQ(APIService::resourceTimeout.count(), 2400000);
}

TEST(UserProfile, DecodesTheRequiredKeysAndAnOptionalAvatar)
{
    struct Case {
        const char* json;
        std::optional<UserProfile> expected;
    };
    const UserProfile plain{QStringLiteral("u1"), QStringLiteral("ada"), QStringLiteral("ada@example.org"), std::nullopt};
    UserProfile withAvatar = plain;
    withAvatar.avatarUrl = QStringLiteral("https://example.org/a.png");
    // A null avatar decodes like an absent one, and extra keys are ignored. A missing email, a
    // numeric user_id or a numeric avatar_url fails the decode.
    const Case cases[] = {
        {R"({"user_id":"u1","username":"ada","email":"ada@example.org"})", plain},
        {R"({"user_id":"u1","username":"ada","email":"ada@example.org","avatar_url":null})", plain},
        {R"({"user_id":"u1","username":"ada","email":"ada@example.org","avatar_url":"https://example.org/a.png","extra":1})", withAvatar},
        {R"({"user_id":"u1","username":"ada"})", std::nullopt},
        {R"({"user_id":7,"username":"ada","email":"ada@example.org"})", std::nullopt},
        {R"({"user_id":"u1","username":"ada","email":"ada@example.org","avatar_url":3})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        const std::optional<UserProfile> decoded = UserProfile::fromJson(QJsonDocument::fromJson(c.json).object(), &error);
        EXPECT_EQ(decoded, c.expected);
        // The error text is filled exactly when decoding fails.
        EXPECT_EQ(error.isEmpty(), c.expected.has_value());
        if (decoded) {
            // Encoding and decoding again gives back the same profile.
            EXPECT_EQ(UserProfile::fromJson(decoded->toJson()), decoded);
        }
    }
    // toJson leaves out avatar_url when there is no avatar.
    EXPECT_FALSE(plain.toJson().contains(QStringLiteral("avatar_url")));
}

} // namespace
