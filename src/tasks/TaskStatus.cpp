/*
 * Maps task statuses to their stored texts, "To Do", "In Progress" and "Done", and back by
 * scanning the fixed list of cases.
 */
#include "tasks/TaskStatus.h"

namespace TaskStatuses {

QString rawValue(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return QStringLiteral("To Do");
    case TaskStatus::inProgress:
        return QStringLiteral("In Progress");
    case TaskStatus::done:
        return QStringLiteral("Done");
    }
    // Gives empty text for a value outside the three cases; fromRawValue never matches it.
    return {};
}

std::optional<TaskStatus> fromRawValue(const QString& text)
{
    for (TaskStatus status : allCases()) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

const QList<TaskStatus>& allCases()
{
    static const QList<TaskStatus> cases = {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done};
    return cases;
}

} // namespace TaskStatuses
