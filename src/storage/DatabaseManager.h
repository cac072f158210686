#pragma once

#include <QString>

#include <functional>
#include <mutex>

struct sqlite3;

// Owner of the application's one SQLite connection (~/.quillvoice/app.sqlite, write-ahead log,
// serialized mode, foreign keys enforced). Opening brings the schema of every table up to date
// (storage/DatabaseSchema); each table then belongs to one store, which alone holds its SQL.
//
// Foreign-key enforcement is a setting of the connection, so it is switched on here, once, when
// the connection opens: every store sees the same rules whichever of them starts first.
//
// Every store runs its statements on this connection from its own thread. A statement sequence
// (prepare, bind, step, finalize) and every transaction runs while holding lock(), so another
// thread's statements never land inside someone else's transaction or between its steps. The lock
// is recursive: a store operation may call another one while holding it.
class DatabaseManager {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    // Creates the data folder, opens (or creates) app.sqlite in it and brings its schema up to date.
    //
    // A database that cannot be opened or fails SQLite's quick check is never worked on: it is
    // moved aside with its -wal and -shm files as app.sqlite.damaged-<UTC date and time> and a
    // fresh one is created. A database that cannot be written stays where it is. Either way the
    // user is told (startupProblem(), the log and standard error).
    explicit DatabaseManager(const QString& dataFolder);
    ~DatabaseManager();

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static DatabaseManager& shared();

    // The open connection; null when the open failed (every statement then fails to prepare).
    sqlite3* db() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    QString dataFolder() const { return m_dataFolder; }
    QString databasePath() const { return m_databasePath; }
    // What went wrong with the database at start, in words for the user, with what to do (where
    // a damaged file went, or that the database cannot be opened or written); empty when nothing
    // did. The main window shows it for as long as the program runs.
    QString startupProblem() const { return m_startupProblem; }
    // A problem a store found at start (a table that refuses new rows): becomes startupProblem()
    // unless an earlier one is known; logged either way.
    void reportStartupProblem(const QString& message);

    // Holds the connection for a sequence of statements.
    Lock lock() const { return Lock(m_mutex); }

    // Runs one or more statements without result rows under the lock. On failure answers false,
    // logs SQLite's message with the statement's beginning and, when given, puts the message into
    // `error`.
    bool execute(const QString& sql, QString* error = nullptr);

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT under the lock; when `body` answers false or
    // throws, or the commit fails, the transaction is rolled back (and the exception passed on).
    // Every store creates and migrates its tables in one such transaction, so a start never leaves
    // a table set half made.
    bool transaction(const std::function<bool()>& body);

    // Whether `table` has a column named `column` (exact, case-sensitive); false when the table
    // does not exist or cannot be inspected.
    bool columnExists(const QString& table, const QString& column);
    // Adds the column with ALTER TABLE when PRAGMA table_info does not list it; a failure is left
    // for the next start to retry. Answers whether the table has the column afterwards.
    bool addColumnIfNeeded(const QString& table, const QString& column, const QString& definition);

    // The last error message of the connection.
    QString lastError() const;

private:
    sqlite3* openChecked();
    // Takes the group and others off the database and its log and shared-memory files.
    void tightenDatabaseFiles() const;
    bool moveDamagedAside(const QString& damage);
    static sqlite3* openFile(const QString& filePath, int mode, QString* error);
    // Why the open file is not a sound database; empty when it is, or when the check itself
    // failed for another reason (then put into `otherFailure`).
    static QString damageIn(sqlite3* handle, QString* otherFailure);
    // Why nothing can be written to the open database; empty when it can be.
    static QString writeRefusalOf(sqlite3* handle);
    // Whether the file's header names a format newer than this SQLite writes.
    static bool isOfNewerFormat(const QString& filePath);
    QString damagedName() const;
    bool moveAside(const QString& aside, QString* error);
    void report(const QString& message);
    // Brings the schema up to date (storage/DatabaseSchema); a database of a newer version is left
    // untouched and the user is told.
    void createTables();

    QString m_dataFolder;
    QString m_databasePath;
    QString m_startupProblem;
    sqlite3* m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
};
