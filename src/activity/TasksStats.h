#pragma once

#include <QJsonObject>

#include <optional>

// The task counters: tasks that exist and those of them that are done.
struct TasksStats {
    qint64 created = 0;
    qint64 completed = 0;

    friend bool operator==(const TasksStats& a, const TasksStats& b)
    {
        return a.created == b.created && a.completed == b.completed;
    }
    friend bool operator!=(const TasksStats& a, const TasksStats& b) { return !(a == b); }

    // Keys "created" and "completed", both required.
    QJsonObject toJson() const;
    static std::optional<TasksStats> fromJson(const QJsonObject& object);
};
