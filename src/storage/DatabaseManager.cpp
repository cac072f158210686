#include "storage/DatabaseManager.h"

#include "platform/AppPaths.h"
#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/SqlStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

const char* const kCreateFilesTable =
    "CREATE TABLE IF NOT EXISTS files (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    name TEXT,\n"
    "    path TEXT,\n"
    "    type TEXT,\n"
    "    isIncluded INTEGER,\n"
    "    createdAt TEXT,\n"
    "    updatedAt TEXT\n"
    ");";

const char* const kCreateToolSettingsTable =
    "CREATE TABLE IF NOT EXISTS tool_settings (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    tool_id TEXT UNIQUE,\n"
    "    voice_key TEXT,\n"
    "    is_enabled INTEGER DEFAULT 0,\n"
    "    include_sources INTEGER DEFAULT 0,\n"
    "    created_at TEXT,\n"
    "    updated_at TEXT\n"
    ");";

const char* const kInsertToolSetting =
    "INSERT INTO tool_settings (id, tool_id, voice_key, is_enabled, include_sources, created_at, updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?);";

} // namespace

DatabaseManager::DatabaseManager(const QString& dataFolder)
    : m_dataFolder(dataFolder)
    , m_databasePath(QDir(dataFolder).filePath(QStringLiteral("app.sqlite")))
{
    Lock guard = lock();
    if (!QDir().mkpath(m_dataFolder)) {
        const QString reason = QFileInfo(m_dataFolder).exists() ? QStringLiteral("a file of that name is in the way")
                                                                : QStringLiteral("the folder could not be created");
        std::fprintf(stderr, "***** ERROR: Failed to create .quillvoice directory: %s *****\n", qPrintable(reason));
    }
    std::fprintf(stderr, "***** DATABASE PATH: %s *****\n", qPrintable(m_databasePath));

    const QByteArray path = QFile::encodeName(m_databasePath);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The handle of a failed open is only good for its message; keep none, so every later
        // statement fails to prepare instead of touching a half-open connection.
        std::fprintf(stderr, "***** ERROR: Unable to open database: %s *****\n", handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
        return;
    }
    m_db = handle;
    sqlite3_busy_timeout(m_db, 5000);
    execute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    createTables();
}

DatabaseManager::~DatabaseManager()
{
    Lock guard = lock();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

DatabaseManager& DatabaseManager::shared()
{
    // Lives for the whole process; the connection is never closed explicitly.
    static DatabaseManager* instance = new DatabaseManager(AppPaths::dataFolder());
    return *instance;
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
        if (error)
            *error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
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
    transaction([this] {
        if (!execute(QString::fromUtf8(kCreateFilesTable)) || !execute(QString::fromUtf8(kCreateToolSettingsTable)))
            return false;
        insertDefaultToolSettings();
        return true;
    });
}

void DatabaseManager::insertDefaultToolSettings()
{
    struct Seed {
        const char* toolId;
        const char* voiceKey;
    };
    static const Seed seeds[] = {{"ai_edit", "edit"}, {"fast_mode", ""}};

    Lock guard = lock();
    {
        SqlStatement count(m_db, "SELECT COUNT(*) FROM tool_settings;");
        if (!count.isValid() || !count.next() || count.int64(0) != 0)
            return;
    }
    for (const Seed& seed : seeds) {
        const QString now = IsoDate::format(QDateTime::currentDateTimeUtc());
        SqlStatement insert(m_db, kInsertToolSetting);
        if (!insert.isValid())
            continue;
        insert.bindText(1, UuidText::makeUpper());
        insert.bindText(2, QString::fromUtf8(seed.toolId));
        insert.bindText(3, QString::fromUtf8(seed.voiceKey));
        insert.bindInt64(4, 0);
        insert.bindInt64(5, 0);
        insert.bindText(6, now);
        insert.bindText(7, now);
        insert.exec();
    }
}
