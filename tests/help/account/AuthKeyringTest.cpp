// The account service over the test session's real gnome-keyring: a token in either bucket signs
// the user in, and a legacy token kept in the settings moves into the key-ring. Every item lives
// under a service name of the test's own and is removed at the end. Local transcription is on, so
// the first profile fetch is skipped and what was found stays to be looked at.
#include "TestSupport.h"

#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "ManualSecretStoreClock.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/KeychainManager.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

namespace {

constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kToken = QStringLiteral("authToken");

TEST(AuthServiceKeyring, FindsATokenInEitherBucketAndMovesALegacyOne)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the private desktop session (scripts/test-session.sh)";
    const QString service = QStringLiteral("com.quillvoice.tests.") + UuidText::makeUpper();
    const auto probe = testsupport::unhurriedSecretStore(service);

    const struct {
        const char* name;
        bool syncPreferred;
        std::optional<bool> storedIn;
        bool legacy;
        bool signedIn;
        std::optional<bool> foundIn;
    } cases[] = {
        {"only in the local bucket, synchronised preferred", true, kLocal, false, true, kLocal},
        {"only in the synchronised bucket, local preferred", false, kSync, false, true, kSync},
        {"a legacy token moves into the preferred bucket", false, std::nullopt, true, true, kLocal},
        {"nothing anywhere", true, std::nullopt, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        defaults.setBool(QStringLiteral("quillvoice_icloud_sync_enabled"), c.syncPreferred);
        if (c.storedIn) {
            ASSERT_TRUE(probe->write(kToken, QStringLiteral("tok"), *c.storedIn));
        }
        if (c.legacy)
            defaults.setString(QStringLiteral("token"), QStringLiteral("tok"));
        KeychainManager keychain(defaults, testsupport::unhurriedSecretStore(service));
        NotificationCenter notifications;
        ManualScheduler scheduler;
        APIService api([](QObject* parent) { return new QNetworkAccessManager(parent); });
        AuthService account(keychain, defaults, notifications, scheduler, api, [] { return true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return !account.hasPendingWork(); }, 30000));
        testsupport::processEvents();

        EXPECT_EQ(account.isLoggedIn(), c.signedIn);
        EXPECT_EQ(account.error(), std::nullopt);
        for (const bool bucket : {kSync, kLocal}) {
            const bool expected = c.foundIn && *c.foundIn == bucket;
            EXPECT_EQ(probe->read(kToken, bucket), expected ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt);
        }
        EXPECT_EQ(defaults.stringValue(QStringLiteral("token")), std::nullopt);
        // The hourly refresh runs for a signed-in user only.
        EXPECT_EQ(scheduler.pendingCount(), c.signedIn ? 1u : 0u);

        for (const bool bucket : {kSync, kLocal})
            EXPECT_TRUE(probe->remove(kToken, bucket));
    }
}

} // namespace
