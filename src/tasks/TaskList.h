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
    // The prompt of a list the chat model generated and the project plan it wrote; absent otherwise.
    std::optional<QString> originalPrompt;
    std::optional<QString> projectPlan;

    friend bool operator==(const TaskList& a, const TaskList& b)
    {
        return a.id == b.id && a.name == b.name && a.tasks == b.tasks && a.createdAt == b.createdAt
            && a.updatedAt == b.updatedAt && a.originalPrompt == b.originalPrompt && a.projectPlan == b.projectPlan;
    }
    friend bool operator!=(const TaskList& a, const TaskList& b) { return !(a == b); }
};
