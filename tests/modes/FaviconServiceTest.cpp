// Website icons against a real HTTP server on 127.0.0.1: the four sources of a host, the cache in
// memory and on disk, replies that are no image, and demo mode, which blocks every request.
#include "TestSupport.h"

#include "ModelFileServer.h"

#include "modes/FaviconService.h"
#include "platform/AppEnvironment.h"
#include "platform/NetworkAccess.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Short byte strings that the server returns as image replies; the last test shows looksLikeImage
// accepts both, so the service keeps either one as an icon.
const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000");
const QByteArray ico = QByteArray::fromHex("00000100010010100000010020006804");

// Each test gets a fresh temp folder, a local server and a service caching under that folder. The
// destructor clears the demo mode override so that a test turning demo mode on does not carry it
// into the next test.
class FaviconServiceTest : public ::testing::Test {
protected:
    FaviconServiceTest() { service = makeService(); }
    ~FaviconServiceTest() override { AppEnvironment::setDemoModeOverride(std::nullopt); }

    // Points both the site requests (plain http) and the lookup service at the test server.
    // Calling it again on the same folder acts as a restart that has to find the disk cache.
    std::unique_ptr<FaviconService> makeService()
    {
        FaviconService::Configuration configuration;
        configuration.cacheFolder = folder.filePath(QStringLiteral("favicons"));
        configuration.siteScheme = QStringLiteral("http");
        configuration.lookupService = server.url(QStringLiteral("/s2/favicons"));
        // The application's manager, whose finished replies the test counts.
        const auto network = [this](QObject* parent) {
            QNetworkAccessManager* manager = NetworkAccess::createManager(parent);
            // Counts every finished reply, including refused and failed ones. The counter lives in
            // the fixture, so it keeps rising across a makeService restart and waitForReplies
            // takes cumulative totals.
            QObject::connect(manager, &QNetworkAccessManager::finished, [this] { ++finishedReplies; });
            return manager;
        };
        return std::make_unique<FaviconService>(network, configuration);
    }

    // The host:port the test server answers on.
    QString host() const { return server.url(QString()).authority(); }
    // The exact path and query expected for the lookup source. Tests both serve it and compare
    // against it, so parameter order and size must match what the service sends.
    QString lookupPath() const { return QStringLiteral("/s2/favicons?domain=%1&sz=32").arg(host()); }

    // Runs the loop until `count` requests in all have had their replies, each handled by the
    // service as it finished.
    void waitForReplies(int count)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return finishedReplies >= count; }));
        // The equality check catches extra replies beyond count, which waitUntil alone would let
        // pass.
        EXPECT_EQ(finishedReplies, count);
    }

    testsupport::TempFolder folder;
    ModelFileServer server;
    int finishedReplies = 0;
    std::unique_ptr<FaviconService> service;
};

