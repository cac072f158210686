#pragma once

#include "tasks/TaskItem.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class NotificationCenter;
class TasksViewModel;

// The tasks the board shows, one row each, for the board's list view. A drag moves rows through
// moveRows(), which hands the move to the board's view model.
class TaskListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TaskListModel(TasksViewModel& board, QObject* parent = nullptr);

    // Shows the board's displayed tasks afresh.
    void refresh();
    const TaskItem& task(int row) const { return m_tasks.at(row); }
    const QList<TaskItem>& tasks() const { return m_tasks; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    TasksViewModel& m_board;
    QList<TaskItem> m_tasks;
};

// Where the parts of one task row lie within the row's rectangle.
struct TaskRowLayout {
    static constexpr int height = 56;

    QRect handle;
    QRect status;
    QRect tagIcon;
    QRect text;
    QRect badge;
    QRect copy;
    QRect bookmark;
    QRect remove;

    // The badge is left out (empty) when the row has no number.
    static TaskRowLayout of(const QRect& row, const QString& badgeText, const QFont& badgeFont);
    // "talvo insert task " and the one-based number.
    static QString badgeText(std::optional<int> fullListIndex);
};

// Draws one task row: drag handle, status circle with the task's number (a ring with a check mark
// when done), the icon of its tag, title and description on one line each, the voice badge and the
// copy, bookmark and delete buttons.
class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TaskRowDelegate(TasksViewModel& board, TaskListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TasksViewModel& m_board;
    TaskListModel& m_model;
};

// The board's task list: rows over a clear background, the row controls, a pointing hand over
// the rows, and reordering by dragging a row (the drop place is drawn as a line).
class TaskListView : public QListView {
    Q_OBJECT
public:
    TaskListView(TasksViewModel& board, NotificationCenter& notifications, QWidget* parent = nullptr);

    TaskListModel& rows() const { return *m_model; }
    // The parts a click can reach, for a row.
    enum class Part { none, handle, status, text, copy, bookmark, remove };
    Part partAt(const QPoint& viewportPoint, int* row = nullptr) const;
    // The centre of a part of a row, in viewport coordinates.
    QPoint centreOf(int row, Part part) const;
    // Runs what a click on the part does.
    void activate(int row, Part part);

    // The row the dragged row goes before while a drag runs (the count for the end), or -1.
    int dropRow() const { return m_dropRow; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int dropRowAt(const QPoint& point) const;
    TaskRowLayout layoutOf(int row) const;

    TasksViewModel& m_board;
    NotificationCenter& m_notifications;
    TaskListModel* m_model;
    int m_pressRow = -1;
    Part m_pressPart = Part::none;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropRow = -1;
};
