#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One entry of the tasks backup: the list's name, the task's title and its description.
struct SimpleTaskExport {
    QString listName;
    QString title;
    QString description;

    friend bool operator==(const SimpleTaskExport& a, const SimpleTaskExport& b)
    {
        return a.listName == b.listName && a.title == b.title && a.description == b.description;
    }

    QJsonObject toJson() const;
    // All three keys are required and must be strings; other keys are ignored.
    static std::optional<SimpleTaskExport> fromJson(const QJsonObject& object, QString* error = nullptr);
};

// The import reads the same three fields.
using SimpleTaskImport = SimpleTaskExport;
