/*
 * Tests the platform base pieces. UserDefaults is covered for registered defaults, typed round
 * trips and recovery from unreadable or damaged settings files. IsoDate formatting and parsing,
 * NotificationCenter delivery across threads, SchedulerTimer on a ManualScheduler, and demo mode
 * in NetworkAccess are covered too. UserDefaults tests write real files in a TempFolder and close
 * each store by leaving its scope before reopening the file or reading its bytes. LogCapture
 * collects log lines so a test can check that a problem is reported exactly once.
 */
#include "LogCapture.h"
#include "TestSupport.h"

#include "platform/AppEnvironment.h"
#include "platform/IsoDate.h"
#include "platform/ManualScheduler.h"
#include "platform/NetworkAccess.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFiles.h"
#include "platform/SchedulerTimer.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

using testsupport::TempFolder;

TEST(UserDefaults, RegisteredDefaultsAnswerReadsWithoutBeingWritten)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    {
        // Scoped so the store is closed and has written its file before the bytes are checked
        // below.
        UserDefaults defaults(path);
        defaults.registerDefaults({{QStringLiteral("flag"), true}, {QStringLiteral("speed"), 0.5}, {QStringLiteral("name"), QStringLiteral("x")}});
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag")));
        EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("speed")), 0.5);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("name")), QStringLiteral("x"));
        // A registered default answers reads but does not count as stored.
        EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("flag")));
        // An unregistered key reads false as a bool and nullopt as a string.
        EXPECT_FALSE(defaults.boolValue(QStringLiteral("unregistered")));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("unregistered")), std::nullopt);
        // An explicit write, even of 0, reaches the file and later beats the registered default.
        defaults.setDouble(QStringLiteral("speed"), 0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // Registered keys that were never set do not reach the file.
    EXPECT_FALSE(contents.contains("flag"));
    EXPECT_FALSE(contents.contains("name"));

    UserDefaults reopened(path);
    reopened.registerDefaults({{QStringLiteral("speed"), 0.5}});
    EXPECT_DOUBLE_EQ(reopened.doubleValue(QStringLiteral("speed")), 0.0); // the stored 0 wins over the registered 0.5
}

TEST(UserDefaults, TypedValuesSurviveTheFileAndWrongTypesAreRecognised)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(path);
        defaults.setBool(QStringLiteral("b"), false);
        defaults.setInteger(QStringLiteral("i"), 42);
        // A comma inside a string must read back as the same single string, not as a list.
        defaults.setString(QStringLiteral("s"), QStringLiteral("a, b"));
        defaults.setString(QStringLiteral("dotted.key"), QStringLiteral("v"));
        // A one-element list must still read back as a list.
        defaults.setStringList(QStringLiteral("one"), {QStringLiteral("only")});
        defaults.setStringList(QStringLiteral("two"), {QStringLiteral("x"), QStringLiteral("y")});
        defaults.setData(QStringLiteral("d"), QByteArray("[1,2]"));
        // Stored as text that is not a boolean, so the typed optional reads below return nullopt.
        defaults.setString(QStringLiteral("notBool"), QStringLiteral("maybe"));
    }
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.optionalBool(QStringLiteral("b")), false);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("i")), 42);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("s")), QStringLiteral("a, b"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dotted.key")), QStringLiteral("v"));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("two")), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("d")), QByteArray("[1,2]"));
    EXPECT_EQ(defaults.optionalBool(QStringLiteral("notBool")), std::nullopt);
    EXPECT_EQ(defaults.optionalDouble(QStringLiteral("notBool")), std::nullopt);
    defaults.remove(QStringLiteral("i"));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("i")));
}

namespace {

// A "@Variant(...)" value as the INI file holds it: QDataStream words, every byte written \xNN.
QByteArray variantLine(const char* key, std::initializer_list<quint32> words, bool quoted = false)
{
    // Each 32-bit word is written high byte first as four \xNN escapes. For example, 10 becomes
    // \x00\x00\x00\x0a.
    QByteArray escaped;
    for (const quint32 word : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            escaped += "\\x" + QByteArray::number((word >> shift) & 0xff, 16).rightJustified(2, '0');
    }
    const QByteArray value = "@Variant(" + escaped + ")";
    // With quoted set, the whole @Variant(...) value sits inside double quotes.
    return QByteArray(key) + "=" + (quoted ? "\"" + value + "\"" : value) + "\n";
}

} // namespace

