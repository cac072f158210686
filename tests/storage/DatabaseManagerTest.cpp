/*
 * Runs DatabaseManager against real SQLite files in temporary home folders. The first tests cover
 * a first start, which makes app.sqlite with its tables and two seeded tool_settings rows; a
 * reopen that seeds nothing; a blocked data folder; transactions and their rollback; writers on
 * other threads; foreign keys; and added columns. The later tests build damaged or unwritable
 * databases, either by patching bytes or by refusing writes, and capture standard error at the
 * file descriptor. A damaged file must be moved aside under a dated name. An unwritable one must
 * stay untouched and be reported through startupProblem, with the same text printed. Helpers in
 * the anonymous namespaces supply raw file reading and writing, the standard error capture, and a
 * write refusal that is undone when it goes out of scope.
 */
#include "DatabaseTestSupport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "storage/DatabaseError.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/SqlStatement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

using testsupport::TempFolder;

namespace {

// The data folder sits inside the temporary home. The first test expects DatabaseManager to create
// it along with app.sqlite.
QString dataFolderIn(const TempFolder& folder)
{
    return folder.filePath(QStringLiteral(".quillvoice"));
}

} // namespace

// A first start must give a WAL journal, the files table with exactly these columns in order, and
// two tool rows. The rows are ai_edit with voice key edit and fast_mode with an empty one. Both
// are disabled, have distinct uppercase UUID ids, and have equal created and updated times in
// second-precision UTC.
TEST(DatabaseManager, FreshFolderGetsDatabaseTablesAndTwoToolSettingsRows)
{
    TempFolder home;
    DatabaseManager database(dataFolderIn(home));

    ASSERT_TRUE(database.isOpen());
    EXPECT_TRUE(QFile::exists(dataFolderIn(home) + QStringLiteral("/app.sqlite")));
    EXPECT_EQ(dbtest::text(database, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    const QStringList tables = dbtest::tableNames(database);
    EXPECT_TRUE(tables.contains(QStringLiteral("files")));
    EXPECT_TRUE(tables.contains(QStringLiteral("tool_settings")));
    EXPECT_EQ(dbtest::columnNames(database, QStringLiteral("files")),
              (QStringList{"id", "name", "path", "type", "isIncluded", "createdAt", "updatedAt"}));

    // The statement is stepped under the manager's lock, the same lock the writer threads below
    // take around their own statements on db().
    auto lock = database.lock();
    SqlStatement rows(database.db(), "SELECT id, tool_id, voice_key, is_enabled, include_sources, created_at, updated_at FROM tool_settings ORDER BY rowid;");
    const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    QStringList ids;
    // Pairs of tool_id and expected voice_key in rowid order, so ai_edit must have been inserted
    // before fast_mode.
    const char* expectedTools[][2] = {{"ai_edit", "edit"}, {"fast_mode", ""}};
    for (const auto& expected : expectedTools) {
        ASSERT_TRUE(rows.next());
        ids.append(rows.text(0));
        EXPECT_TRUE(upperUuid.match(rows.text(0)).hasMatch()) << rows.text(0).toStdString();
        EXPECT_EQ(rows.text(1), QLatin1String(expected[0]));
        EXPECT_EQ(rows.text(2), QLatin1String(expected[1]));
        EXPECT_EQ(rows.int64(3), 0);
        EXPECT_EQ(rows.int64(4), 0);
        EXPECT_TRUE(isoDate.match(rows.text(5)).hasMatch());
        EXPECT_EQ(rows.text(5), rows.text(6));
    }
    // Exactly two rows: no third tool is seeded.
    EXPECT_FALSE(rows.next());
    EXPECT_NE(ids[0], ids[1]);
}

TEST(DatabaseManager, SecondStartAddsNothingAndKeepsEditedRows)
{
    TempFolder home;
    {
        DatabaseManager database(dataFolderIn(home));
        // Edits the ai_edit row, then lets the block close the database, so the reopen below meets
        // a table that already has rows.
        ASSERT_TRUE(database.execute(QStringLiteral("UPDATE tool_settings SET is_enabled = 1, voice_key = 'rewrite' WHERE tool_id = 'ai_edit';")));
    }
    DatabaseManager reopened(dataFolderIn(home));
    EXPECT_EQ(dbtest::count(reopened, QStringLiteral("SELECT COUNT(*) FROM tool_settings;")), 2);
    // Concatenating voice_key with is_enabled gives "rewrite1" only if both edits survived the
    // second start.
    EXPECT_EQ(dbtest::text(reopened, QStringLiteral("SELECT voice_key || is_enabled FROM tool_settings WHERE tool_id = 'ai_edit';")), QStringLiteral("rewrite1"));
}

// The hand-made table holds one row and lacks fast_mode, yet the count stays at 1. Seeding is
// skipped as soon as the table has any row; missing tools are not filled in.
TEST(DatabaseManager, TableWithAnyRowIsNotSeeded)
{
    TempFolder home;
    QDir().mkpath(dataFolderIn(home));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dataFolderIn(home) + QStringLiteral("/app.sqlite")).toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE tool_settings (id TEXT PRIMARY KEY, tool_id TEXT UNIQUE, voice_key TEXT, is_enabled INTEGER DEFAULT 0,"
                               " include_sources INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT);"
                               "INSERT INTO tool_settings (id, tool_id, voice_key) VALUES ('X', 'ai_edit', 'edit');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    DatabaseManager database(dataFolderIn(home));
    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM tool_settings;")), 1);
}

TEST(DatabaseManager, DataFolderBlockedByFileLeavesNoConnectionAndStatementsFail)
{
    TempFolder home;
    // A plain file at the data folder's path keeps the folder from being created.
    QFile blocker(dataFolderIn(home));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // With no connection, every entry point answers failure rather than crashing. A statement
    // built on db() is invalid and steps no row.
    DatabaseManager database(dataFolderIn(home));
    EXPECT_FALSE(database.isOpen());
    EXPECT_FALSE(database.execute(QStringLiteral("SELECT 1;")));
    EXPECT_FALSE(database.transaction([] { return true; }));
    SqlStatement statement(database.db(), "SELECT 1;");
    EXPECT_FALSE(statement.isValid());
    EXPECT_FALSE(statement.next());
}

TEST(DatabaseManager, TransactionRollsBackOnFailureAndException)
{
    TempFolder home;
    DatabaseManager database(dataFolderIn(home));
    ASSERT_TRUE(database.execute(QStringLiteral("CREATE TABLE numbers (n INTEGER);")));

    // Returning false rolls back insert 1. A throw rolls back insert 2 and still reaches the
    // caller. Only insert 3 survives, so group_concat gives "3".
    EXPECT_FALSE(database.transaction([&] {
        database.execute(QStringLiteral("INSERT INTO numbers VALUES (1);"));
        return false;
    }));
    EXPECT_THROW(database.transaction([&]() -> bool {
        database.execute(QStringLiteral("INSERT INTO numbers VALUES (2);"));
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_TRUE(database.transaction([&] { return database.execute(QStringLiteral("INSERT INTO numbers VALUES (3);")); }));
    EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT group_concat(n) FROM numbers;")), QStringLiteral("3"));
}

// While one thread holds a transaction open, other threads' writes must neither land inside it
// (and be rolled back with it) nor be lost.
TEST(DatabaseManager, ConcurrentWritersDuringTransactionLoseNothing)
{
    TempFolder home;
    DatabaseManager database(dataFolderIn(home));
    ASSERT_TRUE(database.execute(QStringLiteral("CREATE TABLE events (writer INTEGER, n INTEGER);")));

    // 3 writers of 200 rows each, so 600 rows with writer above 0 must remain at the end.
    constexpr int kWriters = 3;
    constexpr int kRowsPerWriter = 200;
    std::atomic<bool> inTransaction{false};
    std::atomic<int> started{0};

    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        // Each insert runs under database.lock(). If a transaction did not keep other lock holders
        // out until it ends, an insert could run between its begin and its rollback and vanish
        // with it. The count below would then fall short of 600.
        writers.emplace_back([&, writer] {
            // The main thread waits until every writer has started, so the rollback rounds overlap
            // the writers' inserts.
            ++started;
            for (int n = 0; n < kRowsPerWriter; ++n) {
                auto lock = database.lock();
                SqlStatement insert(database.db(), "INSERT INTO events (writer, n) VALUES (?, ?);");
                insert.bindInt64(1, writer + 1);
                insert.bindInt64(2, n);
                EXPECT_TRUE(insert.exec());
            }
        });
    }
    while (started.load() < kWriters)
        std::this_thread::yield();

    // A transaction that writes and then rolls back: nothing of the other writers may vanish with it.
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds of ten inserts under writer 0, each rolled back by returning false.
        database.transaction([&] {
            inTransaction = true;
            for (int n = 0; n < 10; ++n)
                database.execute(QStringLiteral("INSERT INTO events (writer, n) VALUES (0, %1);").arg(n));
            inTransaction = false;
            return false;
        });
    }
    for (std::thread& thread : writers)
        thread.join();

    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM events WHERE writer > 0;")), kWriters * kRowsPerWriter);
    // No row of writer 0 may remain, so every round's inserts were rolled back.
    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM events WHERE writer = 0;")), 0);
}

TEST(DatabaseManager, ForeignKeysAreEnforcedFromTheMomentTheConnectionOpens)
{
    TempFolder home;
    DatabaseManager database(dataFolderIn(home));
    // Before any store has run, so every store sees the same rules whichever starts first.
    EXPECT_EQ(dbtest::count(database, QStringLiteral("PRAGMA foreign_keys;")), 1);
    ASSERT_TRUE(database.execute(QStringLiteral(
        "CREATE TABLE parents (id TEXT PRIMARY KEY);"
        "CREATE TABLE children (id TEXT PRIMARY KEY, parent_id TEXT NOT NULL,"
        " FOREIGN KEY (parent_id) REFERENCES parents(id) ON DELETE CASCADE);"
        "INSERT INTO parents VALUES ('p');"
        "INSERT INTO children VALUES ('c', 'p');")));
    // An orphan child is refused, and deleting the parent cascades to its child, leaving 0
    // children.
    EXPECT_FALSE(database.execute(QStringLiteral("INSERT INTO children VALUES ('orphan', 'none');")));
    ASSERT_TRUE(database.execute(QStringLiteral("DELETE FROM parents;")));
    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM children;")), 0);
}

TEST(DatabaseManager, ColumnsAreAddedOnce)
{
    TempFolder home;
    DatabaseManager database(dataFolderIn(home));
    ASSERT_TRUE(database.execute(QStringLiteral("CREATE TABLE things (id INTEGER PRIMARY KEY);")));
    EXPECT_FALSE(database.columnExists(QStringLiteral("things"), QStringLiteral("label")));
    // The second call must find the column and add nothing, so the table lists label only once.
    database.addColumnIfNeeded(QStringLiteral("things"), QStringLiteral("label"), QStringLiteral("TEXT DEFAULT 'x'"));
    database.addColumnIfNeeded(QStringLiteral("things"), QStringLiteral("label"), QStringLiteral("TEXT DEFAULT 'x'"));
    EXPECT_EQ(dbtest::columnNames(database, QStringLiteral("things")), (QStringList{"id", "label"}));
    // Column names are matched case-sensitively here, so "Label" is not found. A table that does
    // not exist answers false.
    EXPECT_FALSE(database.columnExists(QStringLiteral("things"), QStringLiteral("Label")));
    EXPECT_FALSE(database.columnExists(QStringLiteral("missing"), QStringLiteral("label")));
}

namespace {

// Everything written to standard error (the file descriptor) while it lives.
class StandardErrorCapture {
public:
    // Redirects descriptor 2 itself, so it captures anything written there, not just Qt's
    // messages. stderr is flushed first so earlier buffered output goes to the real stream. The
    // original descriptor is duplicated so it can be put back.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    // Restores the stream first, so nothing more is captured and stderr's buffer is flushed into
    // the temporary file. It then reads the file from its start. A second call reads the same file
    // again, since restore then does nothing.
    QString text()
    {
        restore();
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            bytes.append(buffer, qsizetype(count));
        return QString::fromLocal8Bit(bytes);
    }

private:
    // m_saved at -1 marks the stream as already restored. The destructor after a text() call is
    // then a no-op rather than a second dup2.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERTs here leave only this helper on failure; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A database in the classic journal mode, so that everything lies in the one file, with a table
// of several pages; `patch` then changes its bytes.
void writeDatabase(const QString& path, const std::function<void(QByteArray&)>& patch)
{
    // A 4096-byte page size and 100 rows of 500 hex characters (250 zero bytes in hex) spread the
    // table over several pages. The size check confirms the file is over four pages, so a patch at
    // offset 2 * 4096 falls inside it.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA page_size = 4096; CREATE TABLE notes (text TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                           " INSERT INTO notes SELECT hex(zeroblob(250)) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before its bytes are read, so the file on disk holds the whole database.
    sqlite3_close(raw);
    QByteArray bytes = contentsOf(path);
    ASSERT_GT(bytes.size(), 4 * 4096);
    patch(bytes);
    writeBytes(path, bytes);
}

// The damaged databases moved aside, without their companion files.
QStringList damagedCopies(const QString& dataFolder)
{
    // Sorted by name, with the -wal and -shm companions dropped, so each moved database counts
    // once.
    QStringList copies = QDir(dataFolder).entryList({QStringLiteral("app.sqlite.damaged-*")}, QDir::Files, QDir::Name);
    copies.removeIf([](const QString& name) { return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")); });
    return copies;
}

} // namespace

TEST(DatabaseManager, ADamagedDatabaseIsMovedAsideWithItsLogsAndAFreshOneTakesItsPlace)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
    };
    const Case cases[] = {
        {"not a database", [](const QString& path) { writeBytes(path, QByteArray("my shopping list\n").repeated(500)); }},
        // The page type of a leaf of the table is no page type at all.
        {"fails the quick check", [](const QString& path) { writeDatabase(path, [](QByteArray& bytes) { bytes[2 * 4096] = 0x7f; }); }},
    };
    // The expected name is app.sqlite.damaged- followed by a date and a six-digit time.
    const QRegularExpression asideName(QStringLiteral("^app\\.sqlite\\.damaged-\\d{4}-\\d\\d-\\d\\d-\\d{6}$"));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempFolder home;
        const QString folder = dataFolderIn(home);
        const QString path = folder + QStringLiteral("/app.sqlite");
        QDir().mkpath(folder);
        testCase.write(path);
        // Companion files with made-up contents, which must travel with the database under the
        // same new name.
        writeBytes(path + QStringLiteral("-wal"), "its log");
        writeBytes(path + QStringLiteral("-shm"), "its index");
        // Owner read and write plus group and other read. The later check that the moved files
        // carry no group or other bits then shows the move takes those bits away rather than
        // keeping them.
        for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const QByteArray original = contentsOf(path);

        // Captures only what the constructor prints.
        StandardErrorCapture standardError;
        DatabaseManager database(folder);
        const QString printed = standardError.text();

        // The damaged file and its companions, untouched, under one new name.
        const QStringList copies = damagedCopies(folder);
        ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(asideName.match(copies.first()).hasMatch()) << copies.first().toStdString();
        const QString aside = QDir(folder).filePath(copies.first());
        EXPECT_EQ(contentsOf(aside), original) << "nothing was done to the damaged file";
        EXPECT_EQ(contentsOf(aside + QStringLiteral("-wal")), QByteArray("its log"));
        // The shared-memory file is only an index SQLite rebuilds from the log; it goes along.
        EXPECT_TRUE(QFile::exists(aside + QStringLiteral("-shm")));
        // They hold the user's history: the user's alone, as the database was.
        for (const QString& file : {aside, aside + QStringLiteral("-wal"), aside + QStringLiteral("-shm")})
            EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions()) << file.toStdString();

        // The user learns where it went.
        EXPECT_TRUE(database.startupProblem().contains(aside)) << database.startupProblem().toStdString();
        EXPECT_TRUE(printed.contains(aside)) << printed.toStdString();

        // A fresh, working database in its place.
        ASSERT_TRUE(database.isOpen());
        // The fresh database is seeded with both tool rows and takes an insert into files.
        EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM tool_settings;")), 2);
        EXPECT_TRUE(database.execute(QStringLiteral("INSERT INTO files (id) VALUES ('x');")));
        // The damaged file's table (one column, `text`) is not carried over.
        EXPECT_FALSE(dbtest::columnNames(database, QStringLiteral("notes")).contains(QStringLiteral("text")));
    }
}

TEST(DatabaseManager, ADatabaseThatCannotBeWrittenIsReportedAndLeftInPlace)
{
    TempFolder home;
    const QString folder = dataFolderIn(home);
    const QString path = folder + QStringLiteral("/app.sqlite");
    QDir().mkpath(folder);
    // A file format version above the one this SQLite writes: it may read the file but never
    // write it, whoever runs the test.
    writeDatabase(path, [](QByteArray& bytes) { bytes[18] = 3; });
    const QByteArray original = contentsOf(path);

    StandardErrorCapture standardError;
    DatabaseManager database(folder);
    const QString printed = standardError.text();

    // The message names the file and says it cannot be written. The printed output holds that same
    // text.
    EXPECT_TRUE(database.startupProblem().contains(path)) << database.startupProblem().toStdString();
    EXPECT_TRUE(database.startupProblem().contains(QStringLiteral("cannot be written"))) << database.startupProblem().toStdString();
    EXPECT_TRUE(printed.contains(database.startupProblem())) << printed.toStdString();
    EXPECT_TRUE(damagedCopies(folder).isEmpty());
    EXPECT_EQ(contentsOf(path), original);
    // Its contents can still be read.
    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM notes;")), 100);

    // A sound database starts without a word.
    TempFolder fresh;
    DatabaseManager sound(dataFolderIn(fresh));
    EXPECT_TRUE(sound.startupProblem().isEmpty()) << sound.startupProblem().toStdString();
}

namespace {

// Makes a file or folder refuse writes while it lives: by its mode, or, as root (whom modes do
// not stop), by the immutable attribute where the file system has it. `reason()` says why it
// could not.
class WriteRefusal {
public:
    // Without root, the path is made read-only for its owner; a folder also keeps its execute bit
    // so it can still be entered. As root, chattr +i is run and given 10 seconds. It counts as
    // refusing only on a normal exit with code 0; otherwise the reason holds chattr's error output
    // and QProcess's error string.
    explicit WriteRefusal(QString path)
        : m_path(std::move(path))
    {
        if (::geteuid() != 0) {
            m_byMode = true;
            m_refusing = QFile::setPermissions(m_path, QFileInfo(m_path).isDir() ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
            if (!m_refusing)
                m_reason = QStringLiteral("its mode could not be changed");
            return;
        }
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path});
        m_refusing = chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
        if (!m_refusing) {
            m_reason = QStringLiteral("running as root, whom file modes do not stop, and chattr +i failed here (%1)")
                           .arg(QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed() + chattr.errorString());
        }
    }
    // Undoes only a refusal that took hold. By mode it sets owner read and write (plus execute for
    // a folder), so the temporary folder can be removed afterwards.
    ~WriteRefusal()
    {
        if (!m_refusing)
            return;
        if (m_byMode) {
            QFile::setPermissions(m_path, QFileInfo(m_path).isDir() ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    : QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        }
    }
    // Not copyable, so no two objects undo the same refusal.
    WriteRefusal(const WriteRefusal&) = delete;
    WriteRefusal& operator=(const WriteRefusal&) = delete;

    bool refusing() const { return m_refusing; }
    QString reason() const { return m_reason; }

private:
    QString m_path;
    bool m_byMode = false;
    bool m_refusing = false;
    QString m_reason;
};

// A database as the program leaves it (write-ahead log, every history table), closed.
void writeProgramDatabase(const QString& folder)
{
    // Both objects are built and then destroyed, which leaves a closed database as the program
    // would.
    DatabaseManager database(folder);
    LocalTranscriptionDatabase history(database);
}

} // namespace

// For each way of making the database unwritable, the test checks four things: startupProblem
// names the path, the expected words, and "What to do: "; standard error prints the same text; a
// save throws DatabaseError with SQLite's message; and that message is logged while the database
// is open.
TEST(DatabaseManager, ADatabaseThatCannotBeWrittenSaysWhatToDoAndEveryFailedSaveIsLogged)
{
    struct Case {
        const char* name;
        // Prepares the data folder and answers what must refuse writes (nothing: empty).
        std::function<QString(const QString& folder)> prepare;
        // Text that must appear inside startupProblem for this case.
        const char* problem;
        // Whether the file must stay byte for byte as it was (a store may add its indexes to
        // a file that can be written).
        bool untouched = true;
    };
    const Case cases[] = {
        {"read-only file",
         [](const QString& folder) {
             writeProgramDatabase(folder);
             return folder + QStringLiteral("/app.sqlite");
         },
         "cannot be written"},
        {"read-only folder",
         [](const QString& folder) {
             writeProgramDatabase(folder);
             return folder;
         },
         "cannot be written (unable to open database file)"},
        // Without a write-ahead log the write lock is granted; the journal beside the file is not.
        {"read-only folder, database with a rollback journal",
         [](const QString& folder) {
             writeProgramDatabase(folder);
             sqlite3* raw = nullptr;
             sqlite3_open(QFile::encodeName(folder + QStringLiteral("/app.sqlite")).constData(), &raw);
             sqlite3_exec(raw, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
             sqlite3_close(raw);
             return folder;
         },
         "cannot be written (unable to open database file)"},
        {"read-only folder, no database yet",
         [](const QString& folder) {
             QDir().mkpath(folder);
             return folder;
         },
         "could not be opened (unable to open database file)"},
        {"newer SQLite format",
         [](const QString& folder) {
             QDir().mkpath(folder);
             writeDatabase(folder + QStringLiteral("/app.sqlite"), [](QByteArray& bytes) { bytes[18] = 3; });
             // Nothing to lock: the patched format version alone keeps the file from being
             // written.
             return QString();
         },
         "a newer version of SQLite or Quillvoice wrote it"},
        // A newer program's history table, with a column that must be filled and that this
        // program does not know.
        {"newer history table",
         [](const QString& folder) {
             writeProgramDatabase(folder);
             DatabaseManager database(folder);
             QString create = dbtest::text(database, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'local_transcriptions';"));
             // The new NOT NULL column goes just before the statement's last closing parenthesis,
             // so the table is rebuilt with it.
             create.insert(create.lastIndexOf(QLatin1Char(')')), QStringLiteral(", speaker TEXT NOT NULL"));
             database.execute(QStringLiteral("DROP TABLE local_transcriptions;"));
             database.execute(create);
             return QString();
         },
         "NOT NULL constraint failed: local_transcriptions.speaker", false},
    };
    QStringList skipped;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempFolder home;
        const QString folder = dataFolderIn(home);
        const QString path = folder + QStringLiteral("/app.sqlite");
        const QString locked = testCase.prepare(folder);
        const QByteArray original = contentsOf(path);
        // Declared after home, so the refusal is destroyed first and the temporary folder is
        // writable again when it is removed.
        std::optional<WriteRefusal> refusal;
        if (!locked.isEmpty()) {
            refusal.emplace(locked);
            // When writes cannot be refused here, the row is recorded and skipped rather than
            // failed.
            if (!refusal->refusing()) {
                skipped.append(QStringLiteral("%1: %2").arg(QLatin1String(testCase.name), refusal->reason()));
                continue;
            }
        }

        testsupport::LogCapture log;
        {
            StandardErrorCapture standardError;
            DatabaseManager database(folder);
            LocalTranscriptionDatabase history(database);
            history.checkSaving();

            // The user is told what happened and what to do.
            const QString problem = database.startupProblem();
            EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
            EXPECT_TRUE(problem.contains(QLatin1String(testCase.problem))) << problem.toStdString();
            EXPECT_TRUE(problem.contains(QStringLiteral("What to do: "))) << problem.toStdString();
            // The same problem text must also reach standard error.
            EXPECT_TRUE(standardError.text().contains(problem));

            // A save fails with SQLite's words, and the log has them.
            LocalTranscription entry;
            entry.id = QUuid::createUuid();
            entry.text = QStringLiteral("hello");
            entry.createdAt = entry.updatedAt = QDateTime::currentDateTimeUtc();
            QString message;
            // The save must throw. A save that returns is itself a failure, and the thrown error
            // must carry a non-empty SQLite message.
            try {
                history.saveTranscription(entry);
                ADD_FAILURE() << "the save went through";
            } catch (const DatabaseError& error) {
                message = error.sqliteMessage();
            }
            EXPECT_FALSE(message.isEmpty());
            // The log is checked only while the database is open. There the message must follow
            // one of the two logged prefixes.
            if (database.isOpen()) {
                const QString lines = log.lines().join(QLatin1Char('\n'));
                EXPECT_TRUE(lines.contains(QStringLiteral("Statement failed: ") + message)
                            || lines.contains(QStringLiteral("Statement could not be prepared: ") + message))
                    << message.toStdString() << "\n" << lines.toStdString();
            }
        }
        // Nothing was done to the file.
        if (testCase.untouched) {
            EXPECT_EQ(contentsOf(path), original);
        }
        // No case may move a file aside as damaged.
        EXPECT_TRUE(damagedCopies(folder).isEmpty());
    }
    // Skipped rows are printed and recorded as a test property, so they show up in the output and
    // the report instead of passing silently.
    if (!skipped.isEmpty()) {
        std::printf("[  SKIPPED ROWS ] %s\n", qPrintable(skipped.join(QStringLiteral("; "))));
        RecordProperty("skipped_rows", skipped.join(QStringLiteral("; ")).toStdString());
    }
}
