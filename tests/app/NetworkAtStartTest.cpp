/*
 * Runs the real binary as a child process against a FakeChatServer and checks which start-up
 * requests reach it: a normal start fetches the update feed and sends the installation ping, while
 * demo mode sends none. acceptTerms writes the settings ahead of time so the program opens
 * straight into its window. runProgram waits for the log's start line, gives the requests some
 * time, then terminates the program and expects a clean exit.
 */
#include "AppProcess.h"
#include "FakeChatServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

// A home whose terms were accepted, so the program starts straight into its window.
void acceptTerms(const testsupport::TempFolder& home)
{
    QFile terms(QStringLiteral(QUILLVOICE_LICENSE_FILE));
    ASSERT_TRUE(terms.open(QIODevice::ReadOnly));
    // The fingerprint written is the SHA-256 hex of the licence file's current bytes, stored next
    // to acceptedVersion 1.
    const QByteArray fingerprint = QCryptographicHash::hash(terms.readAll(), QCryptographicHash::Sha256).toHex();
    QDir().mkpath(home.filePath(QStringLiteral(".config/quillvoice")));
    QFile settings(home.filePath(QStringLiteral(".config/quillvoice/quillvoice.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nquillvoice.licence.acceptedVersion=1\nquillvoice.licence.acceptedFingerprint=" + fingerprint + "\n");
}

// Runs the real program outside a test host until it has started, with the update feed and the
// usage reports pointed at `server`, and ends it.
void runProgram(const testsupport::TempFolder& home, const FakeChatServer& server, bool demo)
{
    QProcessEnvironment environment = appEnvironment(home);
    // Removed so the program does not take itself to be running under a test host.
    environment.remove(QStringLiteral("QUILLVOICE_RUNNING_UNIT_TESTS"));
    environment.insert(QStringLiteral("QUILLVOICE_UPDATE_FEED_URL"), server.baseUrl().toString() + QStringLiteral("/updates/appcast.xml"));
    environment.insert(QStringLiteral("QUILLVOICE_API_BASE_URL"), server.baseUrl().toString() + QStringLiteral("/"));
    if (demo)
        environment.insert(QStringLiteral("QUILLVOICE_DEMO_MODE"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString log = home.filePath(QStringLiteral("Documents/Logs/quillvoice.log"));
    // Started, and long enough for the start-up requests: the feed and the installation ping go
    // out at once when they go out at all.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Application started");
    }, 30000));
    // Waits for the feed and the ping but does not fail if they never come; demo mode waits only
    // three seconds, since none are expected.
    testsupport::waitUntil([&] { return server.requests().size() >= 2; }, demo ? 3000 : 20000);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    // On Unix terminate sends SIGTERM; the program must still exit with code 0.
    EXPECT_EQ(app.exitCode(), 0);
}

QList<QByteArray> paths(const FakeChatServer& server)
{
    QList<QByteArray> found;
    for (const FakeChatServer::Request& request : server.requests())
        found.append(request.path);
    return found;
}

} // namespace

TEST(NetworkAtStart, AStartChecksForUpdatesAndReportsTheInstallationButDemoModeSendsNothing)
{
    FakeChatServer server;
    server.setHandler([](const FakeChatServer::Request& request) {
        FakeChatServer::Response response;
        // Any .xml path gets an empty feed, and every other path gets a JSON ok reply.
        response.body = request.path.endsWith(".xml") ? QByteArray("<rss><channel></channel></rss>")
                                                      : QByteArray(R"({"status":"ok","appSlug":"quillvoice"})");
        return response;
    });
    {
        testsupport::TempFolder home;
        acceptTerms(home);
        runProgram(home, server, false);
        const QList<QByteArray> requested = paths(server);
        EXPECT_TRUE(requested.contains("/updates/appcast.xml"));
        EXPECT_TRUE(requested.contains("/api/device/anonymous/ping"));
    }
    // The demo run uses the same server, so its requests are measured against the count left by
    // the first run.
    const qsizetype before = server.requests().size();
    testsupport::TempFolder home;
    acceptTerms(home);
    runProgram(home, server, true);
    EXPECT_EQ(server.requests().size(), before) << "demo mode sent requests";
}
