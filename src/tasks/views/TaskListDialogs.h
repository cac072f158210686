#pragma once

#include "tasks/TaskList.h"

#include <QAbstractButton>
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AILoadingSpinner;
class AISpecificationsModel;
class AppTextEditor;
class AppTextField;
class BoardSearchBox;
class BoardSymbolButton;
class KitLabel;
class NewTaskListModel;
class NotificationCenter;
class Pasteboard;
class QStackedWidget;
class QVBoxLayout;
class StyledButton;
class StylableTextEditor;
class TasksViewModel;
class TintedEffectView;
class UserDefaults;

// The look shared by the task list sheets: a window-modal dialog of fixed size on the menu
// material under a light or dark tint, with a header of symbol, title and close button. The close
// button and Escape reject().
class TaskSheet : public QDialog {
    Q_OBJECT
public:
    TaskSheet(const QString& objectName, const QString& symbol, const QString& title, QSize size, QWidget* parent);

    BoardSymbolButton* closeButton() const { return m_close; }

protected:
    QVBoxLayout* column() const { return m_column; }
    // "Name" over a 44-point field with the placeholder "Task list name".
    AppTextField* addNameField(const QString& text);
    void resizeEvent(QResizeEvent* event) override;

private:
    TintedEffectView* m_backdrop;
    QVBoxLayout* m_column;
    BoardSymbolButton* m_close;
};

// Creates a list by name, or has the chat model generate it from a prompt. Closes itself
// (accept()) once a list was created; cannot be closed while a generation runs.
class NewTaskListView : public TaskSheet {
    Q_OBJECT
public:
    NewTaskListView(TasksViewModel& board, UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent);
    ~NewTaskListView() override;

    NewTaskListModel& model() const { return *m_model; }
    AppTextField* nameField() const { return m_name; }
    AppTextEditor* promptEditor() const { return m_prompt; }
    QWidget* promptShield() const { return m_shield; }
    KitLabel* errorLine() const { return m_error; }
    QWidget* generatingBadge() const { return m_badge; }
    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* createButton() const { return m_create; }

    void reject() override;

private:
    void refresh();

    std::unique_ptr<NewTaskListModel> m_model;
    AppTextField* m_name;
    AppTextEditor* m_prompt;
    QWidget* m_shield;
    KitLabel* m_error;
    QWidget* m_badge;
    StyledButton* m_cancel;
    StyledButton* m_create;
    AILoadingSpinner* m_spinner;
};

// Confirms the deletion of a task list: Return deletes (accept()), Escape cancels.
class TaskListDeleteSheet : public TaskSheet {
    Q_OBJECT
public:
    explicit TaskListDeleteSheet(QWidget* parent);
    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* deleteButton() const { return m_delete; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    StyledButton* m_cancel;
    StyledButton* m_delete;
};

// Renames a task list, or deletes it after a confirmation when it is not the only one. The
// dialog changes nothing itself: it closes and hands the name or the deletion on.
class EditTaskListView : public TaskSheet {
    Q_OBJECT
public:
    EditTaskListView(const TaskList& taskList, int totalTaskLists, QWidget* parent);

    AppTextField* nameField() const { return m_name; }
    KitLabel* onlyListNotice() const { return m_notice; }
    StyledButton* cancelButton() const { return m_cancel; }
    // Only with two lists or more.
    StyledButton* deleteButton() const { return m_delete; }
    StyledButton* saveButton() const { return m_save; }
    TaskListDeleteSheet* deleteSheet() const { return m_deleteSheet; }

    static QString onlyListNoticeText()
    {
        return QStringLiteral("You can't delete this task list because it's the only one. Create another list first if you want "
                              "to delete this one.");
    }

signals:
    void saveRequested(const QString& name);
    void deleteRequested();

private:
    void confirmDelete();

    AppTextField* m_name;
    KitLabel* m_notice = nullptr;
    StyledButton* m_cancel;
    StyledButton* m_delete = nullptr;
    StyledButton* m_save;
    QPointer<TaskListDeleteSheet> m_deleteSheet;
};

// One list of the picker: folder, name, and a check mark on the active list.
class TaskListPickerRow : public QAbstractButton {
    Q_OBJECT
public:
    TaskListPickerRow(const TaskList& list, bool active, QWidget* parent);
    const TaskList& list() const { return m_list; }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TaskList m_list;
    bool m_active;
};

// Chooses the active task list from a searchable list, or hands over to the new-list dialog
// (createRequested). A click on a list makes it active and closes the picker.
class TaskListSelectorDialog : public TaskSheet {
    Q_OBJECT
public:
    TaskListSelectorDialog(TasksViewModel& board, QWidget* parent);

    BoardSearchBox* searchBox() const { return m_search; }
    const QList<TaskListPickerRow*>& rows() const { return m_rows; }
    StyledButton* createButton() const { return m_create; }

signals:
    void createRequested();

private:
    void rebuildRows();

    TasksViewModel& m_board;
    QString m_searchText;
    BoardSearchBox* m_search;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QList<TaskListPickerRow*> m_rows;
    StyledButton* m_create;
};

// Reads, copies, edits and saves the project plan and the original prompt of a generated list.
// saved() carries the edited list; the dialog writes nothing itself.
class AISpecificationsDialog : public TaskSheet {
    Q_OBJECT
public:
    AISpecificationsDialog(const std::optional<TaskList>& taskList, Pasteboard& pasteboard, QWidget* parent);
    ~AISpecificationsDialog() override;

    AISpecificationsModel& model() const { return *m_model; }
    QAbstractButton* tab(int index) const { return index == 0 ? m_planTab : m_promptTab; }
    StylableTextEditor* editor(int index) const { return index == 0 ? m_planEditor : m_promptEditor; }
    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* copyButton() const { return m_copy; }
    StyledButton* saveButton() const { return m_save; }

signals:
    void saved(const TaskList& list);

private:
    void refresh();

    std::unique_ptr<AISpecificationsModel> m_model;
    QAbstractButton* m_planTab;
    QAbstractButton* m_promptTab;
    QStackedWidget* m_editors;
    StylableTextEditor* m_planEditor;
    StylableTextEditor* m_promptEditor;
    StyledButton* m_cancel;
    StyledButton* m_copy;
    StyledButton* m_save;
};

// Opens the board's list sheets while the view model's flags ask for them, and carries their
// results to the view model; closing a sheet clears its flag.
class TaskListSheets : public QObject {
    Q_OBJECT
public:
    struct Services {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Pasteboard& pasteboard;
    };

    TaskListSheets(TasksViewModel& board, Services services, QWidget* page);

    NewTaskListView* newListSheet() const { return m_newList; }
    TaskListSelectorDialog* pickerSheet() const { return m_picker; }
    EditTaskListView* editSheet() const { return m_edit; }
    AISpecificationsDialog* specificationsSheet() const { return m_specifications; }

private:
    void sync();
    void openNewList();
    void openPicker();
    void openEdit();
    void openSpecifications();

    TasksViewModel& m_board;
    Services m_services;
    QWidget* m_page;
    QPointer<NewTaskListView> m_newList;
    QPointer<TaskListSelectorDialog> m_picker;
    QPointer<EditTaskListView> m_edit;
    QPointer<AISpecificationsDialog> m_specifications;
};