TEST(UserDefaults, ValuesOfTheWrongKindOrClaimingHugeSizesReadAsTheirDefaults)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    // Written by the store itself, to check that its own map still reads once damaged lines sit
    // beside it.
    const QVariantMap frame{{QStringLiteral("x"), 10}, {QStringLiteral("y"), 20}};
    {
        UserDefaults writer(path);
        writer.setMap(QStringLiteral("frame"), frame);
        writer.setString(QStringLiteral("kept"), QStringLiteral("text"));
    }
    // Used as a claimed element count far beyond anything the file holds.
    constexpr quint32 huge = 0xfffffffe;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Lines appended after the store's own content: containers claiming huge sizes, a string
    // claiming a huge length, a map whose inner list claims a huge length, and a date with zero
    // words.
    file.write(variantLine("flag", {QMetaType::QVariantList, huge}));
    file.write(variantLine("speed", {QMetaType::QStringList, huge}));
    file.write(variantLine("name", {QMetaType::QString, 0x7ffffffe}));
    file.write(variantLine("panel", {QMetaType::QVariantMap, huge}, true));
    file.write(variantLine("nested", {QMetaType::QVariantMap, 1, 4, 0x00780079, QMetaType::QVariantList, huge}));
    file.write(variantLine("date", {QMetaType::QDate, 0, 0}));
    // Text where a number is expected, a byte array for an integer default, and a 5 MiB string.
    file.write("count=maybe\nlimit=@ByteArray(5)\nlabel=" + QByteArray(5 * 1024 * 1024, 'a') + "\n");
    file.close();

    testsupport::LogCapture log;
    UserDefaults defaults(path);
    defaults.registerDefaults({{QStringLiteral("flag"), true},
                               {QStringLiteral("speed"), 0.5},
                               {QStringLiteral("name"), QStringLiteral("x")},
                               {QStringLiteral("count"), 3},
                               {QStringLiteral("limit"), 7},
                               {QStringLiteral("label"), QStringLiteral("short")}});
    struct Case {
        const char* key;
        QVariant expected;
    };
    // Keys with a registered default read as that default. panel, nested and date have none, so
    // they read as an invalid QVariant.
    const Case cases[] = {
        {"flag", true},  {"speed", 0.5},     {"name", QStringLiteral("x")}, {"panel", QVariant()},
        {"nested", QVariant()}, {"date", QVariant()}, {"count", 3},         {"limit", 7},
        {"label", QStringLiteral("short")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        const QString key = QLatin1String(testCase.key);
        EXPECT_EQ(defaults.object(key), testCase.expected);
        // The second read gives the same answer without a second log line.
        EXPECT_EQ(defaults.object(key), testCase.expected) << "read again";
        // The trailing space keeps one key's filter from matching a longer key that starts with
        // it.
        EXPECT_EQ(log.lines().filter(QStringLiteral("setting %1 ").arg(key)).size(), 1) << "logged once";
    }
    EXPECT_EQ(defaults.mapValue(QStringLiteral("frame")), frame) << "the map this store writes still reads";
    EXPECT_EQ(defaults.stringValue(QStringLiteral("kept")), QStringLiteral("text"));

    // The file as it was is kept beside it.
    const QStringList copies = QDir(folder.path()).entryList({QStringLiteral("defaults.ini.unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(folder.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("flag=@Variant("));
}

namespace {

// Bytes that no settings file holds: a fixed run of pseudo-random bytes, with newlines and "="
// among them.
QByteArray binaryBytes()
{
    QByteArray bytes;
    quint32 state = 2463534242u;
    // A xorshift step run 4096 times from a fixed state, keeping the low byte each time, so every
    // run writes the same bytes.
    for (int i = 0; i < 4096; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes.append(char(state & 0xff));
    }
    return bytes;
}

} // namespace

// Whatever stands in the settings file's place and cannot be read as settings is moved aside as it
// is, never opened for long or read without end, and the settings start from their defaults.
TEST(UserDefaults, WhatCannotBeReadAsSettingsIsMovedAsideAndTheDefaultsApply)
{
    // make creates the entry at the path and reports success. kept is the kind PrivateFiles must
    // find at the aside path afterwards.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        PrivateFiles::Entry kept; // what is aside afterwards: the thing itself, unchanged
    };
    // A FIFO would block a read, a link to /dev/zero never ends, and a folder is not a file. The
    // last two cases are plain files, one not text and one of 16 MiB.
    const Case cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, PrivateFiles::Entry::other},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }, PrivateFiles::Entry::link},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, PrivateFiles::Entry::folder},
        {"binary bytes only",
         [](const QString& path) {
             QFile file(path);
             // The case is made only if all 4096 bytes were written.
             return file.open(QIODevice::WriteOnly) && file.write(binaryBytes()) == 4096;
         },
         PrivateFiles::Entry::file},
        {"a file larger than settings ever are",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("[General]\nflag=false\nname=" + QByteArray(16 * 1024 * 1024, 'a') + "\n") > 0;
         },
         PrivateFiles::Entry::file},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempFolder folder;
        const QString path = folder.filePath(QStringLiteral("defaults.ini"));
        // A failed setup stops this case instead of testing a missing entry.
        ASSERT_TRUE(testCase.make(path));
        testsupport::LogCapture log;
        {
            // Scoped so the fresh file is written before the checks below.
            UserDefaults defaults(path);
            defaults.registerDefaults({{QStringLiteral("flag"), true}});
            EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag")));
            // Nothing from the oversized file's contents is read, not even its name line.
            EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("name")));
            defaults.setString(QStringLiteral("name"), QStringLiteral("fresh"));
        }
        // QDir::System is needed to list the FIFO and the link to a device.
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.ini.unreadable-*")}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = folder.filePath(aside.first());
        // One report per case, naming both the settings path and where the entry went.
        const QStringList reports = log.lines().filter(QStringLiteral("The settings file %1 cannot be read").arg(path));
        ASSERT_EQ(reports.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(reports.first().contains(QStringLiteral("it was moved to %1").arg(asidePath))) << reports.first().toStdString();

        EXPECT_EQ(PrivateFiles::entryAt(asidePath), testCase.kept);
        // The fresh file in its place holds what was set since.
        QFile fresh(path);
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
        // Only name is written. flag came from a registered default and is never stored.
        EXPECT_EQ(fresh.readAll(), QByteArray("[General]\nname=fresh\n"));
    }
}

