#pragma once

#include "storage/LocalTranscription.h"

#include <QList>

// How one listed history becomes the next: the rows that leave, the rows that arrive and the rows
// whose entry reads differently, so a list follows a refresh without being rebuilt. When entries
// that stay swap places the change is a fresh start instead.
//
// Applied in order: the removed runs (positions in the list before, bottom first), then the
// inserted runs (positions in the list after, top first), then the changed runs (positions in
// the list after).
struct HistoryListChange {
    // Rows first to last, both included.
    struct Run {
        int first = 0;
        int last = 0;
        int count() const { return last - first + 1; }
        bool operator==(const Run&) const = default;
    };

    // The list the change starts from, to be told apart from other lists (never read through).
    const void* before = nullptr;
    int sizeBefore = 0;
    bool reset = false;
    QList<Run> removed;
    QList<Run> inserted;
    QList<Run> changed;

    // Whether the change starts from this very list (not only an equal one).
    bool startsFrom(const QList<LocalTranscription>& list) const { return list.constData() == before && list.size() == sizeBefore; }
    bool isEmpty() const { return !reset && removed.isEmpty() && inserted.isEmpty() && changed.isEmpty(); }

    // Entries are matched by id.
    static HistoryListChange between(const QList<LocalTranscription>& before, const QList<LocalTranscription>& after);
};
