/*
 * Tests the update path from version ordering and appcast parsing up to the alert the user sees.
 * UpdaterFixture builds one SoftwareUpdater that fetches its feed from a fake server and is driven
 * by a manual one-shot timer and a manual clock. Each test replaces the server's answer with
 * serveFeed before a check. Checks finish asynchronously, so results are read from signal spies
 * inside waitUntil. UpdateManager and UpdateAlertPresenter sit on top of that updater: the first
 * decides at construction whether to start it and switch automatic checks on, and the second turns
 * its outcome signals into a message box.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "ManualOneShotTimer.h"
#include "TestSupport.h"

#include "appcore/AppcastFeed.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"
#include "appcore/VersionComparison.h"
#include "appcore/views/UpdateAlertPresenter.h"
#include "platform/AppEnvironment.h"
#include "platform/NetworkAccess.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

using namespace std::chrono_literals;

// Each case gives the exact result of compareVersions(a, b). Missing trailing components count as
// zero. Numeric parts compare as numbers, so 1.10 beats 1.9 and 01.002 equals 1.2. A letter suffix
// such as b1 or -rc1 ranks below the bare release, but an extra numeric component outranks it
// (1.0.1 beats 1.0b). Letters compare without regard to case. Twenty-digit components that exceed
// 64-bit range still order correctly, and the empty string equals 0.
TEST(VersionComparison, OrdersVersionsAsPeopleReadThem)
{
    struct Case {
        const char* a;
        const char* b;
        // Must be exactly -1, 0 or 1, since EXPECT_EQ compares the value itself and not just its
        // sign.
        int expected;
    };
    const Case cases[] = {
        {"1.0", "1.0", 0},
        {"1.0", "1.0.0", 0},
        {"1.0.0", "1.0", 0},
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"2.0", "1.99.99", 1},
        {"1.0.1", "1.0", 1},
        {"1.0", "1.0.1", -1},
        {"1.0b1", "1.0", -1},
        {"1.0", "1.0-rc1", 1},
        {"1.0b2", "1.0b10", -1},
        {"1.0a9", "1.0b1", -1},
        {"1.0.1", "1.0b", 1},
        {"1.0B1", "1.0b1", 0},
        {"01.002", "1.2", 0},
        {"99999999999999999999.0", "99999999999999999998.9", 1},
        {"", "0", 0},
        {"", "0.1", -1},
    };
    // The streamed operands name the failing pair, because every case shares this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected) << c.a << " vs " << c.b;
}

namespace {

// Wraps raw item XML in an RSS 2.0 channel that declares the qv prefix, so items can use
// qv:version, qv:shortVersionString and qv:os. With an empty argument it yields a well-formed feed
// that has no items.
QByteArray feed(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:qv=\"http://example.invalid/xml-namespaces/updates\">"
           "<channel><title>Quillvoice</title>"
        + items + "</channel></rss>";
}

} // namespace

// Of the six items, only the first two survive parsing. The other-system release, the javascript:
// and file: links and the item without a version are all dropped, and the survivors keep their
// document order.
TEST(AppcastFeed, ReadsItemsAndPicksTheNewestRelease)
{
    const QByteArray document = feed(
        "<item><title>Quillvoice 1.2</title><link>https://quillvoice.app/releases/1.2</link>"
        "<qv:version>120</qv:version><qv:shortVersionString>1.2</qv:shortVersionString>"
        "<pubDate>Tue, 01 Dec 2026 10:00:00 +0000</pubDate>"
        "<enclosure url=\"https://quillvoice.app/files/quillvoice-1.2.tar.gz\" length=\"1\" type=\"application/octet-stream\"/></item>"
        // The version on the enclosure, no page: the file is the download.
        "<item><title>Quillvoice 1.3</title>"
        "<enclosure url=\"https://quillvoice.app/files/quillvoice-1.3.tar.gz\" qv:version=\"1.3\" qv:os=\"linux\"/></item>"
        // Another system's release is not for us, however new.
        "<item><title>Other</title><link>https://quillvoice.app/other</link>"
        "<enclosure url=\"https://quillvoice.app/files/other.zip\" qv:version=\"9.0\" qv:os=\"macos\"/></item>"
        // Unsafe or missing addresses and missing versions are skipped.
        "<item><title>Script</title><link>javascript:alert(1)</link><qv:version>8.0</qv:version></item>"
        "<item><title>Local file</title><link>file:///etc/passwd</link><qv:version>8.1</qv:version></item>"
        "<item><title>No version</title><link>https://quillvoice.app/x</link></item>");
    QString error;
    const auto items = AppcastFeed::parse(document, &error);
    ASSERT_TRUE(items) << error.toStdString();
    ASSERT_EQ(items->size(), 2);
    // version is taken from qv:version and displayVersion from qv:shortVersionString. The pubDate
    // with a +0000 offset is read as UTC.
    EXPECT_EQ(items->at(0).version, QStringLiteral("120"));
    EXPECT_EQ(items->at(0).displayVersion, QStringLiteral("1.2"));
    EXPECT_EQ(items->at(0).downloadPage, QUrl(QStringLiteral("https://quillvoice.app/releases/1.2")));
    EXPECT_EQ(items->at(0).publishedAt, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(items->at(1).displayVersion, QStringLiteral("1.3"));
    // With no link element, the enclosure URL becomes the download page, and the qv:version
    // attribute on the enclosure supplies the version.
    EXPECT_EQ(items->at(1).downloadPage, QUrl(QStringLiteral("https://quillvoice.app/files/quillvoice-1.3.tar.gz")));

    // Only the 1.3 item is passed in. newestUpdate returns an item strictly newer than the current
    // version, so 1.2.9 gets 1.3, while 1.3, 1.3.1 and an empty list get nothing.
    const QList<AppcastItem> releases{items->at(1)};
    EXPECT_EQ(AppcastFeed::newestUpdate(releases, QStringLiteral("1.2.9"))->version, QStringLiteral("1.3"));
    EXPECT_FALSE(AppcastFeed::newestUpdate(releases, QStringLiteral("1.3")));
    EXPECT_FALSE(AppcastFeed::newestUpdate(releases, QStringLiteral("1.3.1")));
    EXPECT_FALSE(AppcastFeed::newestUpdate({}, QStringLiteral("0.1")));
}

// Empty bytes, HTML, truncated RSS and JSON must each fail with a non-empty message. A valid feed
// without items is a success that returns an empty list, not a failure.
TEST(AppcastFeed, RefusesWhatIsNoFeed)
{
    for (const QByteArray& document : {QByteArray(), QByteArray("<html><body>Not found</body></html>"), QByteArray("<rss><channel><item>"),
                                       QByteArray("{\"json\": true}")}) {
        QString error;
        EXPECT_FALSE(AppcastFeed::parse(document, &error)) << document.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    // parse is also callable without an error pointer.
    const auto empty = AppcastFeed::parse(feed(""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

namespace {

// Builds a one-item feed whose link ends in the version, so a test can tell which release was
// reported. The same string serves as qv:version.
QByteArray releaseFeed(const QString& version)
{
    return feed(QStringLiteral("<item><title>Quillvoice %1</title><link>https://quillvoice.app/releases/%1</link>"
                               "<qv:version>%1</qv:version></item>")
                    .arg(version)
                    .toUtf8());
}

// Declaration order matters. folder, defaults, clock and server are built before the constructor
// body creates the updater that uses them, and they are destroyed after it.
struct UpdaterFixture {
    explicit UpdaterFixture(const QString& currentVersion = QStringLiteral("1.0"))
    {
        SoftwareUpdater::Configuration configuration;
        configuration.feedUrl = QUrl(server.baseUrl().toString() + QStringLiteral("/updates/appcast.xml"));
        configuration.currentVersion = currentVersion;
        // The updater takes ownership of the timer. The raw pointer lets tests fire and inspect
        // the timer, and stays valid only while the updater, or whatever object it is moved into,
        // is alive.
        auto ownedTimer = std::make_unique<ManualOneShotTimer>();
        timer = ownedTimer.get();
        updater = std::make_unique<SoftwareUpdater>(defaults, configuration, &NetworkAccess::createManager, std::move(ownedTimer), clock.clock());
    }

    // Replaces the server's handler, so every later request gets this body and status. This lets a
    // test change the answer between checks.
    void serveFeed(const QByteArray& body, int status = 200)
    {
        server.setHandler([body, status](const FakeChatServer::Request&) {
            FakeChatServer::Response response;
            response.status = status;
            response.contentType = "application/rss+xml";
            response.body = body;
            return response;
        });
    }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    testsupport::ManualClock clock;
    FakeChatServer server;
    ManualOneShotTimer* timer = nullptr;
    std::unique_ptr<SoftwareUpdater> updater;
};

} // namespace

// Three outcome signals, each checked after a fresh serveFeed: a newer release emits updateFound,
// an equal version emits noUpdateFound, and both HTTP 500 and a non-feed body emit checkFailed.
// The final counts show that no outcome also emitted another signal.
TEST(SoftwareUpdater, ReportsEachOutcomeOfACheckTheUserAskedFor)
{
    UpdaterFixture f;
    f.updater->startUpdater();
    QSignalSpy found(f.updater.get(), &SoftwareUpdater::updateFound);
    QSignalSpy none(f.updater.get(), &SoftwareUpdater::noUpdateFound);
    QSignalSpy failed(f.updater.get(), &SoftwareUpdater::checkFailed);

    f.serveFeed(releaseFeed(QStringLiteral("1.1")));
    f.updater->checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return found.count() == 1; }));
    EXPECT_EQ(f.server.requests().last().path, QByteArray("/updates/appcast.xml"));
    EXPECT_EQ(found.at(0).at(0).value<AppcastItem>().downloadPage, QUrl(QStringLiteral("https://quillvoice.app/releases/1.1")));
    // The second signal argument is true for a check started through checkForUpdates.
    EXPECT_TRUE(found.at(0).at(1).toBool());

    f.serveFeed(releaseFeed(QStringLiteral("1.0")));
    f.updater->checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return none.count() == 1; }));

    f.serveFeed("Server error", 500);
    f.updater->checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed.count() == 1; }));
    // The failure message carries the HTTP status code.
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("500")));

    f.serveFeed("<html>maintenance</html>");
    f.updater->checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed.count() == 2; }));
    EXPECT_EQ(found.count(), 1);
    EXPECT_EQ(none.count(), 1);
}

// Before startUpdater, nothing arms the timer, even with automatic checks on. Starting arms a
// 24-hour one-shot, and firing it sends one request without any user-facing signal.
TEST(SoftwareUpdater, ChecksInTheBackgroundOnlyWhileAutomaticChecksAreOn)
{
    UpdaterFixture f;
    f.serveFeed(releaseFeed(QStringLiteral("1.0")));
    QSignalSpy none(f.updater.get(), &SoftwareUpdater::noUpdateFound);
    QSignalSpy failed(f.updater.get(), &SoftwareUpdater::checkFailed);

    // Not started: nothing runs by itself, and the user's check says so.
    f.updater->setAutomaticallyChecksForUpdates(true);
    f.updater->checkForUpdatesInBackground();
    EXPECT_FALSE(f.timer->isActive());
    f.updater->checkForUpdates();
    // No waiting is needed here: a check on an updater that was never started fails synchronously.
    EXPECT_EQ(failed.count(), 1);

    f.updater->startUpdater();
    ASSERT_TRUE(f.timer->isActive());
    EXPECT_EQ(f.timer->interval(), 24h);
    // Firing the manual timer starts the background check. The request reaches the fake server
    // asynchronously, hence the wait.
    f.timer->advance(24h);
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.server.requests().size() == 1; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.updater->isChecking(); }));
    // A quiet check that found nothing says nothing, and the next one is a day after it.
    EXPECT_EQ(none.count(), 0);
    // The finished check records its time under lastCheckKey, and the next 24-hour interval is
    // measured from that time.
    EXPECT_TRUE(f.defaults.stringValue(QLatin1String(SoftwareUpdater::lastCheckKey)).has_value());
    EXPECT_EQ(f.timer->interval(), 24h);

    // Switched off: no schedule, and a background check sends nothing.
    f.updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(f.timer->isActive());
    f.updater->checkForUpdatesInBackground();
    EXPECT_FALSE(f.updater->isChecking()) << "a check would have started at once";
    EXPECT_EQ(f.server.requests().size(), 1);

    // Back on an hour later: the next check is due 23 hours on.
    f.clock.advance(3600 * 1000);
    f.updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(f.timer->interval(), 23h);
}

// When defaults hold no choice, the manager switches automatic checks on, starts the updater and a
// check reaches the server. The sync callback runs once at construction and again on each manual
// check. An explicit false stored beforehand is kept, and no check begins.
TEST(UpdateManager, SwitchesAutomaticChecksOnOnlyWhenTheUserNeverChoseAndChecksAtStart)
{
    int syncs = 0;
    {
        UpdaterFixture f;
        f.serveFeed(releaseFeed(QStringLiteral("1.0")));
        // {} is the default RunMode. After the move, f.updater is empty, so the updater is reached
        // through updaterController().
        UpdateManager manager(std::move(f.updater), {}, [&] { ++syncs; });
        EXPECT_TRUE(manager.updaterController()->automaticallyChecksForUpdates());
        EXPECT_TRUE(manager.updaterController()->isStarted());
        EXPECT_EQ(syncs, 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return f.server.requests().size() == 1; }));
        manager.checkForUpdates();
        EXPECT_EQ(syncs, 2);
    }
    {
        UpdaterFixture f;
        // Written before the manager exists, so its constructor reads this choice.
        f.defaults.setBool(QLatin1String(SoftwareUpdater::automaticChecksKey), false);
        UpdateManager manager(std::move(f.updater), {}, [&] { ++syncs; });
        EXPECT_FALSE(manager.updaterController()->automaticallyChecksForUpdates());
        EXPECT_FALSE(manager.updaterController()->isChecking()) << "a check would have started at once";
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
}

// Demo mode is forced through a process-wide override, which is reset before the final block so
// that block runs outside demo mode.
TEST(UpdateManager, DemoModeStartsNothingAndSendsNoRequestAndATestHostStartsNoUsageSync)
{
    AppEnvironment::setDemoModeOverride(true);
    int syncs = 0;
    {
        UpdaterFixture f;
        f.serveFeed(releaseFeed(QStringLiteral("2.0")));
        UpdateManager manager(std::move(f.updater), UpdateManager::RunMode{true, false}, [&] { ++syncs; });
        EXPECT_FALSE(manager.updaterController()->isStarted());
        QSignalSpy failed(manager.updaterController(), &SoftwareUpdater::checkFailed);
        manager.checkForUpdates();
        testsupport::processEvents();
        // processEvents lets any queued emission run. A count of one shows that a check on the
        // unstarted updater answers with checkFailed, sends no request and never runs the sync.
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(syncs, 0);
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
    {
        // Even a started updater's request is blocked by the network layer in demo mode.
        UpdaterFixture f;
        f.updater->startUpdater();
        QSignalSpy failed(f.updater.get(), &SoftwareUpdater::checkFailed);
        f.updater->checkForUpdates();
        ASSERT_TRUE(testsupport::waitUntil([&] { return failed.count() == 1; }));
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
    AppEnvironment::setDemoModeOverride(std::nullopt);

    UpdaterFixture f;
    f.serveFeed(releaseFeed(QStringLiteral("1.0")));
    // With this RunMode, a manual check still reaches the server, but the sync callback stays at
    // zero.
    UpdateManager manager(std::move(f.updater), UpdateManager::RunMode{false, true}, [&] { ++syncs; });
    manager.checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.server.requests().size() == 1; }));
    EXPECT_EQ(syncs, 0);
}

// A found release opens a message box that mentions its version. The button with object name
// updates.download hands the item's download page to the injected opener exactly once.
TEST(UpdateAlertPresenter, OffersTheDownloadPageOfAFoundRelease)
{
    UpdaterFixture f;
    f.updater->startUpdater();
    QList<QUrl> opened;
    // Records URLs instead of opening them; returning true reports the open as done.
    UpdateAlertPresenter presenter(*f.updater, [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    f.serveFeed(releaseFeed(QStringLiteral("1.4")));
    f.updater->checkForUpdates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return presenter.currentAlert() != nullptr; }));
    QMessageBox* alert = presenter.currentAlert();
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("1.4")));
    auto* download = alert->findChild<QPushButton*>(QStringLiteral("updates.download"));
    ASSERT_NE(download, nullptr);
    download->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://quillvoice.app/releases/1.4")));
}

// A check a screen started (the Updates page) is reported on that screen only; a menu's check
// reports every outcome in an alert.
TEST(UpdateAlertPresenter, AlertsOnlyForAMenusCheck)
{
    using Requester = SoftwareUpdater::Requester;
    // Each case checks whether the outcome of one check, requested by menu or by page, produced an
    // alert.
    struct Case {
        const char* name;
        Requester requester;
        QByteArray feed;
        int status;
        bool alert;
    };
    const QList<Case> cases = {
        {"menu, failure", Requester::menu, "Server error", 500, true},
        {"menu, nothing new", Requester::menu, releaseFeed(QStringLiteral("1.0")), 200, true},
        {"page, failure", Requester::page, "Server error", 500, false},
        {"page, nothing new", Requester::page, releaseFeed(QStringLiteral("1.0")), 200, false},
        {"page, a release", Requester::page, releaseFeed(QStringLiteral("1.4")), 200, false},
    };
    for (const Case& c : cases) {
        UpdaterFixture f;
        f.updater->startUpdater();
        UpdateAlertPresenter presenter(*f.updater, [](const QUrl&) { return true; });
        // Attached before the check so that both transitions, checking on and then off, are
        // counted. Two emissions mean the check has ended.
        QSignalSpy finished(f.updater.get(), &SoftwareUpdater::isCheckingChanged);
        f.serveFeed(c.feed, c.status);
        f.updater->checkForUpdates(c.requester);
        ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() == 2; })) << c.name;
        EXPECT_EQ(presenter.currentAlert() != nullptr, c.alert) << c.name;
    }

    // Not started (demo mode): the failure is answered at once, by the same rule.
    for (const Requester requester : {Requester::menu, Requester::page}) {
        UpdaterFixture f;
        UpdateAlertPresenter presenter(*f.updater, [](const QUrl&) { return true; });
        f.updater->checkForUpdates(requester);
        EXPECT_EQ(presenter.currentAlert() != nullptr, requester == Requester::menu);
    }
}