// A settings file that a link leads to is read through it, and a text file with a damaged line
// keeps the settings it holds: neither is moved aside.
TEST(UserDefaults, ALinkedFileAndADamagedLineAmongSettingsAreStillRead)
{
    TempFolder folder;
    const QString target = folder.filePath(QStringLiteral("kept/defaults.ini"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("kept"))));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nname=linked\n");
    }
    const QString linked = folder.filePath(QStringLiteral("linked.ini"));
    // The settings are reached through a symbolic link to the real file.
    ASSERT_TRUE(QFile::link(target, linked));
    const QString damaged = folder.filePath(QStringLiteral("damaged.ini"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A valid line followed by 64 NUL bytes on a line of their own.
        file.write("[General]\nname=damaged\n" + QByteArray(64, '\0') + "\n");
    }
    testsupport::LogCapture log;
    EXPECT_EQ(UserDefaults(linked).stringValue(QStringLiteral("name")), QStringLiteral("linked"));
    EXPECT_EQ(UserDefaults(damaged).stringValue(QStringLiteral("name")), QStringLiteral("damaged"));
    // The link is read through and left a link, not replaced by a file.
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    // Neither file is moved aside, and nothing is reported as unreadable.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::AllEntries | QDir::System).isEmpty());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("cannot be read")).isEmpty());
}

