/*
 * Gives every backup fuzz input one shared set of stores, built once on first use over the scratch
 * folder's database and defaults file, then reused.
 */
#include "BackupFuzz.h"

#include "FuzzSupport.h"

#include <QDir>

BackupStores::BackupStores()
    : database(QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("data")))
    , defaults(QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("defaults.ini")))
    , notes(database, worker, defaults, notifications)
    , activity(database, worker, defaults, notifications, notes)
    , tasks(database, worker, defaults, notifications, activity)
{
}

BackupStores& BackupStores::instance()
{
    static BackupStores stores;
    return stores;
}