TEST_F(FaviconServiceTest, HostIsTheDomainWithoutSchemeWwwAndPath)
{
    const struct {
        const char* domain;
        const char* host;
    } cases[] = {
        {"https://www.github.com/quillvoice/issues", "github.com"},
        {"http://docs.example.org", "docs.example.org"},
        {"www.example.com/", "example.com"},
        {"mail.google.com", "mail.google.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaviconService::hostOf(QString::fromUtf8(c.domain)), QString::fromUtf8(c.host)) << c.domain;
}

TEST_F(FaviconServiceTest, AskedOnceThenKeptInMemoryAndOnDiskUnderTheCallersText)
{
    server.serve(QStringLiteral("/favicon.ico"), {{200, ico}});
    // Replies that are no image are passed over.
    server.serve(QStringLiteral("/apple-touch-icon.png"), {{200, "<html>not here</html>"}});
    const QString domain = QStringLiteral("http://www.") + host() + QStringLiteral("/some/page");
    QSignalSpy changes(service.get(), &FaviconService::cacheChanged);

    // The first call returns nothing and starts the fetch; the icon exists only after the replies
    // have been handled.
    EXPECT_FALSE(service->favicon(domain));
    waitForReplies(4);
    EXPECT_EQ(QSet<QString>(server.requestedPaths().cbegin(), server.requestedPaths().cend()),
              (QSet<QString>{"/favicon.ico", "/apple-touch-icon.png", "/apple-touch-icon-precomposed.png", lookupPath()}));
    // Four replies but one cacheChanged, carrying the caller's full text (scheme, www and path)
    // rather than the bare host.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toString(), domain);
    EXPECT_EQ(service->favicon(domain), ico);

    // A new start reads the icon from the disk cache without asking the network again.
    service = makeService();
    // Asked by bare host after the restart, the icon comes back at once from disk. processEvents
    // gives any request a chance to start, so the unchanged count of 4 shows none was sent.
    EXPECT_EQ(service->favicon(host()), ico);
    testsupport::processEvents();
    EXPECT_EQ(server.requestedPaths().size(), 4);
    const QFileInfo stored(QDir(folder.filePath(QStringLiteral("favicons"))).filePath(QString(host()).replace(':', '_') + ".icon"));
    EXPECT_TRUE(stored.isFile());
    // No group or other read or write bit may be set on the stored icon.
    EXPECT_EQ(stored.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
}

TEST_F(FaviconServiceTest, ALaterImageReplacesTheEarlierOne)
{
    server.serve(QStringLiteral("/favicon.ico"), {{200, ico}});
    EXPECT_FALSE(service->favicon(host()));
    waitForReplies(4);
    EXPECT_EQ(service->cache().value(host()), ico);

    // Second round: the lookup source now gives the png and favicon.ico gives 404. fetchFavicon
    // starts four new requests even though the host is already cached, bringing the cumulative
    // total to 8.
    server.serve(lookupPath(), {{200, png}});
    server.serve(QStringLiteral("/favicon.ico"), {{404, "gone"}});
    service->fetchFavicon(host());
    waitForReplies(8);
    EXPECT_EQ(service->cache().value(host()), png);
}

TEST_F(FaviconServiceTest, AHostWithoutIconsKeepsNoneAndIsAskedAgain)
{
    EXPECT_FALSE(service->favicon(host()));
    waitForReplies(4);
    // With no source giving an image nothing is cached, and the next ask sends four fresh
    // requests, so a miss is not remembered.
    EXPECT_TRUE(service->cache().isEmpty());
    EXPECT_FALSE(service->favicon(host()));
    waitForReplies(8);
    EXPECT_TRUE(service->cache().isEmpty());
}

TEST_F(FaviconServiceTest, DemoModeBlocksEveryRequest)
{
    AppEnvironment::setDemoModeOverride(true);
    server.serve(QStringLiteral("/favicon.ico"), {{200, ico}});
    EXPECT_FALSE(service->favicon(host()));
    // Each of the four requests ends, refused, without reaching the server.
    waitForReplies(4);
    // The server logged no path, yet four finished replies were counted.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    EXPECT_TRUE(service->cache().isEmpty());
}

// SVG text is accepted with an XML declaration or leading spaces before "<svg"; HTML, JSON and
// empty input are rejected.
TEST(FaviconImages, KnownImageFormatsAreTakenAndOtherBytesAreNot)
{
    const struct {
        QByteArray bytes;
        bool image;
    } cases[] = {
        {png, true},
        {ico, true},
        {"GIF89a\x01\x00", true},
        {QByteArray::fromHex("ffd8ffe000104a464946"), true},
        {QByteArrayLiteral("RIFF\x10\x00\x00\x00WEBPVP8 "), true},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
        {"  <svg viewBox=\"0 0 16 16\"></svg>", true},
        {"<!DOCTYPE html><html><body>404</body></html>", false},
        {"{\"error\":\"not found\"}", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaviconService::looksLikeImage(c.bytes), c.image) << c.bytes.left(20).toStdString();
}

} // namespace
