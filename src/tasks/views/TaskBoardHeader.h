#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class BoardOutlinedButton;
class BoardSearchBox;
class BoardSymbolButton;
class QMenu;
class StatusTabs;
class TasksViewModel;
struct TaskItem;

// The header's list button: the active list's name ("Select List" without one) and a chevron; a
// click asks the board for the list picker.
class TaskListSelector : public QAbstractButton {
    Q_OBJECT
public:
    TaskListSelector(TasksViewModel& board, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    TasksViewModel& m_board;
};

// The board's header bar: the checklist symbol, the list button, and the Edit, List, Spec and
// Task buttons. Task opens the editor on a new, unsaved task.
class TaskBoardHeader : public QWidget {
    Q_OBJECT
public:
    TaskBoardHeader(TasksViewModel& board, std::function<void(const TaskItem&)> openEditor, QWidget* parent = nullptr);

    TaskListSelector* selector() const { return m_selector; }
    BoardOutlinedButton* editButton() const { return m_edit; }
    BoardOutlinedButton* newListButton() const { return m_newList; }
    BoardOutlinedButton* specButton() const { return m_spec; }
    BoardOutlinedButton* addTaskButton() const { return m_addTask; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    TasksViewModel& m_board;
    TaskListSelector* m_selector;
    BoardOutlinedButton* m_edit;
    BoardOutlinedButton* m_newList;
    BoardOutlinedButton* m_spec;
    BoardOutlinedButton* m_addTask;
};

// The tag filter's button: the selected tag's symbol and name ("Tags" without one) and a chevron.
class TagFilterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TagFilterButton(QWidget* parent = nullptr);
    void setTag(const QString& symbol, const QString& name, bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_selected = false;
};

// The filter row: status tabs, the tag filter with its menu, the bookmark filter, Copy all and the
// search box.
class TaskBoardFilters : public QWidget {
    Q_OBJECT
public:
    explicit TaskBoardFilters(TasksViewModel& board, QWidget* parent = nullptr);

    StatusTabs* tabs() const { return m_tabs; }
    TagFilterButton* tagButton() const { return m_tagButton; }
    BoardSymbolButton* bookmarkButton() const { return m_bookmark; }
    BoardSymbolButton* copyAllButton() const { return m_copyAll; }
    BoardSearchBox* search() const { return m_search; }
    // The tag menu, built afresh with its counts each time it opens.
    QMenu* tagMenu() const { return m_menu; }
    void rebuildTagMenu();

private:
    void refresh();

    TasksViewModel& m_board;
    StatusTabs* m_tabs;
    TagFilterButton* m_tagButton;
    QMenu* m_menu;
    BoardSymbolButton* m_bookmark;
    BoardSymbolButton* m_copyAll;
    BoardSearchBox* m_search;
};
