#include "storage/DatabaseManager.h"

#include "platform/PrivateFiles.h"
#include "storage/DatabaseSchema.h"
#include "storage/SqlStatement.h"
#include "storage/StorageLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

DatabaseManager::DatabaseManager(const QString& dataFolder)
    : m_dataFolder(dataFolder)
    , m_databasePath(QDir(dataFolder).filePath(QStringLiteral("app.sqlite")))
{
    Lock guard = lock();
    // The data folder and the database hold the user's texts: for the user alone, also when an
    // older version left them open to others.
    if (!PrivateFiles::makeFolder(m_dataFolder)) {
        const QString reason = QFileInfo(m_dataFolder).exists() ? QStringLiteral("a file of that name is in the way")
                                                                : QStringLiteral("the folder could not be created");
        std::fprintf(stderr, "***** ERROR: Failed to create .quillvoice directory: %s *****\n", qPrintable(reason));
    }
    std::fprintf(stderr, "***** DATABASE PATH: %s *****\n", qPrintable(m_databasePath));

    m_db = openChecked();
    tightenDatabaseFiles();
    if (!m_db)
        return;
    execute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    createTables();
}

void DatabaseManager::tightenDatabaseFiles() const
{
    // SQLite makes its log and shared-memory files with the database file's mode.
    for (const char* suffix : {"", "-wal", "-shm"})
        PrivateFiles::tighten(m_databasePath + QLatin1String(suffix));
}

sqlite3* DatabaseManager::openChecked()
{
    const QFileInfo file(m_databasePath);
    if (file.exists() || file.isSymLink()) {
        // Checked through a read-only connection first: a damaged file, and the log beside it,
        // must reach the user exactly as they were, and a connection that may write would replay
        // the log into the file and remove it when closing.
        QString damage;
        QString unusable;
        if (sqlite3* probe = openFile(m_databasePath, SQLITE_OPEN_READONLY, &damage)) {
            damage = damageIn(probe, &unusable);
            sqlite3_close_v2(probe);
        }
        if (!unusable.isEmpty())
            report(QStringLiteral("The database %1 could not be checked (%2). It was left where it is.").arg(m_databasePath, unusable));
        if (!damage.isEmpty() && !moveDamagedAside(damage))
            return nullptr;
    }

    QString reason;
    sqlite3* handle = openFile(m_databasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &reason);
    if (!handle) {
        report(QStringLiteral("The database %1 could not be opened (%2). Nothing will be saved while Quillvoice runs. What to do: make "
                              "sure the folder %3 is yours and may be written (for example with chmod u+rwx), then quit and reopen "
                              "Quillvoice.")
                   .arg(m_databasePath, reason, m_dataFolder));
        return nullptr;
    }
    if (const QString refusal = writeRefusalOf(handle); !refusal.isEmpty()) {
        // Moving it would not help (the folder or the file system refuses writes too, as a rule),
        // and the data in it is readable: it stays, and the user is told.
        if (isOfNewerFormat(m_databasePath)) {
            report(QStringLiteral("The database %1 cannot be written (%2): a newer version of SQLite or Quillvoice wrote it. It was left "
                                  "where it is; nothing new will be saved. What to do: use the newer Quillvoice, or quit Quillvoice and "
                                  "move the file away to start with an empty database.")
                       .arg(m_databasePath, refusal));
        } else {
            report(QStringLiteral("The database %1 cannot be written (%2). It was left where it is; nothing new will be saved until it "
                                  "can be written again. What to do: make sure the folder %3 and the files in it are yours and may be "
                                  "written (for example with chmod u+rwx on the folder and u+rw on the files), then quit and reopen "
                                  "Quillvoice.")
                       .arg(m_databasePath, refusal, m_dataFolder));
        }
    }
    return handle;
}

bool DatabaseManager::moveDamagedAside(const QString& damage)
{
    // A damaged file is never worked on: it moves aside, with its log and shared-memory files,
    // under one name that keeps them together, and a fresh database takes its place.
    const QString aside = damagedName();
    QString moveError;
    if (!moveAside(aside, &moveError)) {
        report(QStringLiteral("The database %1 is damaged (%2) and could not be moved aside (%3). Nothing will be saved until it "
                              "is removed or repaired. What to do: quit Quillvoice, move the file away, then reopen Quillvoice.")
                   .arg(m_databasePath, damage, moveError));
        return false;
    }
    report(QStringLiteral("The database %1 was damaged (%2). It was moved to %3 and a new, empty database was created.")
               .arg(m_databasePath, damage, aside));
    return true;
}

sqlite3* DatabaseManager::openFile(const QString& filePath, int mode, QString* error)
{
    const QByteArray path = QFile::encodeName(filePath);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &handle, mode | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 5000);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, int(mode & SQLITE_OPEN_READONLY), nullptr);
        return handle;
    }
    // The handle of a failed open is only good for its message; keep none, so every later
    // statement fails to prepare instead of touching a half-open connection.
    *error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
    sqlite3_close(handle);
    return nullptr;
}

