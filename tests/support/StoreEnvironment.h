#pragma once

// What a store test needs: a real database file, user defaults and a notification centre in a
// temporary folder, a clock the test moves, and a record of the notifications posted. Header
// only; the tests that include it link the storage and platform libraries.

#include "TestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/SqlStatement.h"

#include <QStringList>

#include <memory>

namespace testsupport {

class StoreEnvironment {
public:
    StoreEnvironment()
        : database(std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("data"))))
        , defaults(folder.filePath(QStringLiteral("defaults.ini")))
    {
        notifications.addObserver(QString(), nullptr, [this](const Notification& n) { posted.append(n.name); });
    }

    // Closes the connection and opens the same file again, as a new start of the application.
    void reopenDatabase()
    {
        database.reset();
        database = std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("data")));
    }

    // The first column of the first row of a query, as an integer (-1 without a row).
    qint64 scalar(const char* sql)
    {
        auto lock = database->lock();
        SqlStatement statement(database->db(), sql);
        return statement.next() ? statement.int64(0) : -1;
    }

    bool execute(const QString& sql) { return database->execute(sql); }

    // The notifications posted so far, after the queued ones have arrived.
    QStringList postedNames()
    {
        processEvents();
        return posted;
    }

    TempFolder folder;
    std::unique_ptr<DatabaseManager> database;
    // Declared after the database, so it ends (running what is queued) before the database does.
    DatabaseWorker worker;
    UserDefaults defaults;
    NotificationCenter notifications;
    ManualClock time;
    QStringList posted;
};

} // namespace testsupport
