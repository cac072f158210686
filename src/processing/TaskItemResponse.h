#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One task of a generated task list, as handed to the tasks feature. Dates are ISO 8601 texts
// ("2026-03-05T14:07:00Z"); `status` is "To Do", "In Progress" or "Done".
struct TaskItemResponse {
    QString id;
    QString title;
    QString description;
    QString status;
    bool isBookmarked = false;
    int sortOrder = 0;
    QString createdAt;
    QString updatedAt;

    QJsonObject toJson() const;
    // Every key is required.
    static std::optional<TaskItemResponse> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const TaskItemResponse& other) const = default;
};
