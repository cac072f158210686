#pragma once

#include <QFuture>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>

// Letting go of a long list of records frees thousands of strings; on the main thread that holds
// up a frame. A list of at least `longList` items is let go on a worker thread instead (when it
// is the last hold on its items; otherwise only a count goes down there), a shorter one at once.
namespace BackgroundRelease {

inline constexpr qsizetype longList = 256;

template <typename T>
void letGo(QList<T> list)
{
    if (list.size() < longList)
        return;
    const QFuture<void> released = QtConcurrent::run([](QList<T> held) { held = {}; }, std::move(list));
    Q_UNUSED(released);
}

} // namespace BackgroundRelease
