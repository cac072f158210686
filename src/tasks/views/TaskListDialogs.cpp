/*
 * Builds the board's task-list sheets on one TaskSheet base, which supplies the tinted backdrop, a
 * header with symbol, title and close button, and a column layout. Each subclass appends its own
 * rows to that layout through column(). The new-list and specifications sheets drive a model and
 * redraw from it in refresh, while the edit, delete and picker sheets keep their own small state
 * and report through signals or straight to the board. TaskListSheets ties them to the board:
 * whenever the board's dialog flags change, it opens any flagged sheet not already open. When a
 * sheet finishes, it schedules the sheet's deletion, forgets it and clears its flag.
 */
#include "tasks/views/TaskListDialogs.h"

#include "settings/providers/views/AILoadingSpinner.h"
#include "tasks/board/TaskListDialogModels.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AppTextEditor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/StyledButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A named dynamic colour that resolves to the theme's danger colour under every appearance; it is
// used for the trash symbol and the new-list error text.
DynamicColor systemRed()
{
    return DynamicColor(QStringLiteral("systemRed"), [](Appearance) { return AppTheme::danger(); });
}

// Lies over the prompt while no key is verified: a click leads to the provider settings.
class PromptShield : public QWidget {
public:
    // A child of the prompt editor. NewTaskListView's refresh sizes it to the prompt, shows it
    // while no key is verified and raises it above the editor.
    PromptShield(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes the shield the mouse grabber, so the release is delivered here and
    // the prompt underneath receives neither.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts only on a left release still inside the shield, so pressing and then dragging off
        // does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// "Generating tasks, please wait..." on a faint accent capsule.
class GeneratingBadge : public QWidget {
public:
    // refresh shows the badge only while a generation runs; it sits between the Cancel and Create
    // buttons.
    explicit GeneratingBadge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("newTaskList.generating"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(new BoardSymbol(QStringLiteral("sparkles"), NamedColor::accent(), 12, this));
        row->addWidget(new KitLabel(QStringLiteral("Generating tasks, please wait..."), AppTheme::font(12, QFont::Medium),
                                    NamedColor::textSecondary(), this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // An accent tint at 15% opacity on dark and 8% on light, in a capsule with radius 12.
        KitPainter::fill(painter, KitPainter::rounded(rect(), 12),
                         AppTheme::withOpacity(NamedColor::accent().resolve(appearance), appearance == Appearance::dark ? 0.15 : 0.08));
    }
};

// One tab of the specifications dialog.
class SpecTab : public QAbstractButton {
public:
    // Checkable so it can show the selected state; the dialog's refresh sets the checked state
    // from the model's selected tab.
    SpecTab(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    // The width of 120 is only a hint: both tabs get equal stretch in the bar and share its width.
    QSize sizeHint() const override { return QSize(120, QFontMetrics(AppTheme::font(14, QFont::Medium)).height() + 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // The checked tab gets a 20% white wash and primary text; the other gets a 1% wash and
        // secondary text.
        painter.fillRect(rect(), AppTheme::withOpacity(Qt::white, isChecked() ? 0.2 : 0.01));
        painter.setFont(AppTheme::font(14, QFont::Medium));
        painter.setPen((isChecked() ? NamedColor::textPrimary() : NamedColor::textSecondary()).resolve(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The tab bar's rounded background.
class SpecTabBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitPainter::fill(painter, KitPainter::rounded(rect(), 6), NamedColor::tabBackground().resolve(KitPainter::appearance(this)));
    }
};

// The editors' rounded field.
class SpecEditorFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // Half-pixel inset so the border stroke is drawn crisply inside the frame.
        const QPainterPath shape = KitPainter::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        KitPainter::fill(painter, shape, NamedColor::formBackground().resolve(appearance));
        KitPainter::centredStroke(painter, shape, NamedColor::themeBorder().resolve(appearance));
    }
};

// Every sheet button is standard size, and its visible text doubles as its accessible name.
StyledButton* button(const QString& text, ButtonStyle style, const QString& objectName, QWidget* parent)
{
    auto* result = new StyledButton(text, style, ButtonSize::standard, parent);
    result->setObjectName(objectName);
    result->setAccessibleName(text);
    return result;
}

} // namespace

// Sheet ------------------------------------------------------------------------------------------

TaskSheet::TaskSheet(const QString& objectName, const QString& symbol, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent)
    , m_backdrop(new TintedEffectView(ContentVisualEffectView::Material::popover, ContentVisualEffectView::BlendingMode::withinWindow,
                                      AppTheme::withOpacity(QColor(0x19, 0x19, 0x1B), 0.24), AppTheme::withOpacity(Qt::white, 0.30), this))
    , m_column(new QVBoxLayout(this))
    , m_close(new BoardSymbolButton(QStringLiteral("xmark.circle.fill"), NamedColor::textSecondary(), 18, QStringLiteral("Close"), this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAccessibleName(title);
    // Window modal: the sheet blocks input only to its parent's window. Callers in this file show
    // it with open, so nothing waits on it.
    setWindowModality(Qt::WindowModal);
    // Each subclass passes a fixed size, e.g. 600×400 for the new-list sheet, so the sheet never
    // resizes to fit its content.
    setFixedSize(size);
    // A sheet is a window of its own: it takes the appearance of the window it covers.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));
    // The backdrop sits under every child and is kept at full size here and in resizeEvent; it is
    // not in the column layout.
    m_backdrop->lower();
    m_backdrop->setGeometry(rect());

    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // Only the trash symbol is drawn in danger red; every other symbol uses the accent colour.
    auto* icon = new BoardSymbol(symbol, symbol == QStringLiteral("trash") ? systemRed() : NamedColor::accent(), 22, this);
    icon->setObjectName(objectName + QStringLiteral(".symbol"));
    header->addWidget(icon);
    auto* heading = new KitLabel(title, AppTheme::font(18, QFont::DemiBold), NamedColor::textPrimary(), this);
    heading->setObjectName(objectName + QStringLiteral(".title"));
    header->addWidget(heading);
    header->addStretch();
    m_close->setObjectName(objectName + QStringLiteral(".close"));
    m_close->setFixedSize(26, 26);
    // QDialog::reject is virtual, so the close button goes through any subclass override, such as
    // NewTaskListView's guard during generation.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    m_column->addLayout(header);
}

// Appends a captioned name field below whatever the column already holds, so subclasses call it
// first to place the field under the header. Object names derive from the sheet's own, e.g.
// 'editTaskList.name' and 'editTaskList.nameInput'.
AppTextField* TaskSheet::addNameField(const QString& text)
{
    auto* section = new QVBoxLayout;
    section->setSpacing(4);
    section->addWidget(new KitLabel(QStringLiteral("Name"), AppTheme::font(14), NamedColor::textPrimary(), this));
    auto* field = new AppTextField(QString(), QStringLiteral("Task list name"), std::nullopt, AppTextField::Options{}, this);
    field->setObjectName(objectName() + QStringLiteral(".name"));
    field->input()->setObjectName(objectName() + QStringLiteral(".nameInput"));
    field->input()->setAccessibleName(QStringLiteral("Name"));
    // The starting text is empty for the new-list sheet and the list's current name for the edit
    // sheet.
    field->setText(text);
    section->addWidget(field);
    m_column->addLayout(section);
    return field;
}

void TaskSheet::resizeEvent(QResizeEvent* event)
{
    // Base handling runs first, then the backdrop is stretched to the new rect.
    QDialog::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

// New list ---------------------------------------------------------------------------------------

NewTaskListView::NewTaskListView(TasksViewModel& board, UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent)
    : TaskSheet(QStringLiteral("newTaskList"), QStringLiteral("folder.badge.plus"), QStringLiteral("New Task List"), QSize(600, 400), parent)
    , m_model(std::make_unique<NewTaskListModel>(board, defaults, notifications))
{
    m_name = addNameField(QString());

    auto* ai = new QVBoxLayout;
    ai->setSpacing(4);
    auto* aiLabel = new QHBoxLayout;
    aiLabel->setSpacing(6);
    aiLabel->addWidget(new BoardSymbol(QStringLiteral("sparkles"), NamedColor::accent(), 14, this));
    aiLabel->addWidget(new KitLabel(QStringLiteral("AI Generation Prompt (optional)"), AppTheme::font(14), NamedColor::textPrimary(), this));
    aiLabel->addStretch();
    ai->addLayout(aiLabel);
    m_prompt = new AppTextEditor(QString(), QString(), std::nullopt, 80, AppTheme::bodyFont().pixelSize(), this);
    m_prompt->setObjectName(QStringLiteral("newTaskList.prompt"));
    m_prompt->editor()->setAccessibleName(QStringLiteral("AI Generation Prompt"));
    ai->addWidget(m_prompt);
    ai->addWidget(new KitLabel(QStringLiteral("Explain what you want AI to do to generate an actionable task list automatically."),
                               AppTheme::font(12), NamedColor::textSecondary(), this));
    column()->addLayout(ai);
    // The shield is a child of the prompt, so it moves with it; a click on it opens the model's
    // provider settings.
    m_shield = new PromptShield(m_prompt, [this] { m_model->openProviderSettings(); });
    m_shield->setObjectName(QStringLiteral("newTaskList.promptShield"));

    // The error text wraps and stays hidden until the model reports an error message.
    m_error = new KitLabel(QString(), AppTheme::captionFont(), systemRed(), this);
    m_error->setObjectName(QStringLiteral("newTaskList.error"));
    m_error->setWordWrap(true);
    column()->addWidget(m_error);
    column()->addStretch();

    auto* buttons = new QHBoxLayout;
    m_cancel = button(QStringLiteral("Cancel"), ButtonStyle::secondary, QStringLiteral("newTaskList.cancel"), this);
    m_badge = new GeneratingBadge(this);
    m_create = button(QStringLiteral("Create List"), ButtonStyle::primary, QStringLiteral("newTaskList.create"), this);
    m_create->setMinimumWidth(150);
    // The spinner is a child of the Create button, 16 px from its left and vertically centred from
    // the two size hints: a 32 px button and a 12 px spinner give y = 10. refresh shows it only
    // while generating.
    m_spinner = new AILoadingSpinner(12, 1.5, m_create);
    m_spinner->move(16, (m_create->sizeHint().height() - m_spinner->sizeHint().height()) / 2);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_badge);
    buttons->addStretch();
    buttons->addWidget(m_create);
    column()->addLayout(buttons);

    // Name and prompt edits feed the model. The Create click is handled entirely by the model,
    // which closes the sheet by emitting closeRequested.
    connect(m_name, &AppTextField::textChanged, m_model.get(), &NewTaskListModel::setName);
    connect(m_prompt, &AppTextEditor::textChanged, m_model.get(), &NewTaskListModel::setAICommand);
    // Cancel is connected to the overriding reject, so it is ignored while generating.
    connect(m_cancel, &QAbstractButton::clicked, this, &NewTaskListView::reject);
    connect(m_create, &QAbstractButton::clicked, m_model.get(), &NewTaskListModel::createNewList);
    connect(m_model.get(), &NewTaskListModel::changed, this, &NewTaskListView::refresh);
    connect(m_model.get(), &NewTaskListModel::closeRequested, this, &QDialog::accept);
    refresh();
    // Focus starts in the name field.
    m_name->input()->setFocus();
}

NewTaskListView::~NewTaskListView() = default;

void NewTaskListView::reject()
{
    // Nothing closes the dialog while a generation runs, Escape included.
    if (m_model->isGenerating())
        return;
    // Otherwise the sheet closes as a normal rejection. Escape and the close button also arrive
    // here, because QDialog calls reject virtually.
    QDialog::reject();
}

void NewTaskListView::refresh()
{
    const NewTaskListModel& model = *m_model;
    const bool generating = model.isGenerating();
    const bool verified = model.keyVerified();
    // During generation the name, the close button and Cancel are all disabled; whether the prompt
    // is enabled is the model's own rule.
    m_name->setDisabled(generating);
    m_prompt->setDisabled(!model.isPromptEnabled());
    m_prompt->placeholderLabel()->setText(model.promptPlaceholder());
    m_shield->setVisible(!verified);
    // The shield's geometry is set here rather than in a resize handler, taking the prompt's
    // current rect on each refresh.
    m_shield->setGeometry(m_prompt->rect());
    m_shield->raise();
    m_error->setText(model.errorMessage().value_or(QString()));
    // An empty optional hides the error label, and its text falls back to an empty string.
    m_error->setVisible(model.errorMessage().has_value());
    m_badge->setVisible(generating);
    closeButton()->setEnabled(!generating);
    m_cancel->setEnabled(!generating);
    // While a generation runs, the Create button reads Generating and shows its spinner; its
    // enabled state and disabled look both follow canCreate.
    m_create->setText(generating ? QStringLiteral("Generating") : QStringLiteral("Create List"));
    m_create->setEnabled(model.canCreate());
    m_create->setLookDisabled(!model.canCreate());
    m_spinner->setVisible(generating);
}

// Delete confirmation ----------------------------------------------------------------------------

TaskListDeleteSheet::TaskListDeleteSheet(QWidget* parent)
    : TaskSheet(QStringLiteral("deleteTaskList"), QStringLiteral("trash"), QStringLiteral("Delete Task List?"), QSize(600, 240), parent)
    , m_cancel(button(QStringLiteral("Cancel"), ButtonStyle::secondary, QStringLiteral("deleteTaskList.cancel"), this))
    , m_delete(button(QStringLiteral("Delete"), ButtonStyle::danger, QStringLiteral("deleteTaskList.delete"), this))
{
    auto* message = new KitLabel(QStringLiteral("Are you sure you want to delete this task list? This action cannot be undone."),
                                 AppTheme::font(14), NamedColor::textSecondary(), this);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column()->addWidget(message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    column()->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QAbstractButton::clicked, this, &QDialog::accept);
    // Delete starts with focus, so a Return press right after the sheet opens confirms the
    // deletion.
    m_delete->setFocus();
}

void TaskListDeleteSheet::keyPressEvent(QKeyEvent* event)
{
    // Delete is the default action; Escape stays QDialog's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return or Enter picks by focus: reject when Cancel has focus, and accept in every other
        // case, including focus on Delete or nowhere in particular.
        if (focusWidget() == m_cancel)
            reject();
        else
            accept();
        return;
    }
    TaskSheet::keyPressEvent(event);
}

// Edit list --------------------------------------------------------------------------------------

EditTaskListView::EditTaskListView(const TaskList& taskList, int totalTaskLists, QWidget* parent)
    : TaskSheet(QStringLiteral("editTaskList"), QStringLiteral("square.and.pencil"), QStringLiteral("Edit Task List"), QSize(600, 280), parent)
{
    m_name = addNameField(taskList.name);
    // Deleting needs at least two lists. With a single list, no Delete button is created and a
    // notice takes its place.
    const bool canDelete = totalTaskLists >= 2;
    if (!canDelete) {
        m_notice = new KitLabel(onlyListNoticeText(), AppTheme::font(12), NamedColor::textSecondary(), this);
        m_notice->setObjectName(QStringLiteral("editTaskList.notice"));
        m_notice->setWordWrap(true);
        m_notice->setAlignment(Qt::AlignCenter);
        column()->addWidget(m_notice);
    }
    column()->addStretch();
    auto* buttons = new QHBoxLayout;
    m_cancel = button(QStringLiteral("Cancel"), ButtonStyle::secondary, QStringLiteral("editTaskList.cancel"), this);
    buttons->addWidget(m_cancel);
    if (canDelete) {
        // m_delete is created only in this branch.
        m_delete = button(QStringLiteral("Delete"), ButtonStyle::dangerOutline, QStringLiteral("editTaskList.delete"), this);
        buttons->addWidget(m_delete);
        connect(m_delete, &QAbstractButton::clicked, this, &EditTaskListView::confirmDelete);
    }
    buttons->addStretch();
    m_save = button(QStringLiteral("Save"), ButtonStyle::primary, QStringLiteral("editTaskList.save"), this);
    buttons->addWidget(m_save);
    column()->addLayout(buttons);

    // Save is enabled, and looks enabled, only for a non-empty name; a name made of spaces counts
    // as non-empty.
    const auto refresh = [this] {
        const bool enabled = !m_name->text().isEmpty();
        m_save->setEnabled(enabled);
        m_save->setLookDisabled(!enabled);
    };
    connect(m_name, &AppTextField::textChanged, this, refresh);
    // Run once so the initial state matches the starting name.
    refresh();
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // Emptiness is checked again, then the new name is emitted before accept, so listeners
        // receive it while the sheet is still open.
        if (m_name->text().isEmpty())
            return;
        emit saveRequested(m_name->text());
        accept();
    });
    m_name->input()->setFocus();
}

void EditTaskListView::confirmDelete()
{
    // Only one nested confirmation at a time; the pointer is cleared in the finished handler.
    if (m_deleteSheet)
        return;
    // Parented to the edit sheet, so the window-modal confirmation sits over it.
    auto* sheet = new TaskListDeleteSheet(this);
    m_deleteSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        // Deleted later because finished comes from inside the confirmation's own code.
        sheet->deleteLater();
        m_deleteSheet = nullptr;
        if (result != QDialog::Accepted)
            return;
        // Both sheets close first; then the list goes.
        accept();
        // accept emits the edit sheet's finished synchronously, so the owner's cleanup runs first.
        // The sheet itself is deleted only later, so emitting from it here still reaches the
        // deleteRequested connection.
        emit deleteRequested();
    });
    sheet->open();
}

// Picker -----------------------------------------------------------------------------------------

TaskListPickerRow::TaskListPickerRow(const TaskList& list, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , m_list(list)
    , m_active(active)
{
    // All rows share one object name. The list and its active mark are fixed at construction; a
    // rebuild replaces rows rather than updating them.
    setObjectName(QStringLiteral("taskListPicker.row"));
    setText(list.name);
    setAccessibleName(list.name);
    setCursor(Qt::PointingHandCursor);
}

QSize TaskListPickerRow::sizeHint() const
{
    // The width of 400 is only a hint; the height is the line height of the size-14 font plus 16.
    return QSize(400, QFontMetrics(AppTheme::font(14)).height() + 16);
}

void TaskListPickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const bool dark = appearance == Appearance::dark;
    // The active list is drawn on the highlighted row surface for the current appearance, and
    // every other list on the plain one.
    const QColor surface = m_active ? (dark ? AppTheme::rowSurfaceHighlightedDark() : AppTheme::rowSurfaceHighlightedLight())
                                    : (dark ? AppTheme::rowSurfaceDark() : AppTheme::rowSurfaceLight());
    KitPainter::fill(painter, KitPainter::rounded(rect(), 6), surface);
    const QColor accent = NamedColor::accent().resolve(appearance);
    const qreal ratio = devicePixelRatioF();
    const QPixmap folder = Icons::tinted(QStringLiteral("folder"), 14, accent, ratio);
    // The folder icon sits at x = 15, vertically centred with a fractional offset.
    painter.drawPixmap(QPointF(12 + 3, (height() - 14) / 2.0), folder);
    // right marks where the name must end: 12 px from the edge, pulled in 20 px more when a
    // checkmark is drawn.
    int right = width() - 12;
    if (m_active) {
        const QPixmap check = Icons::tinted(QStringLiteral("checkmark"), 12, accent, ratio);
        painter.drawPixmap(QPointF(right - 12, (height() - 12) / 2.0), check);
        right -= 20;
    }
    painter.setFont(AppTheme::font(14));
    painter.setPen(NamedColor::textPrimary().resolve(appearance));
    // The name starts at x = 40 and runs to right. On a 400 px row that leaves 348 px for an
    // inactive row and 328 px for the active one, with longer names elided.
    const QRect textRect(12 + 20 + 8, 0, right - 40, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

TaskListSelectorDialog::TaskListSelectorDialog(TasksViewModel& board, QWidget* parent)
    : TaskSheet(QStringLiteral("taskListPicker"), QStringLiteral("folder.fill"), QStringLiteral("Select Task List"), QSize(600, 440), parent)
    , m_board(board)
    , m_search(new BoardSearchBox(QStringLiteral("Search task lists"), this))
{
    // 560 px fills the 600 px sheet minus its 20 px margins on each side.
    m_search->setFixedSize(560, 32);
    m_search->field()->setObjectName(QStringLiteral("taskListPicker.search"));
    m_search->field()->setAccessibleName(QStringLiteral("Search task lists"));
    m_search->clearButton()->setObjectName(QStringLiteral("taskListPicker.clearSearch"));
    column()->addWidget(m_search);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("taskListPicker.lists"));
    scroll->setAccessibleName(QStringLiteral("Task lists"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list area tops out at 250 px and scrolls only vertically. The viewport and row box do
    // not fill their backgrounds, so the sheet's backdrop shows through.
    scroll->setMaximumHeight(250);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_rowsBox = new QWidget(scroll);
    m_rowsBox->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(m_rowsBox);
    column()->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    m_create = button(QStringLiteral("Create New Task List"), ButtonStyle::primary, QStringLiteral("taskListPicker.create"), this);
    footer->addWidget(m_create);
    column()->addLayout(footer);

    connect(m_search, &BoardSearchBox::textEdited, this, [this](const QString& text) {
        // The edited text is stored and written back to the box, then the rows are rebuilt with
        // the new filter.
        m_searchText = text;
        m_search->setText(text);
        rebuildRows();
    });
    // Create is passed on as a signal; TaskListSheets closes the picker and raises the new-list
    // flag.
    connect(m_create, &QAbstractButton::clicked, this, &TaskListSelectorDialog::createRequested);
    // The rows also rebuild when the board's lists change while the picker is open.
    connect(&m_board, &TasksViewModel::listsChanged, this, &TaskListSelectorDialog::rebuildRows);
    rebuildRows();
    m_search->field()->setFocus();
}

void TaskListSelectorDialog::rebuildRows()
{
    // A row may be rebuilt away from inside its own click: it goes on the next turn.
    for (TaskListPickerRow* row : std::as_const(m_rows)) {
        // Hidden immediately so the stale row vanishes now, even though its deletion waits for the
        // event loop.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Empties the layout, including the trailing stretch from the previous build; the rows
    // themselves are already scheduled for deletion.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;
    // Active is matched by id, not by name; with no active list, no row is marked.
    const std::optional<TaskList>& active = m_board.activeTaskList();
    for (const TaskList& list : TaskListPicker::filteredLists(m_board.taskLists(), m_searchText)) {
        auto* row = new TaskListPickerRow(list, active && active->id == list.id, m_rowsBox);
        // list is captured by value, so a click selects the list as it was when the row was built.
        connect(row, &QAbstractButton::clicked, this, [this, list] {
            TaskListPicker::selectList(m_board, list);
            // Choosing a list also closes the picker.
            accept();
        });
        m_rowsLayout->addWidget(row);
        row->show();
        m_rows.append(row);
    }
    // The trailing stretch holds the rows at the top of the scroll area when there are only a few.
    m_rowsLayout->addStretch();
}

// Specifications ---------------------------------------------------------------------------------

AISpecificationsDialog::AISpecificationsDialog(const std::optional<TaskList>& taskList, Pasteboard& pasteboard, QWidget* parent)
    : TaskSheet(QStringLiteral("aiSpecifications"), QStringLiteral("sparkles"), QStringLiteral("AI Project Plan"), QSize(700, 520), parent)
    , m_model(std::make_unique<AISpecificationsModel>(taskList, pasteboard))
{
    auto* bar = new SpecTabBar(this);
    auto* tabs = new QHBoxLayout(bar);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    m_planTab = new SpecTab(QStringLiteral("Project Plan"), bar);
    m_planTab->setObjectName(QStringLiteral("aiSpecifications.planTab"));
    m_promptTab = new SpecTab(QStringLiteral("Original Prompt"), bar);
    m_promptTab->setObjectName(QStringLiteral("aiSpecifications.promptTab"));
    tabs->addWidget(m_planTab, 1);
    tabs->addWidget(m_promptTab, 1);
    column()->addWidget(bar);

    auto* frame = new SpecEditorFrame(this);
    frame->setMinimumHeight(300);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->setContentsMargins(2, 2, 2, 2);
    m_editors = new QStackedWidget(frame);
    // Each editor is frameless, wraps to its width with no horizontal scrollbar, and leaves its
    // viewport unfilled so the frame's rounded fill shows behind the text.
    const auto makeEditor = [this](const QString& name, const QString& accessibleName) {
        auto* editor = new StylableTextEditor(m_editors);
        editor->setObjectName(name);
        editor->setAccessibleName(accessibleName);
        editor->setFont(AppTheme::font(13));
        editor->setFrameShape(QFrame::NoFrame);
        editor->document()->setDocumentMargin(12);
        editor->viewport()->setAutoFillBackground(false);
        editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_editors->addWidget(editor);
        return editor;
    };
    // Order matters: the plan editor becomes stack index 0 and the prompt editor index 1, and
    // refresh uses the model's selected tab value directly as the stack index.
    m_planEditor = makeEditor(QStringLiteral("aiSpecifications.plan"), QStringLiteral("Project Plan"));
    m_promptEditor = makeEditor(QStringLiteral("aiSpecifications.prompt"), QStringLiteral("Original Prompt"));
    // The texts are seeded from the model before the textChanged connections below are made.
    m_planEditor->setBoundText(m_model->projectPlan());
    m_promptEditor->setBoundText(m_model->originalPrompt());
    inFrame->addWidget(m_editors);
    column()->addWidget(frame, 1);

    auto* buttons = new QHBoxLayout;
    m_cancel = button(QStringLiteral("Cancel"), ButtonStyle::secondary, QStringLiteral("aiSpecifications.cancel"), this);
    m_copy = button(QStringLiteral("Copy"), ButtonStyle::secondary, QStringLiteral("aiSpecifications.copy"), this);
    m_save = button(QStringLiteral("Save Changes"), ButtonStyle::primary, QStringLiteral("aiSpecifications.save"), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(m_save);
    column()->addLayout(buttons);

    AISpecificationsModel* model = m_model.get();
    // Tab clicks only tell the model; the checked states and the visible editor change in refresh.
    connect(m_planTab, &QAbstractButton::clicked, model, [model] { model->selectTab(AISpecificationsModel::projectPlanTab); });
    connect(m_promptTab, &QAbstractButton::clicked, model, [model] { model->selectTab(AISpecificationsModel::originalPromptTab); });
    // Each editor reports its full text under its own tab, whichever tab is showing.
    connect(m_planEditor, &QPlainTextEdit::textChanged, model,
            [this, model] { model->editText(AISpecificationsModel::projectPlanTab, m_planEditor->text()); });
    connect(m_promptEditor, &QPlainTextEdit::textChanged, model,
            [this, model] { model->editText(AISpecificationsModel::originalPromptTab, m_promptEditor->text()); });
    connect(m_copy, &QAbstractButton::clicked, model, &AISpecificationsModel::copyCurrentText);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // saveChanges yields the updated list or nothing; with nothing, the sheet stays open.
        const std::optional<TaskList> list = m_model->saveChanges();
        if (!list)
            return;
        // Emitted before accept, so the owner updates the board while the sheet is still alive.
        emit saved(*list);
        accept();
    });
    connect(model, &AISpecificationsModel::changed, this, &AISpecificationsDialog::refresh);
    refresh();
}

AISpecificationsDialog::~AISpecificationsDialog() = default;

void AISpecificationsDialog::refresh()
{
    const int tab = m_model->selectedTab();
    m_planTab->setChecked(tab == AISpecificationsModel::projectPlanTab);
    m_promptTab->setChecked(tab == AISpecificationsModel::originalPromptTab);
    m_editors->setCurrentIndex(tab);
    // Save is enabled, and looks enabled, only while the model reports unsaved changes.
    m_save->setEnabled(m_model->hasChanges());
    m_save->setLookDisabled(!m_model->hasChanges());
}

// The board's sheets -----------------------------------------------------------------------------

TaskListSheets::TaskListSheets(TasksViewModel& board, Services services, QWidget* page)
    : QObject(page)
    , m_board(board)
    , m_services(services)
    , m_page(page)
{
    // Every change to the board's dialog flags triggers a resync, and the first call opens any
    // sheet that is already flagged.
    connect(&m_board, &TasksViewModel::dialogsChanged, this, &TaskListSheets::sync);
    sync();
}

void TaskListSheets::sync()
{
    // Each sheet opens only when its flag is set and it is not already open, so repeated syncs
    // never stack duplicates.
    if (m_board.showNewTaskListDialog() && !m_newList)
        openNewList();
    if (m_board.showTaskListSelectorDialog() && !m_picker)
        openPicker();
    if (m_board.showEditTaskListDialog() && !m_edit)
        openEdit();
    if (m_board.showAISpecificationsDialog() && !m_specifications)
        openSpecifications();
}

void TaskListSheets::openNewList()
{
    auto* sheet = new NewTaskListView(m_board, m_services.defaults, m_services.notifications, m_page);
    m_newList = sheet;
    // On any close: schedule the sheet for deletion, forget it, then clear the flag so the next
    // sync does not reopen it.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        m_newList = nullptr;
        m_board.setShowNewTaskListDialog(false);
    });
    sheet->open();
}

void TaskListSheets::openPicker()
{
    auto* sheet = new TaskListSelectorDialog(m_board, m_page);
    m_picker = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        m_picker = nullptr;
        m_board.setShowTaskListSelectorDialog(false);
    });
    connect(sheet, &TaskListSelectorDialog::createRequested, this, [this, sheet] {
        // The picker goes first, then the new-list dialog comes.
        sheet->reject();
        // reject emits the picker's finished synchronously, so the picker's flag is cleared before
        // the new-list flag is raised.
        m_board.setShowNewTaskListDialog(true);
    });
    sheet->open();
}

