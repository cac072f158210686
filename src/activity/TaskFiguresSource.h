#pragma once

#include "activity/TaskCounts.h"

// What the statistics read of the task store. The task store registers itself with the activity
// store (ActivityManager::setTaskFiguresSource), which keeps the statistics free of a dependency
// on the tasks library.
class TaskFiguresSource {
public:
    virtual ~TaskFiguresSource() = default;

    // The live counts of the task tables.
    virtual TaskCounts taskCounts() = 0;
    // Reloads the store's lists from the database and answers how many there are.
    virtual qint64 reloadTaskListsCount() = 0;
    // How many lists the database holds, leaving the store's loaded lists alone (any thread).
    virtual qint64 taskListsCount() = 0;
};
