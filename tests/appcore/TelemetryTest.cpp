/*
 * Tests the anonymous telemetry service, and the usage sync built on it, against a local fake HTTP
 * server. ReportServer answers pings with a reply each test can swap, and answers usage reports
 * with either an acknowledgement or an error. TelemetryFixture and SyncFixture wire the services
 * to it with temporary user defaults; SyncFixture also adds a database and a controllable clock. A
 * ping must be acknowledged before any usage batch goes out. The sync runs again only when more
 * than an hour has passed since the recorded sync time, sends at most 10,000 rows per batch, and
 * resends a refused batch with the same rows and batch identifier. Nothing is stored or sent while
 * sharing is off.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "StoreEnvironment.h"
#include "TestSupport.h"

#include "appcore/AnalyticsSyncService.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "platform/AppEnvironment.h"
#include "platform/IsoDate.h"
#include "platform/NetworkAccess.h"
#include "platform/UuidText.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

FakeChatServer::Response jsonReply(const QByteArray& body, int status = 200)
{
    FakeChatServer::Response response;
    response.status = status;
    response.body = body;
    return response;
}

// A reply counts as acknowledged only with status ok and this application's slug, as the rejected
// replies below show.
const QByteArray acknowledgement = R"({"status":"ok","appSlug":"quillvoice","received":1})";

// A server that acknowledges every report unless told otherwise.
struct ReportServer {
    ReportServer()
    {
        server.setHandler([this](const FakeChatServer::Request& request) {
            // Pings get the swappable reply; every other path is treated as a usage report.
            if (request.path.endsWith("/ping"))
                return ping;
            // The error body keeps the right slug, so refusal hinges on the status alone.
            return usageAcknowledged ? jsonReply(acknowledgement) : jsonReply(R"({"status":"error","appSlug":"quillvoice"})");
        });
    }

    // Filters the recorded requests by path suffix and keeps their order.
    QList<FakeChatServer::Request> requests(const QByteArray& suffix) const
    {
        QList<FakeChatServer::Request> found;
        for (const FakeChatServer::Request& request : server.requests()) {
            if (request.path.endsWith(suffix))
                found.append(request);
        }
        return found;
    }

    FakeChatServer server;
    FakeChatServer::Response ping = jsonReply(acknowledgement);
    bool usageAcknowledged = true;
};

struct TelemetryFixture {
    explicit TelemetryFixture(QString version = QStringLiteral("1.4.2"))
    {
        QuillvoiceTelemetryService::Configuration configuration;
        // The /v1 prefix makes every request path start with /v1, as the ping path check expects.
        configuration.baseURL = QUrl(reports.server.baseUrl().toString() + QStringLiteral("/v1"));
        configuration.appVersion = std::move(version);
        // enabledRule gets a lambda rather than a value, so a later change to sharing is seen
        // whenever the rule is consulted.
        telemetry = std::make_unique<QuillvoiceTelemetryService>(defaults, &NetworkAccess::createManager, configuration,
                                                                 QuillvoiceTelemetryService::enabledRule([this] { return sharing; }, false));
    }

    // Blocks until the task ends, then dereferences its result.
    bool ping() { return *testsupport::awaitTask(telemetry->reportInstallationIfNeeded()).value; }
    bool usage(qint64 words, qint64 count) { return *testsupport::awaitTask(telemetry->sendUsage(words, count, UuidText::make())).value; }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    ReportServer reports;
    bool sharing = true;
    // Declared last, so it is built after the defaults and the server it is configured with, and
    // destroyed before them.
    std::unique_ptr<QuillvoiceTelemetryService> telemetry;
};

} // namespace

TEST(Telemetry, PingsOnceWithTheAnonymousFieldsOnly)
{
    TelemetryFixture f;
    ASSERT_TRUE(f.ping());
    ASSERT_EQ(f.reports.server.requests().size(), 1);
    const FakeChatServer::Request& request = f.reports.server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QByteArray("/v1/api/device/anonymous/ping"));
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
    const QJsonObject body = request.json();
    // QJsonObject keeps its keys sorted, so this list is checked regardless of the order the
    // service writes them in; any extra field fails it.
    EXPECT_EQ(body.keys(), (QStringList{"appSlug", "appVersion", "fingerprint", "os", "statsEnabled"}));
    EXPECT_EQ(body.value("appSlug").toString(), QStringLiteral("quillvoice"));
    EXPECT_EQ(body.value("os").toString(), QStringLiteral("Linux"));
    EXPECT_EQ(body.value("appVersion").toString(), QStringLiteral("1.4.2"));
    EXPECT_TRUE(body.value("statsEnabled").toBool());
    const QString fingerprint = body.value("fingerprint").toString();
    EXPECT_TRUE(UuidText::parse(fingerprint));
    // The identifier goes out in upper case.
    EXPECT_EQ(fingerprint, fingerprint.toUpper());

    // Reported: later calls send nothing.
    EXPECT_TRUE(f.ping());
    EXPECT_EQ(f.reports.server.requests().size(), 1);

    // A usage batch carries counts only, under the same identifier.
    ASSERT_TRUE(f.usage(0, 1));
    const QJsonObject usage = f.reports.requests("/usage").first().json();
    EXPECT_EQ(usage.keys(), (QStringList{"appSlug", "appVersion", "batchID", "fingerprint", "statsEnabled", "transcriptionCount", "wordCount"}));
    EXPECT_EQ(usage.value("fingerprint").toString(), fingerprint);
    EXPECT_EQ(usage.value("wordCount").toInteger(), 0);
    EXPECT_EQ(usage.value("transcriptionCount").toInteger(), 1);
}

TEST(Telemetry, OnlyAnAcknowledgementForThisApplicationCounts)
{
    const std::pair<const char*, FakeChatServer::Response> replies[] = {
        {"foreign slug", jsonReply(R"({"status":"ok","appSlug":"otherapp"})")},
        {"not ok", jsonReply(R"({"status":"queued","appSlug":"quillvoice"})")},
        {"empty body", jsonReply("")},
        {"not JSON", jsonReply("<html>ok</html>")},
        {"slug missing", jsonReply(R"({"status":"ok"})")},
        {"server error", jsonReply(acknowledgement, 500)},
    };
    for (const auto& [name, reply] : replies) {
        TelemetryFixture f;
        f.reports.ping = reply;
        EXPECT_FALSE(f.ping()) << name;
        // The reported flag stays unset, so a rejected reply never marks the installation as
        // known.
        EXPECT_FALSE(f.defaults.boolValue(QuillvoiceTelemetryService::installationReportedKey())) << name;
        // A failed ping holds back the usage batch; the next call pings again.
        EXPECT_FALSE(f.usage(5, 1)) << name;
        EXPECT_TRUE(f.reports.requests("/usage").isEmpty()) << name;
        // Two pings: the one above, and the one usage makes before it gives up.
        EXPECT_EQ(f.reports.requests("/ping").size(), 2) << name;
    }
}

TEST(Telemetry, SendsNothingWhileSharingIsOffInDemoModeOrForValuesOutOfRange)
{
    TelemetryFixture f;
    f.sharing = false;
    EXPECT_FALSE(f.ping());
    EXPECT_FALSE(f.usage(10, 1));
    // With sharing off, no identifier is even created.
    EXPECT_FALSE(f.defaults.hasStoredValue(QLatin1String(QuillvoiceTelemetryService::installationIDKey)));

    f.sharing = true;
    AppEnvironment::setDemoModeOverride(true);
    EXPECT_FALSE(f.ping());
    EXPECT_FALSE(f.usage(10, 1));
    // The override is cleared so that later tests start without it.
    AppEnvironment::setDemoModeOverride(std::nullopt);
    EXPECT_TRUE(f.reports.server.requests().isEmpty());

    // The out-of-range pairs are no transcriptions, more than 10,000 transcriptions, more than
    // 10,000,000 words, and negative words. None of them reaches the server, not even as a ping.
    for (const auto& [words, count] : std::initializer_list<std::pair<qint64, qint64>>{{0, 0}, {0, 10'001}, {10'000'001, 1}, {-1, 1}})
        EXPECT_FALSE(f.usage(words, count)) << words << " " << count;
    EXPECT_TRUE(f.reports.server.requests().isEmpty());
    // The upper bounds themselves are accepted, so both limits are inclusive.
    EXPECT_TRUE(f.usage(10'000'000, 10'000));
}

TEST(Telemetry, CallersAtTheSameMomentShareOnePing)
{
    TelemetryFixture f;
    // hold keeps the ping's reply back until releaseHeld, so both callers are in flight at the
    // same time.
    f.reports.ping.hold = true;
    auto first = testsupport::startTask(f.telemetry->reportInstallationIfNeeded());
    auto second = testsupport::startTask(f.telemetry->reportInstallationIfNeeded());
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.reports.server.heldCount() == 1; }));
    // Lets any second request that was going to be made reach the server before the count is
    // checked.
    testsupport::processEvents();
    EXPECT_EQ(f.reports.server.requests().size(), 1);
    f.reports.server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->finished && second->finished; }));
    EXPECT_TRUE(*first->value);
    EXPECT_TRUE(*second->value);
    EXPECT_EQ(f.reports.server.requests().size(), 1);
}

TEST(Telemetry, KeepsAValidIdentifierAndReplacesAnInvalidOne)
{
    TelemetryFixture f;
    const QString key = QLatin1String(QuillvoiceTelemetryService::installationIDKey);
    f.defaults.setString(key, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // A valid stored identifier is sent upper-cased, while the stored text stays as written.
    EXPECT_EQ(f.telemetry->installationFingerprint(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(f.defaults.stringValue(key), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    f.defaults.setString(key, QStringLiteral("not-a-uuid"));
    const QString made = f.telemetry->installationFingerprint();
    EXPECT_TRUE(UuidText::parse(made));
    // An unparsable value is replaced, and the new identifier is stored.
    EXPECT_EQ(f.defaults.stringValue(key), made);

    // An empty version string is reported as unknown.
    EXPECT_EQ(TelemetryFixture(QString()).telemetry->appVersion(), QStringLiteral("unknown"));
}

namespace {

struct SyncFixture {
    SyncFixture()
    {
        QuillvoiceTelemetryService::Configuration configuration;
        // No /v1 prefix here, because the sync tests match paths by suffix only.
        configuration.baseURL = reports.server.baseUrl();
        configuration.appVersion = QStringLiteral("1.0");
        telemetry = std::make_unique<QuillvoiceTelemetryService>(store.defaults, &NetworkAccess::createManager, configuration,
                                                                 QuillvoiceTelemetryService::enabledRule([this] { return db.isStatsEnabled(); }, false));
        // Takes the fixture's database, worker, defaults, telemetry and fake clock, so the tests
        // move time by hand.
        sync = std::make_unique<AnalyticsSyncService>(db, store.worker, store.defaults, *telemetry, store.time.clock());
        // The settings row exists once a speech model was chosen; the sync time is kept there.
        EXPECT_TRUE(store.execute(QStringLiteral("INSERT OR IGNORE INTO local_settings (id) VALUES (1);")));
    }

    // `count` unreported rows, each with `words` words, made in one statement.
    void addRows(int count, int words, int firstNumber = 1)
    {
        QStringList text;
        for (int i = 0; i < words; ++i)
            text.append(QStringLiteral("word"));
        const QString date = IsoDate::format(store.time.now());
        // Counting before the insert lets the check afterwards prove exactly count new unreported
        // rows.
        const qint64 before = unreported();
        // Built by concatenation: the printf pattern's per cent signs are no QString::arg places.
        const QString sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ") + QString::number(firstNumber)
            + QStringLiteral(" UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(firstNumber + count - 1)
            + QStringLiteral(") INSERT INTO local_transcriptions (id, text, duration, language, model_used, created_at, updated_at, tags, "
                             "is_favorite, source, sync) SELECT printf('%08X-0000-4000-8000-%012X', i, i), '")
            + text.join(QLatin1Char(' ')) + QStringLiteral("', 1.0, 'en', 'parakeet', '") + date + QStringLiteral("', '") + date
            + QStringLiteral("', '[]', 0, 'local', 0 FROM n;");
        // The recursive query numbers rows from firstNumber to firstNumber + count - 1, and printf
        // turns each number into hex parts of an identifier. So 4 rows starting at 1 get
        // identifiers ending in 1 to 4, and a later batch needs a different firstNumber to avoid
        // clashes. A sync value of 0 marks each row as unreported.
        ASSERT_TRUE(store.execute(sql));
        ASSERT_EQ(unreported(), before + count);
    }

    // The larger timeout leaves room for the 12,000-row test.
    void runSync() { testsupport::awaitTask(sync->syncIfNeeded(), 60000); }

    qint64 unreported() { return store.scalar("SELECT COUNT(*) FROM local_transcriptions WHERE sync = 0;"); }

    QStringList pendingIDs()
    {
        // A missing key reads as an empty string and so gives an empty list; empty pieces are
        // dropped.
        return store.defaults.stringValue(QLatin1String(AnalyticsSyncService::pendingIDsKey)).value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // Hours become milliseconds: 0.5 hours moves the clock by 1,800,000.
    void advanceHours(double hours) { store.time.advance(qint64(hours * 3600 * 1000)); }

    testsupport::StoreEnvironment store;
    // Built from the store's database, so it must be declared after store.
    LocalTranscriptionDatabase db{*store.database};
    ReportServer reports;
    std::unique_ptr<QuillvoiceTelemetryService> telemetry;
    std::unique_ptr<AnalyticsSyncService> sync;
};

} // namespace

TEST(UsageSync, WithoutRowsRecordsTheSyncTimeAndSendsNothing)
{
    SyncFixture f;
    // A pending identifier left over from before; a sync with no rows clears it.
    f.store.defaults.setStringList(QLatin1String(AnalyticsSyncService::pendingIDsKey), {QStringLiteral("4C5E0E64-5D7B-4B8A-9F76-3E1D2C3B4A59")});
    f.runSync();
    EXPECT_TRUE(f.reports.server.requests().isEmpty());
    EXPECT_TRUE(f.pendingIDs().isEmpty());
    EXPECT_EQ(f.db.getLastStatsSync(), f.store.time.now());

    // Within the hour nothing happens, even with rows to report.
    f.addRows(3, 2);
    // Exactly one hour is not enough but one second more is, so the wait must exceed an hour.
    f.advanceHours(1);
    f.runSync();
    EXPECT_TRUE(f.reports.server.requests().isEmpty());
    f.store.time.advance(1000);
    f.runSync();
    EXPECT_EQ(f.reports.requests("/usage").size(), 1);
    EXPECT_EQ(f.unreported(), 0);
}

TEST(UsageSync, PingsFirstAndSplitsAtTenThousandRows)
{
    SyncFixture f;
    f.addRows(12'000, 3);
    f.advanceHours(2);
    f.runSync();
    // Two requests: the installation ping, then the first usage batch.
    ASSERT_EQ(f.reports.server.requests().size(), 2);
    EXPECT_TRUE(f.reports.server.requests().at(0).path.endsWith("/ping"));
    const QJsonObject first = f.reports.requests("/usage").first().json();
    EXPECT_EQ(first.value("transcriptionCount").toInteger(), 10'000);
    // 10,000 rows of 3 words give 30,000 words; the other 2,000 rows wait.
    EXPECT_EQ(first.value("wordCount").toInteger(), 30'000);
    EXPECT_EQ(f.unreported(), 2'000);
    EXPECT_TRUE(f.pendingIDs().isEmpty());

    // The rest goes out with the first sync more than an hour later.
    f.advanceHours(0.5);
    f.runSync();
    EXPECT_EQ(f.reports.requests("/usage").size(), 1);
    f.advanceHours(0.6);
    // 0.5 plus 0.6 hours is past the hour since the last sync, so the remaining 2,000 rows go out
    // with a new batch identifier.
    f.runSync();
    ASSERT_EQ(f.reports.requests("/usage").size(), 2);
    EXPECT_EQ(f.reports.requests("/usage").last().json().value("transcriptionCount").toInteger(), 2'000);
    EXPECT_NE(f.reports.requests("/usage").last().json().value("batchID"), first.value("batchID"));
    EXPECT_EQ(f.unreported(), 0);
}

TEST(UsageSync, AnUnacknowledgedBatchGoesAgainWithTheSameRowsAndIdentifier)
{
    SyncFixture f;
    f.addRows(4, 5);
    f.reports.usageAcknowledged = false;
    f.advanceHours(2);
    f.runSync();
    ASSERT_EQ(f.reports.requests("/usage").size(), 1);
    const QJsonObject refused = f.reports.requests("/usage").first().json();
    // The refused batch's 4 row identifiers stay pending, and the rows stay unreported.
    EXPECT_EQ(f.pendingIDs().size(), 4);
    EXPECT_EQ(f.unreported(), 4);

    // Newer rows wait; the same batch goes again at once (the sync time did not advance).
    f.addRows(2, 1, 100);
    f.reports.usageAcknowledged = true;
    // The sync time did not move on refusal, so this runs at once and resends only the 4 pending
    // rows. At 5 words each that is 20 words, and the 2 newer rows are left for later.
    f.runSync();
    ASSERT_EQ(f.reports.requests("/usage").size(), 2);
    const QJsonObject resent = f.reports.requests("/usage").last().json();
    EXPECT_EQ(resent.value("batchID"), refused.value("batchID"));
    EXPECT_EQ(resent.value("transcriptionCount").toInteger(), 4);
    EXPECT_EQ(resent.value("wordCount").toInteger(), 20);
    EXPECT_EQ(f.unreported(), 2);
    EXPECT_TRUE(f.pendingIDs().isEmpty());
}

TEST(UsageSync, WithSharingOffNothingIsReadWrittenOrSent)
{
    SyncFixture f;
    ASSERT_TRUE(f.store.execute(QStringLiteral("UPDATE local_settings SET stats_enabled = 0 WHERE id = 1;")));
    f.addRows(3, 3);
    f.advanceHours(2);
    f.runSync();
    EXPECT_TRUE(f.reports.server.requests().isEmpty());
    // With stats_enabled at 0, the rows, the pending list, the identifier and the sync time are
    // all left untouched.
    EXPECT_EQ(f.unreported(), 3);
    EXPECT_FALSE(f.store.defaults.hasStoredValue(QLatin1String(AnalyticsSyncService::pendingIDsKey)));
    EXPECT_FALSE(f.store.defaults.hasStoredValue(QLatin1String(QuillvoiceTelemetryService::installationIDKey)));
    EXPECT_FALSE(f.db.getLastStatsSync());
}
