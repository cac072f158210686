#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The state of a task. Its raw text is both what the database stores and what the screens show.
enum class TaskStatus { todo, inProgress, done };

namespace TaskStatuses {

// "To Do", "In Progress", "Done".
QString rawValue(TaskStatus status);
// Only an exact, case-sensitive match of a raw text is a status.
std::optional<TaskStatus> fromRawValue(const QString& text);
// todo, inProgress, done.
const QList<TaskStatus>& allCases();

} // namespace TaskStatuses

// Hashes the raw text.
inline size_t qHash(TaskStatus status, size_t seed = 0)
{
    return qHash(TaskStatuses::rawValue(status), seed);
}
