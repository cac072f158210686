#pragma once

#include "tasks/TaskStatus.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One task of a task list.
struct TaskItem {
    QUuid id;
    QString title;
    // May be empty, never absent.
    QString description;
    TaskStatus status = TaskStatus::todo;
    bool isBookmarked = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    QUuid listId;
    // Position within the list, smaller first; a new task with 0 goes to the top.
    qint64 sortOrder = 0;
    // A passing mark of the board; never stored, false on every task read from the database.
    bool isHighlighted = false;

    friend bool operator==(const TaskItem& a, const TaskItem& b)
    {
        return a.id == b.id && a.title == b.title && a.description == b.description && a.status == b.status
            && a.isBookmarked == b.isBookmarked && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt
            && a.listId == b.listId && a.sortOrder == b.sortOrder && a.isHighlighted == b.isHighlighted;
    }
    friend bool operator!=(const TaskItem& a, const TaskItem& b) { return !(a == b); }
};

// A row hands its task to the board in a notification's object.
Q_DECLARE_METATYPE(TaskItem)
