#pragma once

#include <QList>

#include <algorithm>

// Moves the elements at `offsets` as one block, in their relative order, so that they stand before
// the element that was at `destination` before the move (at the end when `destination` equals the
// size). Offsets outside the list are ignored and `destination` is clamped to the list.
template <typename T>
QList<T> movedElements(const QList<T>& items, QList<int> offsets, int destination)
{
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const int size = static_cast<int>(items.size());
    destination = std::clamp(destination, 0, size);

    QList<T> block;
    QList<T> rest;
    int insertAt = destination;
    for (int i = 0; i < size; ++i) {
        if (std::binary_search(offsets.cbegin(), offsets.cend(), i)) {
            block.append(items.at(i));
            if (i < destination)
                --insertAt;
        } else {
            rest.append(items.at(i));
        }
    }
    for (qsizetype i = 0; i < block.size(); ++i)
        rest.insert(insertAt + i, block.at(i));
    return rest;
}