QString DatabaseManager::damageIn(sqlite3* handle, QString* otherFailure)
{
    // SQLite reads the file only now: a file that is not a database fails here, and a damaged
    // one answers something else than the one row "ok". Any other failure (busy, out of memory,
    // a read error) says nothing about the file's contents.
    const auto failure = [&]() -> QString {
        const int code = sqlite3_errcode(handle);
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return message;
        *otherFailure = message;
        return QString();
    };
    SqlStatement check(handle, "PRAGMA quick_check;");
    if (!check.isValid())
        return failure();
    QStringList problems;
    int rc = SQLITE_ROW;
    while ((rc = check.step()) == SQLITE_ROW)
        problems.append(check.text(0));
    if (rc != SQLITE_DONE)
        return failure();
    if (problems == QStringList{QStringLiteral("ok")})
        return QString();
    return problems.isEmpty() ? QStringLiteral("the integrity check gave no answer") : problems.first();
}

QString DatabaseManager::writeRefusalOf(sqlite3* handle)
{
    // Taking the write lock is what every save does first; it fails at once on a file that
    // refuses writes, on a database of a newer format, and in a folder where the write-ahead log
    // cannot be made. Changing a page is what a save does next: without the log, that needs a
    // journal beside the file, which a folder that refuses writes does not allow. Nothing of the
    // test stays: it is rolled back.
    if (sqlite3_db_readonly(handle, "main") == 1)
        return QStringLiteral("the file is read-only");
    char* message = nullptr;
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE; CREATE TABLE main.quillvoice_write_check (x); ROLLBACK;", nullptr, nullptr, &message)
        == SQLITE_OK)
        return QString();
    const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(handle));
    sqlite3_free(message);
    sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
    return reason;
}

bool DatabaseManager::isOfNewerFormat(const QString& filePath)
{
    // The file format's write and read versions (bytes 18 and 19 of the header): 1 for a rollback
    // journal, 2 for a write-ahead log; anything above is a format this SQLite may not write.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && (quint8(header[18]) > 2 || quint8(header[19]) > 2);
}

void DatabaseManager::reportStartupProblem(const QString& message)
{
    Lock guard = lock();
    if (m_startupProblem.isEmpty())
        report(message);
    else
        qCWarning(lcStorage).noquote() << message;
}

QString DatabaseManager::damagedName() const
{
    const QString base = m_databasePath + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = base;
    for (int attempt = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++attempt)
        name = base + QLatin1Char('-') + QString::number(attempt);
    return name;
}

bool DatabaseManager::moveAside(const QString& aside, QString* error)
{
    // The main file first: once it has gone, its log cannot be replayed into a fresh database.
    const QByteArray from = QFile::encodeName(m_databasePath);
    const QByteArray to = QFile::encodeName(aside);
    if (std::rename(from.constData(), to.constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QByteArray companion = from + suffix;
        if (QFileInfo::exists(QFile::decodeName(companion)) && std::rename(companion.constData(), (to + suffix).constData()) != 0) {
            // Left behind, it would be taken for the fresh database's own log.
            if (std::remove(companion.constData()) != 0) {
                *error = QStringLiteral("%1: %2").arg(QFile::decodeName(companion), QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
    }
    // It still holds the user's history: as private as the database it was.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        PrivateFiles::tighten(aside + QLatin1String(suffix));
    return true;
}

void DatabaseManager::report(const QString& message)
{
    m_startupProblem = message;
    qCWarning(lcStorage).noquote() << message;
    std::fprintf(stderr, "***** ERROR: %s *****\n", qPrintable(message));
}

DatabaseManager::~DatabaseManager()
{
    Lock guard = lock();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool DatabaseManager::execute(const QString& sql, QString* error)
{
    Lock guard = lock();
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database is not open");
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        qCWarning(lcStorage).noquote() << "Statement failed:" << reason << "in" << SqlStatement::summary(sql.toUtf8().constData());
        if (error)
            *error = reason;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool DatabaseManager::transaction(const std::function<bool()>& body)
{
    Lock guard = lock();
    if (!m_db)
        return false;
    if (!execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;")))
        return false;
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        execute(QStringLiteral("ROLLBACK;"));
        throw;
    }
    if (ok && execute(QStringLiteral("COMMIT;")))
        return true;
    execute(QStringLiteral("ROLLBACK;"));
    return false;
}

bool DatabaseManager::columnExists(const QString& table, const QString& column)
{
    Lock guard = lock();
    SqlStatement info(m_db, QStringLiteral("PRAGMA table_info(%1);").arg(table));
    if (!info.isValid())
        return false;
    while (info.next()) {
        if (!info.isNull(1) && info.text(1) == column)
            return true;
    }
    return false;
}

bool DatabaseManager::addColumnIfNeeded(const QString& table, const QString& column, const QString& definition)
{
    Lock guard = lock();
    if (!m_db)
        return false;
    if (columnExists(table, column))
        return true;
    return execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
}

QString DatabaseManager::lastError() const
{
    Lock guard = lock();
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is not open");
}

void DatabaseManager::createTables()
{
    const DatabaseSchema::Outcome outcome = DatabaseSchema::bringUpToDate(*this);
    if (outcome.kind == DatabaseSchema::Outcome::Kind::newer) {
        // Its tables may have changed in ways this version does not know: nothing is written to
        // it, so the newer version finds its data as it left it.
        execute(QStringLiteral("PRAGMA query_only = ON;"));
        report(QStringLiteral("The database %1 was written by a newer version of Quillvoice (schema version %2; this version knows up "
                              "to %3). It was left as it is; nothing new will be saved. What to do: use the newer Quillvoice, or quit "
                              "Quillvoice and move the file away to start with an empty database.")
                   .arg(m_databasePath)
                   .arg(outcome.foundVersion)
                   .arg(DatabaseSchema::latestVersion()));
    }
}
