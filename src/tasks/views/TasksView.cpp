/*
 * Builds the Tasks page and runs its task editor and sheets. The constructor lays out the header,
 * the filters and a three-page stacked list area, then wires the board view model's signals so
 * that refreshList() picks the page and refills the rows whenever tasks, filters, lists or tags
 * change. openEditor() creates a TaskEditorModel whose callbacks lead back into the board and a
 * panel that slides in from the right while the backdrop fades in. closeEditor() reverses both and
 * deletes the panel later through the scheduler. m_panel, m_slide, m_editorTask and
 * m_showingEditor are the editor state that these methods share. The delete sheet opens on a
 * notification, and the tag manager opens when the board raises its flag.
 */
#include "tasks/views/TasksView.h"

#include "names/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskBoardHeader.h"
#include "tasks/views/TaskDeleteSheet.h"
#include "tasks/views/TaskEditorPanel.h"
#include "tasks/views/TaskListDialogs.h"
#include "tasks/views/TaskRows.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/KitPainter.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The dimmed board behind the editor; a click on it closes the editor without saving.
class EditorBackdrop : public QWidget {
public:
    // onClick runs only on a left-button release that ends inside the backdrop.
    EditorBackdrop(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("taskEditor.backdrop"));
    }

    // level is the opacity, from 0 to 1, that m_backdropFade drives; update() repaints with it.
    void setLevel(qreal level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The translucent surface matching the current appearance is scaled by the fade level, so
        // at 0 nothing shows.
        painter.setOpacity(m_level);
        const Appearance appearance = KitPainter::appearance(this);
        painter.fillRect(rect(), appearance == Appearance::dark ? AppTheme::translucentSurfaceDark() : AppTheme::translucentSurfaceLight());
    }
    // Accepting the press makes this widget receive the release and keeps the click from reaching
    // the board below.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the backdrop before release does not close the editor.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
    qreal m_level = 0;
};

