#pragma once

// The stores a backup is restored into: a real database in the scratch folder, opened once per
// process, with the user defaults and notification centre the stores take.

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "tasks/TasksManager.h"

struct BackupStores {
    BackupStores();

    DatabaseManager database;
    DatabaseWorker worker;
    UserDefaults defaults;
    NotificationCenter notifications;
    NotesManager notes;
    ActivityManager activity;
    TasksManager tasks;

    // The stores of this process, made on first use.
    static BackupStores& instance();
};
