/*
 * Wraps one SQLite prepared statement: the constructor prepares it, the binders fill parameters,
 * step, next or exec run it, the column readers copy values out and reset readies a rerun. A
 * statement that failed to prepare stays null, and step then answers SQLITE_MISUSE without
 * running.
 */
#include "storage/SqlStatement.h"

#include "storage/StorageLog.h"

#include <sqlite3.h>

SqlStatement::SqlStatement(sqlite3* db, const char* sql)
{
    // A null database skips both preparing and logging; the statement simply stays invalid.
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        qCWarning(lcStorage).noquote() << "Statement could not be prepared:" << QString::fromUtf8(sqlite3_errmsg(db)) << "in"
                                       << summary(sql);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqlStatement::SqlStatement(sqlite3* db, const QString& sql)
    : SqlStatement(db, sql.toUtf8().constData())
{
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

void SqlStatement::bindText(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the local utf8 buffer may
    // die right after this call.
    sqlite3_bind_text(m_statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

void SqlStatement::bindOptionalText(int index, const std::optional<QString>& value)
{
    if (value)
        bindText(index, *value);
    else
        bindNull(index);
}

void SqlStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqlStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_statement, index, value);
}

void SqlStatement::bindBlob(int index, const QByteArray& value)
{
    sqlite3_bind_blob(m_statement, index, value.constData(), value.size(), SQLITE_TRANSIENT);
}

void SqlStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

int SqlStatement::step()
{
    if (!m_statement)
        return SQLITE_MISUSE;
    const int rc = sqlite3_step(m_statement);
    // SQLITE_ROW and SQLITE_DONE are the normal outcomes; anything else, such as SQLITE_BUSY, is
    // logged and still handed back to the caller.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        qCWarning(lcStorage).noquote() << "Statement failed:" << QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)))
                                       << "in" << summary(sqlite3_sql(m_statement));
    }
    return rc;
}

bool SqlStatement::next()
{
    return step() == SQLITE_ROW;
}

bool SqlStatement::exec()
{
    return step() == SQLITE_DONE;
}

void SqlStatement::reset()
{
    // Bindings are cleared too, so every parameter must be bound again before the next step; an
    // unbound parameter reads as NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString SqlStatement::text(int column) const
{
    // The text is fetched before its byte count, the order SQLite needs for the size to match the
    // UTF-8 text; a NULL column gives an empty QString.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

std::optional<QString> SqlStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 SqlStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArray SqlStatement::blob(int column) const
{
    // A NULL column or a zero-length blob gives a null pointer and so an empty QByteArray.
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqlStatement::summary(const char* sql)
{
    constexpr qsizetype shown = 80;
    // simplified() folds line breaks and runs of spaces into single spaces; a 120-character
    // statement shows as its first 80 characters plus an ellipsis.
    const QString text = QString::fromUtf8(sql ? sql : "").simplified();
    return text.size() > shown ? text.left(shown) + QStringLiteral("…") : text;
}
