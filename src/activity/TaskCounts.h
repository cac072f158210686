#pragma once

#include <QtGlobal>

// How many tasks exist over all lists, and how many of them are done.
struct TaskCounts {
    qint64 all = 0;
    qint64 done = 0;

    friend bool operator==(const TaskCounts& a, const TaskCounts& b) { return a.all == b.all && a.done == b.done; }
};
