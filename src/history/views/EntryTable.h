#pragma once

#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <utility>

// Values by history entry, for the many thousands of entries a long history lists: kept in many
// small tables rather than one, so growing it moves one small table's values at a time (a single
// table over 100,000 entries takes tens of milliseconds to grow, within one frame), and cleared by
// letting the values go on a worker thread. Main thread only.
template <typename Value>
class EntryTable {
public:
    EntryTable() = default;
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;
    ~EntryTable() { clear(); }

    // The value kept for the entry; null when there is none.
    const Value* find(const QUuid& id) const
    {
        const QHash<QUuid, Value>& table = part(id);
        const auto found = table.constFind(id);
        return found == table.cend() ? nullptr : &*found;
    }
    void insert(const QUuid& id, Value value) { part(id).insert(id, std::move(value)); }
    void remove(const QUuid& id) { part(id).remove(id); }

    void clear()
    {
        qsizetype count = 0;
        for (const QHash<QUuid, Value>& table : m_parts)
            count += table.size();
        if (count < longTable) {
            for (QHash<QUuid, Value>& table : m_parts)
                table.clear();
            return;
        }
        auto held = std::exchange(m_parts, {});
        const QFuture<void> released = QtConcurrent::run([](std::array<QHash<QUuid, Value>, partCount> tables) { tables = {}; }, std::move(held));
        Q_UNUSED(released);
    }

private:
    static constexpr size_t partCount = 64;
    // From this many values on, clearing lets them go on a worker.
    static constexpr qsizetype longTable = 256;

    QHash<QUuid, Value>& part(const QUuid& id) { return m_parts[qHash(id) % partCount]; }
    const QHash<QUuid, Value>& part(const QUuid& id) const { return m_parts[qHash(id) % partCount]; }

    std::array<QHash<QUuid, Value>, partCount> m_parts;
};
