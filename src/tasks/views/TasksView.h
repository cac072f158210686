#pragma once

#include "tasks/TaskItem.h"
#include "tasks/board/TaskEditorModel.h"
#include "tasks/views/TaskDeleteSheet.h"
#include "tasks/views/TaskEditorPanel.h"

#include <QDialog>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;
class QStackedWidget;
class QVariantAnimation;
class TaskBoardFilters;
class TaskBoardHeader;
class TaskListSheets;
class TaskListView;
class TasksViewModel;

// The Tasks page: the task board (header, filters, the list with its empty states) with the task
// editor that slides in from the right over a dimmed board, and the sheet that confirms a task's
// deletion. It owns the board's view model. A task text that dictation hands over opens the editor
// on a new task (or on the dictated task itself when it is stored already) once; the page takes it
// when it is built and whenever the coordinator announces a new one (takePendingText()).
class TasksView : public QWidget {
    Q_OBJECT
public:
    // The editor panel's width; narrower only on a page narrower than this.
    static constexpr int editorWidth = 781;
    static constexpr int editorAnimationMs = 400;
    // The panel is removed this long after it starts to slide out.
    static constexpr qint64 editorRemovalMs = 500;

    // The coordinator's pending task text, and the way to clear it once taken.
    struct HandOver {
        std::function<std::optional<QString>()> pendingText;
        std::function<void()> clear;
    };

    TasksView(std::unique_ptr<TasksViewModel> board, TaskEditorModel::Services editorServices, HandOver handOver,
              std::function<QDialog*(QWidget* parent)> tagManagerSheet, QWidget* parent = nullptr);
    ~TasksView() override;

    TasksViewModel& board() const { return *m_board; }
    TaskBoardHeader* header() const { return m_header; }
    TaskBoardFilters* filters() const { return m_filters; }
    TaskListView* list() const { return m_list; }
    QStackedWidget* listArea() const { return m_listArea; }
    TaskEditorPanel* editor() const { return m_panel; }
    QWidget* editorBackdrop() const { return m_backdrop; }
    bool isShowingEditor() const { return m_showingEditor; }
    TaskDeleteSheet* deleteSheet() const { return m_deleteSheet; }
    QDialog* tagManagerSheet() const { return m_tagSheet; }
    // The list sheets: new list, picker, edit list, specifications.
    TaskListSheets* listSheets() const { return m_listSheets; }

    // The states of the list area.
    enum class ListState { noList, empty, tasks };
    ListState listState() const;

    void openEditor(const TaskItem& task);
    void closeEditor();
    // Ends the editor's slide at once (pictures, tests).
    void finishEditorAnimation();

public slots:
    // Opens the editor for the coordinator's pending text, when there is one, and clears it.
    void takePendingText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshList();
    void placeEditor();
    QCoro::Task<bool> saveEdited(TaskItem task, QString tagName);
    void deleteEditedTask();
    void showDeleteSheet(const TaskItem& task);
    void showTagManager();

    std::unique_ptr<TasksViewModel> m_board;
    TaskEditorModel::Services m_editorServices;
    HandOver m_handOver;
    std::function<QDialog*(QWidget*)> m_tagManagerSheet;

    TaskBoardHeader* m_header;
    TaskBoardFilters* m_filters;
    QStackedWidget* m_listArea;
    TaskListView* m_list;
    QWidget* m_backdrop;
    QVariantAnimation* m_backdropFade;
    QPointer<TaskEditorPanel> m_panel;
    QPointer<QPropertyAnimation> m_slide;
    std::optional<TaskItem> m_editorTask;
    bool m_showingEditor = false;
    qsizetype m_lastTaskCount = -1;
    QPointer<TaskDeleteSheet> m_deleteSheet;
    QPointer<QDialog> m_tagSheet;
    TaskListSheets* m_listSheets = nullptr;
};