// Builds the page at stack index 1: stretches above and below centre the symbol, title and hint.
QWidget* emptyState(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addStretch();
    // The accent colour at 70% opacity, resolved afresh for each appearance.
    auto* symbol = new BoardSymbol(QStringLiteral("bolt.horizontal"), DynamicColor(QString(), [](Appearance appearance) {
                                       return AppTheme::withOpacity(NamedColor::accent().resolve(appearance), 0.7);
                                   }), 60, page);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new KitLabel(QStringLiteral("No tasks added yet"), AppTheme::font(16, QFont::Medium), NamedColor::textPrimary(), page);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = new KitLabel(QStringLiteral("Click '+ Task' to create a new task"), AppTheme::font(12), NamedColor::textSecondary(), page);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setMaximumWidth(300);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

// Takes the board view model; setParent() puts it in the object tree, but the unique_ptr member
// still deletes it.
TasksView::TasksView(std::unique_ptr<TasksViewModel> board, TaskEditorModel::Services editorServices, HandOver handOver,
                     std::function<QDialog*(QWidget*)> tagManagerSheet, QWidget* parent)
    : QWidget(parent)
    , m_board(std::move(board))
    , m_editorServices(editorServices)
    , m_handOver(std::move(handOver))
    , m_tagManagerSheet(std::move(tagManagerSheet))
{
    setObjectName(QStringLiteral("tasksView"));
    TasksViewModel& model = *m_board;
    m_board->setParent(this);

    m_header = new TaskBoardHeader(model, [this](const TaskItem& task) { openEditor(task); }, this);
    m_filters = new TaskBoardFilters(model, this);
    // Page order matters: 0 no list, 1 empty, 2 tasks; listState() and refreshList() rely on these
    // indexes.
    m_listArea = new QStackedWidget(this);
    m_listArea->setObjectName(QStringLiteral("taskBoard.listArea"));
    auto* noList = new KitLabel(QStringLiteral("No task list selected"), AppTheme::font(15, QFont::Medium), NamedColor::textSecondary(), m_listArea);
    noList->setAlignment(Qt::AlignCenter);
    m_listArea->addWidget(noList);
    m_listArea->addWidget(emptyState(m_listArea));
    m_list = new TaskListView(model, editorServices.notifications, m_listArea);
    m_listArea->addWidget(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    layout->addWidget(m_header);
    auto* filterRow = new QVBoxLayout;
    filterRow->setContentsMargins(16, 4, 16, 6);
    filterRow->addWidget(m_filters);
    layout->addLayout(filterRow);
    auto* listRow = new QVBoxLayout;
    listRow->setContentsMargins(2, 0, 16, 0);
    listRow->addWidget(m_listArea);
    layout->addLayout(listRow, 1);

    // The backdrop stays out of the layout; openEditor() and placeEditor() set its geometry to
    // cover the whole page.
    m_backdrop = new EditorBackdrop(this, [this] { closeEditor(); });
    m_backdrop->hide();
    m_backdropFade = new QVariantAnimation(this);
    m_backdropFade->setDuration(editorAnimationMs);
    connect(m_backdropFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { static_cast<EditorBackdrop*>(m_backdrop)->setLevel(value.toReal()); });
    // finished fires after both fades; the backdrop is hidden only after the fade-out, when the
    // editor is no longer showing.
    connect(m_backdropFade, &QVariantAnimation::finished, this, [this] {
        if (!m_showingEditor)
            m_backdrop->hide();
    });

    // The row check skips an index that points past the rows after a refresh.
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_list->rows().rowCount())
            openEditor(m_list->rows().task(index.row()));
    });
    connect(&model, &TasksViewModel::tasksChanged, this, &TasksView::refreshList);
    connect(&model, &TasksViewModel::filtersChanged, this, &TasksView::refreshList);
    connect(&model, &TasksViewModel::listsChanged, this, &TasksView::refreshList);
    connect(&model, &TasksViewModel::tagsChanged, this, &TasksView::refreshList);
    // Pulses change no rows, so the viewport is only repainted; scrolling happens only when the
    // board asks for it.
    connect(&model, &TasksViewModel::pulsesChanged, this, [this] {
        if (m_board->scrollToTop())
            m_list->scrollToTop();
        m_list->viewport()->update();
    });
    // showTagManager() checks the board's flag itself, so any dialog change can call it.
    connect(&model, &TasksViewModel::dialogsChanged, this, &TasksView::showTagManager);
    m_listSheets = new TaskListSheets(model, {editorServices.defaults, editorServices.notifications, editorServices.pasteboard}, this);
    // Only notifications whose object holds a TaskItem open the sheet; others are ignored.
    editorServices.notifications.addObserver(QString::fromLatin1(NotificationNames::showTaskDeleteSheet), this,
                                             [this](const Notification& notification) {
                                                 if (notification.object.metaType() == QMetaType::fromType<TaskItem>())
                                                     showDeleteSheet(notification.object.value<TaskItem>());
                                             });

    // The first refresh sets m_lastTaskCount from -1, so it never scrolls; a pending dictated text
    // may open the editor at once.
    refreshList();
    takePendingText();
    model.prepareTags();
}

TasksView::~TasksView()
{
    // Only the model is closed; the panel, as a child widget, is deleted by Qt.
    if (m_panel)
        m_panel->model().close();
}

TasksView::ListState TasksView::listState() const
{
    switch (m_listArea->currentIndex()) {
    case 0: return ListState::noList;
    case 1: return ListState::empty;
    default: return ListState::tasks;
    }
}

void TasksView::refreshList()
{
    m_list->rows().refresh();
    // For example, an active list with zero rows shows page 1, and with any rows shows page 2.
    if (!m_board->activeTaskList())
        m_listArea->setCurrentIndex(0);
    else
        m_listArea->setCurrentIndex(m_list->rows().rowCount() == 0 ? 1 : 2);
    // A task more or less brings the top of the list into view.
    if (m_lastTaskCount >= 0 && m_lastTaskCount != m_board->tasks().size())
        m_list->scrollToTop();
    m_lastTaskCount = m_board->tasks().size();
}

