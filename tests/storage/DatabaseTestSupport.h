/*
 * Gives tests direct SQL reads of a DatabaseManager's connection. Each helper takes the manager's
 * lock first and then prepares one SqlStatement on db(). Because the lock is declared first, it is
 * released only after the statement is destroyed.
 */
#pragma once

#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

// Small helpers for looking into a test database with plain SQL.
namespace dbtest {

inline QStringList tableNames(DatabaseManager& database)
{
    auto lock = database.lock();
    SqlStatement statement(database.db(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    QStringList names;
    while (statement.next())
        names.append(statement.text(0));
    return names;
}

inline QStringList columnNames(DatabaseManager& database, const QString& table)
{
    auto lock = database.lock();
    // The table name is pasted into the text as it stands, so only a bare table name belongs here;
    // column 1 of each table_info row is the column name.
    SqlStatement statement(database.db(), QStringLiteral("PRAGMA table_info(%1);").arg(table));
    QStringList names;
    while (statement.next())
        names.append(statement.text(1));
    return names;
}

inline qint64 count(DatabaseManager& database, const QString& sql)
{
    auto lock = database.lock();
    SqlStatement statement(database.db(), sql);
    // Returns -1 when the query yields no row, which sets "no answer" apart from a count of zero.
    return statement.next() ? statement.int64(0) : -1;
}

inline QString text(DatabaseManager& database, const QString& sql)
{
    auto lock = database.lock();
    SqlStatement statement(database.db(), sql);
    // A null QString stands for "no row", while an empty text in the first column comes back as an
    // empty string.
    return statement.next() ? statement.text(0) : QString();
}

} // namespace dbtest