void TaskListSheets::openEdit()
{
    const std::optional<TaskList> list = m_board.activeTaskList();
    // With no active list there is nothing to edit: the flag is cleared and no sheet opens.
    if (!list) {
        m_board.setShowEditTaskListDialog(false);
        return;
    }
    // The total number of lists decides whether the sheet offers Delete.
    auto* sheet = new EditTaskListView(*list, int(m_board.taskLists().size()), m_page);
    m_edit = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        m_edit = nullptr;
        m_board.setShowEditTaskListDialog(false);
    });
    // list is captured when the sheet opens, so rename and delete act on that list even if the
    // active one changes in the meantime. Both rename values are set before renameTaskList is
    // called.
    connect(sheet, &EditTaskListView::saveRequested, this, [this, list](const QString& name) {
        m_board.setListToRename(list);
        m_board.setNewListName(name);
        m_board.renameTaskList();
    });
    connect(sheet, &EditTaskListView::deleteRequested, this, [this, list] { m_board.deleteTaskList(list); });
    sheet->open();
}

void TaskListSheets::openSpecifications()
{
    // The active list is passed as an optional and may be empty.
    auto* sheet = new AISpecificationsDialog(m_board.activeTaskList(), m_services.pasteboard, m_page);
    m_specifications = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        m_specifications = nullptr;
        m_board.setShowAISpecificationsDialog(false);
    });
    // Saved edits reach the board as an updated list.
    connect(sheet, &AISpecificationsDialog::saved, this, [this](const TaskList& list) { m_board.updateTaskList(list); });
    sheet->open();
}

#include "moc_TaskListDialogs.cpp"
