/*
 * Computes how one history list turns into the next by matching entries on their id. Rows missing
 * from the new list are removed, rows new to it are inserted, and rows in both whose contents
 * differ are changed. A duplicate id, or kept entries that change their relative order, turns the
 * result into a reset.
 */
#include "history/HistoryListChange.h"

#include <QHash>

#include <vector>

namespace {

// Adds a row to the runs, joining it to the last run when it follows on.
void extend(QList<HistoryListChange::Run>& runs, int row)
{
    // Example: rows 3, 4 and 7 become the runs {3,4} and {7,7}.
    if (!runs.isEmpty() && runs.last().last == row - 1)
        runs.last().last = row;
    else
        runs.append({row, row});
}

} // namespace

HistoryListChange HistoryListChange::between(const QList<LocalTranscription>& before, const QList<LocalTranscription>& after)
{
    HistoryListChange change;
    change.before = before.constData();
    change.sizeBefore = static_cast<int>(before.size());
    // The same shared data and the same size mean the very same list, so the empty change is
    // returned without hashing.
    if (before.constData() == after.constData() && before.size() == after.size())
        return change;

    QHash<QUuid, int> positionAfter;
    positionAfter.reserve(after.size());
    for (int row = 0; row < after.size(); ++row)
        positionAfter.insert(after.at(row).id, row);
    // Two entries with one id cannot be followed row by row.
    if (positionAfter.size() != after.size()) {
        change.reset = true;
        return change;
    }

    std::vector<bool> kept(static_cast<size_t>(after.size()), false);
    QList<Run> removedTopDown;
    int previous = -1;
    // previous holds the last after-position kept so far. Kept rows must map to strictly rising
    // positions; otherwise entries swapped places.
    for (int row = 0; row < before.size(); ++row) {
        const int to = positionAfter.value(before.at(row).id, -1);
        if (to < 0) {
            extend(removedTopDown, row);
            continue;
        }
        if (to <= previous || kept[static_cast<size_t>(to)]) {
            change.reset = true;
            change.removed.clear();
            return change;
        }
        previous = to;
        kept[static_cast<size_t>(to)] = true;
        if (!(before.at(row) == after.at(to)))
            extend(change.changed, to);
    }
    for (int row = 0; row < after.size(); ++row) {
        if (!kept[static_cast<size_t>(row)])
            extend(change.inserted, row);
    }
    change.removed.reserve(removedTopDown.size());
    // The runs were collected top-down. Reversing them gives bottom-first order, so removing one
    // run never shifts the positions of the runs still to go.
    for (auto run = removedTopDown.crbegin(); run != removedTopDown.crend(); ++run)
        change.removed.append(*run);
    return change;
}
