/*
 * Checks that demo mode cuts the application off from the web. The blocker turns on only while the
 * demo-mode override is set, and it logs its activation once. The blocking manager claims http,
 * https, ws and wss in any letter case, but not file, data or scheme-less URLs. The welcome
 * download, the chat client and a plain manager from the factory all fail without one connection
 * reaching a listener on 127.0.0.1.
 */
#include "AwaitTask.h"
#include "LogCapture.h"
#include "WelcomeStack.h"

#include "platform/AppEnvironment.h"
#include "platform/DemoBlockingNetworkAccessManager.h"
#include "platform/DemoNetworkBlocker.h"
#include "processing/OpenAIService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QNetworkReply>
#include <QTcpServer>

using namespace onboardingtest;

namespace {

// Scoped guard: forces the demo-mode override on for its lifetime and clears it on destruction, so
// later tests see the environment's own setting again.
struct DemoModeOn {
    DemoModeOn() { AppEnvironment::setDemoModeOverride(true); }
    ~DemoModeOn() { AppEnvironment::setDemoModeOverride(std::nullopt); }
};

TEST(DemoNetworkBlocker, ActivationAnnouncesTheModeOnce)
{
    testsupport::LogCapture log;
    // With the override off, activation reports false and leaves the blocker inactive.
    AppEnvironment::setDemoModeOverride(false);
    EXPECT_FALSE(DemoNetworkBlocker::activateIfDemoMode());
    EXPECT_FALSE(DemoNetworkBlocker::isActive());

    DemoModeOn demo;
    EXPECT_TRUE(DemoNetworkBlocker::activateIfDemoMode());
    // A second activation still answers true but must not log again; the filter below counts
    // exactly one announcement.
    EXPECT_TRUE(DemoNetworkBlocker::activateIfDemoMode());
    EXPECT_TRUE(DemoNetworkBlocker::isActive());
    const QStringList lines = log.lines().filter(QStringLiteral("QUILLVOICE_DEMO_MODE active"));
    ASSERT_EQ(lines.size(), 1);
    // The announcement ends with the home folder, e.g. "... home=" followed by whatever
    // QDir::homePath() returns on the test machine.
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("home=") + QDir::homePath()));
}

TEST(DemoNetworkBlocker, WebSchemesInAnyCaseAreClaimedAndFilesAreNot)
{
    const struct {
        const char* url;
        bool blocked;
    } cases[] = {
        {"http://127.0.0.1/", true}, {"HTTPS://example.invalid/", true}, {"ws://127.0.0.1/socket", true},
        {"WSS://127.0.0.1/socket", true}, {"file:///tmp/x", false}, {"data:text/plain,hi", false}, {"no-scheme", false},
    };
    // Streaming the URL into the expectation names the failing case in the report.
    for (const auto& c : cases)
        EXPECT_EQ(DemoBlockingNetworkAccessManager::isBlockedScheme(QUrl(QString::fromLatin1(c.url))), c.blocked) << c.url;
}

// Bases are built before members, so demo mode turns on only after WelcomeStack has built its
// services, and it turns off again before they are torn down.
class DemoModeFeaturesTest : public ::testing::Test, public WelcomeStack {
protected:
    DemoModeOn demo;
};

// While demo mode is on, the features that reach the network run to their ordinary failure and
// the server on 127.0.0.1 that they address never sees a connection.
TEST_F(DemoModeFeaturesTest, NoFeatureReachesTheServer)
{
    // Any newConnection on this listener is counted, so a single leaked request shows up at the
    // end.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { ++connections; });
    // The model file is served normally, so the download can only fail because the request is
    // blocked.
    serveTinyModel();

    // The welcome screen's model download fails as if offline, and offers the retry.
    WelcomeViewModel& vm = *viewModel;
    vm.appeared();
    // The welcome screen starts its download half a second after it appears.
    scheduler.advance(500);
    ASSERT_TRUE(waitForDownloadEnd());
    EXPECT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::failed);
    // The failed download leaves the first permission step as the primary action rather than
    // holding the button.
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Grant Microphone Access"));
    EXPECT_FALSE(QFileInfo::exists(fixture.installedModelFolder()));

    // The chat client fails with a network error.
    const QUrl chatBase(QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort()));
    // The key provider always returns a key, so the failure cannot come from a missing API key.
    OpenAIService chat(fixture.env.defaults, [](const QString&) { return std::optional<QString>(QStringLiteral("sk-demo")); }, chatBase);
    const auto outcome = testsupport::awaitTask(chat.chat({makeChatMessage(QStringLiteral("user"), QStringLiteral("Hi"))}));
    EXPECT_FALSE(outcome.value.has_value());
    EXPECT_TRUE(outcome.error);

    // A plain request through the application's factory fails as a computer without a connection.
    std::unique_ptr<QNetworkAccessManager> network(NetworkAccess::createManager());
    QNetworkReply* reply = network->get(QNetworkRequest(chatBase));
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }));
    // The blocked request reports the error of a machine without a connection rather than a
    // refusal from the server.
    EXPECT_EQ(reply->error(), QNetworkReply::NetworkSessionFailedError);

    // Lets any queued newConnection signal be delivered before the counts are checked.
    testsupport::processEvents();
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    EXPECT_EQ(connections, 0);
}

} // namespace