// The editor -------------------------------------------------------------------------------------

void TasksView::openEditor(const TaskItem& task)
{
    // Only one panel exists: an open one is closed and deleted at once, with no slide-out.
    if (m_panel) {
        m_panel->model().close();
        delete m_panel.data();
    }
    TasksViewModel& board = *m_board;
    // The save, the cancel (which closes the panel) and two title queries that the board answers
    // by task id.
    TaskEditorModel::Board callbacks{
        [this](const TaskItem& edited, const QString& tag) { return saveEdited(edited, tag); },
        [this](const TaskItem&) { closeEditor(); },
        [&board](const QUuid& id) { return board.wasTitled(id); },
        [&board](const QUuid& id) { return board.storedTitle(id); },
    };
    // The task counts as new when the board does not contain its id.
    auto model = std::make_unique<TaskEditorModel>(m_editorServices, callbacks, task, !board.contains(task.id), board.editorTag(task.id));
    TaskEditorPanel::Actions actions{[this] { deleteEditedTask(); }, [this] { m_board->setShowingTagManager(true); }};
    auto* panel = new TaskEditorPanel(std::move(model), board, m_editorServices.notifications, actions, this);
    panel->setPalette(palette());
    m_panel = panel;
    m_editorTask = task;
    m_showingEditor = true;
    panel->model().checkPendingTitleGeneration();

    // The backdrop is raised above the board first, then the panel is raised above the backdrop.
    m_backdrop->setGeometry(rect());
    m_backdrop->show();
    m_backdrop->raise();
    m_backdropFade->stop();
    m_backdropFade->setStartValue(0.0);
    m_backdropFade->setEndValue(1.0);
    m_backdropFade->start();

    // On a 600-wide page the panel is 600 wide and ends at x 0; on a 1200-wide page it is 781 wide
    // and ends at x 419.
    const int panelWidth = std::min(editorWidth, width());
    panel->setGeometry(width(), 0, panelWidth, height());
    panel->show();
    panel->raise();
    if (m_slide)
        m_slide->stop();
    // The animation is a child of the panel, so it dies with it and the m_slide QPointer turns
    // null.
    m_slide = new QPropertyAnimation(panel, "pos", panel);
    m_slide->setDuration(editorAnimationMs);
    // A spring without overshoot: it settles quickly and never passes its end.
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(QPoint(width(), 0));
    m_slide->setEndValue(QPoint(width() - panelWidth, 0));
    m_slide->start();
    panel->titleField()->input()->setFocus();
}

QCoro::Task<bool> TasksView::saveEdited(TaskItem task, QString tagName)
{
    // Only a stored task closes the panel; a refused save keeps it open with its texts.
    QPointer<TasksView> self(this);
    TasksViewModel& board = *m_board;
    const bool stored = co_await board.saveEditedTask(std::move(task), std::move(tagName));
    if (stored && self)
        QMetaObject::invokeMethod(this, &TasksView::closeEditor, Qt::QueuedConnection);
    co_return stored;
}