TEST(IsoDate, FormatsUtcWithoutFractionsAndParsesTheStoredForms)
{
    // 15:05:09.999 at +01:00 becomes 14:05:09Z. The offset is removed and the milliseconds are
    // dropped without rounding up to the next second.
    EXPECT_EQ(IsoDate::format(QDateTime(QDate(2024, 3, 1), QTime(15, 5, 9, 999), QTimeZone(3600))), QStringLiteral("2024-03-01T14:05:09Z"));
    const QDateTime expected(QDate(2024, 3, 1), QTime(14, 5, 9), Qt::UTC);
    // A T form needs a zone, but the space-separated form without one is read as UTC. Fractions
    // are kept, and 30 February is rejected.
    const struct {
        const char* text;
        std::optional<QDateTime> parsed;
    } cases[] = {
        {"2024-03-01T14:05:09Z", expected},
        {"2024-03-01T16:05:09+02:00", expected},
        {"2024-03-01T14:05:09.250Z", expected.addMSecs(250)},
        {"2024-03-01 14:05:09", expected},
        {"2024-03-01 14:05:09.5", expected.addMSecs(500)},
        {"2024-03-01T14:05:09", std::nullopt},
        {"2024-02-30T14:05:09Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsoDate::parse(QString::fromLatin1(c.text)), c.parsed) << c.text;
}

TEST(NotificationCenter, DeliversOnTheMainThreadAndForgetsDestroyedContexts)
{
    NotificationCenter center;
    QStringList received;
    auto context = std::make_unique<QObject>();
    // This observer is tied to context and is removed when that object is destroyed.
    center.addObserver(QStringLiteral("Ping"), context.get(), [&](const Notification& note) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        received.append(note.userInfo.value(QStringLiteral("text")).toString());
    });
    // With no context, the observer is removed only through the token returned here.
    const auto other = center.addObserver(QStringLiteral("Other"), nullptr, [&](const Notification&) { received.append("other"); });

    center.post(QStringLiteral("Ping"), {}, {{QStringLiteral("text"), QStringLiteral("main")}});
    EXPECT_EQ(received, QStringList{QStringLiteral("main")}); // synchronous on the main thread

    // A post from another thread is queued to the main thread, so the count stays at 1 until
    // events are processed.
    std::thread poster([&] { center.post(QStringLiteral("Ping"), {}, {{QStringLiteral("text"), QStringLiteral("worker")}}); });
    poster.join();
    EXPECT_EQ(received.size(), 1); // queued until the main thread runs its events
    // waitUntil runs the event loop, which delivers the queued post.
    EXPECT_TRUE(testsupport::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.last(), QStringLiteral("worker"));

    // Destroying the context and removing the token means that neither post reaches anyone.
    context.reset();
    center.removeObserver(other);
    center.post(QStringLiteral("Ping"));
    center.post(QStringLiteral("Other"));
    EXPECT_EQ(received.size(), 2);
}

// A restart moves the run on, a stop drops it, a repeating timer runs every interval until it is
// stopped (also from its own run), and nothing runs for a timer or a context that is gone.
TEST(SchedulerTimer, RunsAfterEachIntervalFromItsLastStartUntilStopped)
{
    ManualScheduler scheduler;
    QObject context;
    QList<qint64> runs;
    // Interval 100 with true; the checks below show this timer runs once and is then inactive.
    SchedulerTimer once(scheduler, &context, 100, true, [&] { runs.append(scheduler.nowMs()); });
    EXPECT_FALSE(once.isActive());
    // Before any start, remainingMs is -1.
    EXPECT_EQ(once.remainingMs(), -1);
    once.start();
    scheduler.advance(60);
    EXPECT_EQ(once.remainingMs(), 40);
    // Restarting at 60 ms moves the run to 100 ms from now, so it lands at 160, not at 100.
    once.start();
    EXPECT_EQ(once.remainingMs(), 100);
    scheduler.advance(99);
    EXPECT_TRUE(runs.isEmpty());
    scheduler.advance(1);
    EXPECT_EQ(runs, QList<qint64>{160});
    EXPECT_FALSE(once.isActive());
    once.start();
    // Stopping drops the pending run, and 500 ms later none has happened.
    once.stop();
    scheduler.advance(500);
    EXPECT_EQ(runs.size(), 1);

    runs.clear();
    std::optional<SchedulerTimer> poll;
    // A repeating 30 ms timer that stops itself from inside its third run.
    poll.emplace(scheduler, &context, 30, false, [&] {
        runs.append(scheduler.nowMs());
        if (runs.size() == 3)
            poll->stop();
    });
    const qint64 start = scheduler.nowMs();
    poll->start();
    scheduler.advance(200);
    // 200 ms pass but the runs stop at start+90, so the stop from inside a run takes effect.
    EXPECT_EQ(runs, (QList<qint64>{start + 30, start + 60, start + 90}));
    EXPECT_FALSE(poll->isActive());

    runs.clear();
    poll->start();
    // Destroying an active timer leaves nothing to run.
    poll.reset();
    auto gone = std::make_unique<QObject>();
    SchedulerTimer orphan(scheduler, gone.get(), 10, true, [&] { runs.append(scheduler.nowMs()); });
    orphan.start();
    // The context is destroyed while the timer is still pending, so its run is skipped.
    gone.reset();
    scheduler.advance(100);
    EXPECT_TRUE(runs.isEmpty());
}

TEST(NetworkAccess, DemoModeFailsHttpRequestsWithoutTouchingTheNetwork)
{
    // A real listener on loopback that must never see a connection while demo mode is on.
    QTcpServer server;
    // Listens on loopback at a port the system picks, read back through serverPort.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });

    AppEnvironment::setDemoModeOverride(true);
    // The manager is created while the override is on. The request below goes out through it.
    std::unique_ptr<QNetworkAccessManager> manager(NetworkAccess::createManager());
    QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    bool finished = false;
    QObject::connect(reply, &QNetworkReply::finished, [&] { finished = true; });
    // Waits at most 2 s. The request must finish with an error and the listener must see no
    // connection.
    EXPECT_TRUE(testsupport::waitUntil([&] { return finished; }, 2000));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(connections, 0);

    // With the override off, the same manager reaches the listener. Demo mode is therefore checked
    // on each request, not only when the manager is created.
    AppEnvironment::setDemoModeOverride(false);
    manager->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    EXPECT_TRUE(testsupport::waitUntil([&] { return connections == 1; }, 5000));
    // nullopt removes the override so later tests see the environment's own setting.
    AppEnvironment::setDemoModeOverride(std::nullopt);
}
