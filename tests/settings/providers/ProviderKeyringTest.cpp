// The OpenAI key through the desktop's real Secret Service (the test session's gnome-keyring):
// saved from the detail page, proved against the loopback chat server, found again by a new page,
// and removed. Every item lives under a service name of the test's own and is removed at the end.
#include "ProviderFixture.h"

#include "ManualSecretStoreClock.h"
#include "platform/UuidText.h"
#include "settings/providers/ProviderDetailViewModel.h"

#include <gtest/gtest.h>

using namespace providertest;
using testsupport::awaitTask;

TEST(ProviderKeyring, TheKeyRoundTripsThroughTheSecretService)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the private desktop session (scripts/test-session.sh)";
    const QString service = QStringLiteral("com.quillvoice.tests.") + UuidText::makeUpper();
    const auto probe = testsupport::unhurriedSecretStore(service);
    ProviderEnvironment env(testsupport::unhurriedSecretStore(service));

    ProviderDetailViewModel page(env.connection, env.defaults, env.scheduler);
    page.setApiKey(QStringLiteral(" sk-good "));
    ASSERT_TRUE(awaitTask(page.saveAndVerify(), 30000).finished);
    EXPECT_EQ(page.validationStatus(), ProviderDetailViewModel::ValidationStatus::success) << page.validationMessage().toStdString();
    EXPECT_EQ(probe->read(QLatin1String(KeychainManager::vaultAccount), true), QStringLiteral("{\"openai\":\"sk-good\"}"));
    ASSERT_EQ(env.server.requests().size(), 1);
    EXPECT_EQ(env.server.requests().first().headers.value("authorization"), "Bearer sk-good");

    ProviderDetailViewModel again(env.connection, env.defaults, env.scheduler);
    ASSERT_TRUE(awaitTask(again.checkStoredKey(), 30000).finished);
    EXPECT_TRUE(again.hasStoredKey());

    ASSERT_TRUE(awaitTask(again.deleteKey(), 30000).finished);
    EXPECT_EQ(probe->read(QLatin1String(KeychainManager::vaultAccount), true), QStringLiteral("{}"));
    EXPECT_FALSE(env.flag());

    for (const bool bucket : {true, false})
        EXPECT_TRUE(probe->remove(QLatin1String(KeychainManager::vaultAccount), bucket));
}