void TasksView::closeEditor()
{
    // A second close, or one with no panel, does nothing.
    if (!m_showingEditor || !m_panel)
        return;
    m_showingEditor = false;
    TaskEditorPanel* panel = m_panel;
    // The model closes at once, while the panel is still sliding out.
    panel->model().close();

    m_backdropFade->stop();
    m_backdropFade->setStartValue(1.0);
    m_backdropFade->setEndValue(0.0);
    m_backdropFade->start();
    if (m_slide)
        m_slide->stop();
    m_slide = new QPropertyAnimation(panel, "pos", panel);
    m_slide->setDuration(editorAnimationMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the current position lets a close during the slide-in reverse smoothly from
    // where the panel is.
    m_slide->setStartValue(panel->pos());
    m_slide->setEndValue(QPoint(width(), 0));
    m_slide->start();

    // Removes only the panel it was scheduled for: one opened meanwhile stays.
    QPointer<TaskEditorPanel> closing(panel);
    // 500 ms is longer than the 400 ms slide, so the panel is gone only after it has left the
    // page.
    m_editorServices.scheduler.callAfter(editorRemovalMs, this, [this, closing] {
        if (!closing || closing != m_panel)
            return;
        // m_slide belonged to the panel about to be deleted.
        m_slide = nullptr;
        delete closing.data();
        m_editorTask.reset();
    });
}

void TasksView::finishEditorAnimation()
{
    if (m_slide)
        m_slide->setCurrentTime(m_slide->duration());
    m_backdropFade->setCurrentTime(m_backdropFade->duration());
}

void TasksView::placeEditor()
{
    // The backdrop follows the page size even when no panel exists.
    m_backdrop->setGeometry(rect());
    if (!m_panel)
        return;
    // A running slide is ended first; otherwise it would keep moving the panel towards an end
    // point computed for the old width.
    if (m_slide && m_slide->state() == QAbstractAnimation::Running)
        m_slide->setCurrentTime(m_slide->duration());
    const int panelWidth = std::min(editorWidth, width());
    // A closed panel that has not yet been removed is parked just past the right edge.
    m_panel->setGeometry(m_showingEditor ? width() - panelWidth : width(), 0, panelWidth, height());
}

void TasksView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeEditor();
}

void TasksView::keyPressEvent(QKeyEvent* event)
{
    // Return in a field of the board or the editor does nothing; it must not reach the default
    // button of the sheet around the page, which would close the board with the edit in it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && qobject_cast<QLineEdit*>(focusWidget())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TasksView::deleteEditedTask()
{
    // No task is being edited, so there is nothing to delete.
    if (!m_editorTask)
        return;
    m_board->deleteTask(*m_editorTask);
    closeEditor();
}

// Sheets and the hand-over -----------------------------------------------------------------------

void TasksView::showDeleteSheet(const TaskItem& task)
{
    // Only one delete sheet is shown at a time: the old one is rejected, so its handler deletes
    // the sheet without deleting the task.
    if (m_deleteSheet)
        m_deleteSheet->reject();
    auto* sheet = new TaskDeleteSheet(TaskDeleteSheet::Kind::board, this);
    sheet->setPalette(palette());
    m_deleteSheet = sheet;
    // The task is captured by value, so the deletion applies to the task the sheet was opened for.
    connect(sheet, &QDialog::finished, this, [this, sheet, task](int result) {
        sheet->deleteLater();
        if (result == QDialog::Accepted)
            m_board->deleteTask(task);
    });
    sheet->open();
}

void TasksView::showTagManager()
{
    // Nothing happens when the flag is off or a tag sheet is already open.
    if (!m_board->showingTagManager() || m_tagSheet)
        return;
    // The factory may be unset or return null; the flag is then reset so that the board does not
    // stay in the showing state.
    QDialog* sheet = m_tagManagerSheet ? m_tagManagerSheet(this) : nullptr;
    if (!sheet) {
        m_board->setShowingTagManager(false);
        return;
    }
    m_tagSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        m_board->setShowingTagManager(false);
        // Tags may have been added, renamed or deleted.
        m_board->reload();
    });
    sheet->open();
}

void TasksView::takePendingText()
{
    // An unset pendingText callback counts as having no text.
    const std::optional<QString> text = m_handOver.pendingText ? m_handOver.pendingText() : std::nullopt;
    if (!text || text->isEmpty())
        return;
    // The text is cleared even when the board yields no task for it.
    if (const std::optional<TaskItem> task = m_board->pendingVoiceTask(*text))
        openEditor(*task);
    // Taken once: the same text never opens a second editor.
    if (m_handOver.clear)
        m_handOver.clear();
}

#include "moc_TasksView.cpp"
