#pragma once

#include "tasks/TaskItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A named task list with its tasks (in ascending sort order as loaded by the store).
struct TaskList {
    QUuid id;
    QString name;
    QList<TaskItem> tasks;
    QDateTime createdAt;
    QDateTime updatedAt;
    // The prompt and the specification of a list the chat model generated; absent otherwise.
    std::optional<QString> originalPrompt;
    std::optional<QString> specification;

    friend bool operator==(const TaskList& a, const TaskList& b)
    {
        return a.id == b.id && a.name == b.name && a.tasks == b.tasks && a.createdAt == b.createdAt
            && a.updatedAt == b.updatedAt && a.originalPrompt == b.originalPrompt && a.specification == b.specification;
    }
    friend bool operator!=(const TaskList& a, const TaskList& b) { return !(a == b); }
};
