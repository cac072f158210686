#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AILoadingSpinner;
class AIButtonLoadingOverlay;
class AppTextField;
class BoardSymbolButton;
class KitLabel;
class NotificationCenter;
class QMenu;
class StyledButton;
class StylableTextEditor;
class TaskDeleteSheet;
class TaskEditorModel;
class TasksViewModel;

// The editor's Save button: the accent fill while it can be pressed, grey otherwise, with a
// spinner over it while a save or an AI request runs.
class EditorSaveButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EditorSaveButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AILoadingSpinner* m_spinner;
};

// The task editor panel that slides in over the board: a header card (title, tag menu, copy,
// bookmark, delete), the title and description fields, and a bottom bar with Cancel, the AI
// command and Save. It shows and edits its TaskEditorModel; Escape cancels.
class TaskEditorPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // "DELETE TASK" confirmed.
        std::function<void()> onDelete;
        // "Manage Tags" in the tag menu.
        std::function<void()> onShowTagManager;
    };

    TaskEditorPanel(std::unique_ptr<TaskEditorModel> model, TasksViewModel& board, NotificationCenter& notifications, Actions actions,
                    QWidget* parent = nullptr);
    ~TaskEditorPanel() override;

    TaskEditorModel& model() const { return *m_model; }
    AppTextField* titleField() const { return m_title; }
    StylableTextEditor* descriptionEditor() const { return m_description; }
    AppTextField* aiField() const { return m_aiField; }
    QWidget* aiSection() const { return m_aiSection; }
    EditorSaveButton* saveButton() const { return m_save; }
    StyledButton* cancelButton() const { return m_cancel; }
    BoardSymbolButton* copyButton() const { return m_copy; }
    BoardSymbolButton* bookmarkButton() const { return m_bookmark; }
    BoardSymbolButton* deleteButton() const { return m_delete; }
    QAbstractButton* tagButton() const { return m_tagButton; }
    QMenu* tagMenu() const { return m_tagMenu; }
    KitLabel* aiErrorLabel() const { return m_aiError; }
    KitLabel* saveErrorLabel() const { return m_saveError; }
    TaskDeleteSheet* deleteSheet() const { return m_deleteSheet; }
    void rebuildTagMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void confirmDelete();

    std::unique_ptr<TaskEditorModel> m_model;
    TasksViewModel& m_board;
    Actions m_actions;
    QWidget* m_surface;
    KitLabel* m_heading;
    QAbstractButton* m_tagButton;
    QMenu* m_tagMenu;
    BoardSymbolButton* m_copy;
    BoardSymbolButton* m_bookmark;
    BoardSymbolButton* m_delete;
    AppTextField* m_title;
    AIButtonLoadingOverlay* m_titleLoading;
    StylableTextEditor* m_description;
    KitLabel* m_descriptionPlaceholder;
    KitLabel* m_saveError;
    StyledButton* m_cancel;
    QWidget* m_aiSection;
    AppTextField* m_aiField;
    KitLabel* m_aiError;
    QWidget* m_aiShield;
    EditorSaveButton* m_save;
    QPointer<TaskDeleteSheet> m_deleteSheet;
};
