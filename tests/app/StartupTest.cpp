#include "AppProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

// Starts the real program with `home` as its home folder.
void startProgram(QProcess& app, const testsupport::TempFolder& home)
{
    app.setProcessEnvironment(appEnvironment(home));
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
}

// What the program's log holds now; empty while there is none.
QByteArray logText(const testsupport::TempFolder& home)
{
    QFile file(home.filePath(QStringLiteral("Documents/Logs/quillvoice.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Starts the real program with a private home folder and checks what a first start leaves there.
TEST(ApplicationStartup, FirstStartCreatesTheDatabaseAndTheLogAndQuitEndsEverythingInOrder)
{
    testsupport::TempFolder home;
    QProcess app;
    startProgram(app, home);
    if (HasFatalFailure())
        return;

    const QString log = home.filePath(QStringLiteral("Documents/Logs/quillvoice.log"));
    const bool started = testsupport::waitUntil([&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Application started");
    }, 30000);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(home.filePath(QStringLiteral(".quillvoice/app.sqlite")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    // The model table gets the default speech model shortly after start.
    const bool seeded = testsupport::waitUntil([&] {
        sqlite3_stmt* query = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM local_whisper_models WHERE file_name = 'parakeet-tdt-0.6b-v3-coreml';", -1, &query, nullptr) == SQLITE_OK)
            found = sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == 1;
        sqlite3_finalize(query);
        return found;
    }, 30000);
    ASSERT_TRUE(started);
    EXPECT_TRUE(seeded);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral(".quillvoice/recordings"))));

    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('files', 'tool_settings',"
                                     " 'local_transcriptions', 'local_whisper_models', 'local_settings', 'selected_mode_override', 'model_language_settings',"
                                     " 'note_lists', 'notes', 'task_lists', 'tasks', 'tags', 'note_tags', 'task_tags', 'activity_stats', 'daily_activity');",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 16);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // A request to end (SIGTERM) quits through the event loop: the services end in reverse order,
    // the database closes (its write-ahead log is folded back and removed), and the log's last
    // line, written after everything else has ended, is in the file when the process is gone.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral(".quillvoice/app.sqlite-wal"))));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith("] [APP] [~AppServices()] Application stopped")) << lines.last().toStdString();
    EXPECT_TRUE(lines.first().contains("] [APP] [init()] LoggingService: Initialized"));
}

// The start builds the account service: a token that an earlier version kept in the settings
// moves into the vault, and since the account API has no server, the first profile fetch signs
// the user out again and deletes it; the settings no longer hold it.
TEST(ApplicationStartup, TheAccountServiceMovesALegacyTokenAndTheFirstFetchSignsOut)
{
    testsupport::TempFolder home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/quillvoice"))));
    const QString ini = home.filePath(QStringLiteral(".config/quillvoice/quillvoice.ini"));
    {
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\ntoken=legacy-account-token\n");
    }
    QProcess app;
    startProgram(app, home);
    if (HasFatalFailure())
        return;

    const bool signedOut = testsupport::waitUntil([&] {
        const QByteArray text = logText(home);
        return text.contains("Moved the account token kept in the settings under token into the vault") && text.contains("Signed out");
    }, 30000);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_TRUE(signedOut);
    QFile settings(ini);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    EXPECT_FALSE(stored.contains("legacy-account-token")) << stored.toStdString();
    EXPECT_FALSE(logText(home).contains("legacy-account-token")) << "the token is never logged";
}

namespace {

// Permission bits of `path` itself, a link not followed.
int modeOf(const QString& path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void writeFile(const QString& path, const QByteArray& bytes, int mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

void makeFolder(const QString& path, int mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

} // namespace

// A meetings folder an older version left open to others is made private at start, before (and
// without) the Meetings page reading it: every folder 0700 and every file 0600. Links are left
// as they are, with what they lead to, and a FIFO there is not waited on.
TEST(ApplicationStartup, TheMeetingsFoldersAndFilesBecomePrivateAtStart)
{
    testsupport::TempFolder home;
    const QString meetings = home.filePath(QStringLiteral(".quillvoice/meetings"));
    const QString meeting = meetings + QStringLiteral("/6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString outside = home.filePath(QStringLiteral("outside"));
    makeFolder(home.filePath(QStringLiteral(".quillvoice")), 0755);
    makeFolder(meetings, 0755);
    makeFolder(meeting, 0755);
    makeFolder(meeting + QStringLiteral("/notes"), 0755);
    makeFolder(outside, 0755);
    if (HasFatalFailure())
        return;
    const QStringList files{meeting + QStringLiteral("/meeting.json"),
                            meeting + QStringLiteral("/document-index-0E984725-C51C-4BF4-9960-E1C80E27ABA0.json"),
                            meeting + QStringLiteral("/agenda.pdf"), meeting + QStringLiteral("/notes/draft.txt")};
    for (const QString& file : files)
        writeFile(file, "{}", 0644);
    writeFile(outside + QStringLiteral("/shared.txt"), "shared", 0644);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/shared.txt"), meeting + QStringLiteral("/linked.txt")));
    ASSERT_TRUE(QFile::link(outside, meetings + QStringLiteral("/0E984725-C51C-4BF4-9960-E1C80E27ABA0")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(meeting + QStringLiteral("/pipe")).constData(), 0644), 0);

    QProcess app;
    startProgram(app, home);
    if (HasFatalFailure())
        return;
    const bool tightened = testsupport::waitUntil([&] {
        return std::all_of(files.cbegin(), files.cend(), [](const QString& file) { return modeOf(file) == 0600; });
    }, 30000);
    const bool started = testsupport::waitUntil([&] { return logText(home).contains("Application started"); }, 30000);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_TRUE(started);
    EXPECT_TRUE(tightened);
    for (const QString& folder : {meetings, meeting, meeting + QStringLiteral("/notes")})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    EXPECT_EQ(modeOf(meeting + QStringLiteral("/pipe")), 0644);
    EXPECT_EQ(modeOf(outside), 0755);
    EXPECT_EQ(modeOf(outside + QStringLiteral("/shared.txt")), 0644);
}

// A settings file that cannot be read is moved aside with a message in the log and on standard
// error, and the program starts from the defaults: it neither waits on a FIFO nor reads a device
// without end, and bytes that hold no settings are not dropped silently.
TEST(ApplicationStartup, ASettingsFileThatCannotBeReadIsMovedAsideAndTheProgramStarts)
{
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& ini) { return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& ini) { return QFile::link(QStringLiteral("/dev/zero"), ini); }},
        {"binary bytes only",
         [](const QString& ini) {
             QFile file(ini);
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray("\x00\x9f\xff=\x01\n\x80[\x02\n", 10).repeated(400)) > 0;
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testsupport::TempFolder home;
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/quillvoice"))));
        const QString ini = home.filePath(QStringLiteral(".config/quillvoice/quillvoice.ini"));
        ASSERT_TRUE(testCase.make(ini));

        QProcess app;
        startProgram(app, home);
        if (HasFatalFailure())
            return;
        const bool started = testsupport::waitUntil([&] { return logText(home).contains("Application started"); }, 30000);
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(30000));
        ASSERT_TRUE(started);
        EXPECT_EQ(app.exitCode(), 0);
        const QByteArray report = QStringLiteral("The settings file %1 cannot be read").arg(ini).toUtf8();
        EXPECT_TRUE(logText(home).contains(report));
        EXPECT_TRUE(app.readAllStandardError().contains(report));
        const QStringList aside =
            QDir(QFileInfo(ini).path()).entryList({QStringLiteral("quillvoice.ini.unreadable-*")}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);
        // Whatever the program wrote since is a settings file of its own.
        EXPECT_FALSE(QFileInfo(ini).isSymLink());
        QFile fresh(ini);
        EXPECT_TRUE(!fresh.exists() || (fresh.open(QIODevice::ReadOnly) && !fresh.readAll().contains('\x80')));
    }
}
