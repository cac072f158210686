/*
 * Builds a window-modal dialog that confirms deleting a task, in one of two layouts picked by
 * Kind, over a tinted material backdrop kept at the dialog's full size. Cancel and the editor
 * layout's close button reject; the delete button accepts. Return or Enter accepts unless Cancel
 * has focus, and Escape keeps QDialog's reject. The caller acts on the dialog's result.
 */
#include "tasks/views/TaskDeleteSheet.h"

#include "tasks/views/TaskBoardControls.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/ContentVisualEffectView.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StyledButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// A 1 px horizontal line, black at alpha 77 (about 30%); only the editor layout uses it.
QFrame* rule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 77);"));
    return line;
}

} // namespace

TaskDeleteSheet::TaskDeleteSheet(Kind kind, QWidget* parent)
    : QDialog(parent)
    , m_backdrop(new TintedEffectView(ContentVisualEffectView::Material::popover, ContentVisualEffectView::BlendingMode::withinWindow,
                                      AppTheme::withOpacity(QColor(0x19, 0x19, 0x1B), 0.24), AppTheme::withOpacity(Qt::white, 0.30), this))
    , m_cancel(new StyledButton(QStringLiteral("Cancel"), ButtonStyle::secondary, ButtonSize::standard, this))
    , m_delete(new StyledButton(kind == Kind::board ? QStringLiteral("DELETE") : QStringLiteral("DELETE TASK"), ButtonStyle::danger,
                                ButtonSize::standard, this))
{
    const bool board = kind == Kind::board;
    setObjectName(board ? QStringLiteral("taskBoard.deleteSheet") : QStringLiteral("taskEditor.deleteSheet"));
    setWindowTitle(QStringLiteral("Delete Task?"));
    setAccessibleName(QStringLiteral("Delete Task?"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(board ? QSize(300, 200) : QSize(360, 220));

    // The backdrop is created before the labels and buttons, so lower() keeps it beneath them; it
    // is not in the layout, so its geometry is set by hand to cover the dialog.
    m_backdrop->lower();
    m_backdrop->setGeometry(rect());

    auto* layout = new QVBoxLayout(this);
    // The board layout uses tighter margins and a larger title than the editor's.
    layout->setContentsMargins(board ? 16 : 20, board ? 10 : 16, board ? 16 : 20, 16);
    layout->setSpacing(board ? 16 : 15);

    auto* titleRow = new QHBoxLayout;
    auto* title = new KitLabel(QStringLiteral("Delete Task?"), AppTheme::font(board ? 18 : 16, QFont::DemiBold), NamedColor::textPrimary(), this);
    titleRow->addWidget(title);
    titleRow->addStretch();
    if (!board) {
        auto* close = new BoardSymbolButton(QStringLiteral("xmark.circle.fill"), NamedColor::textSecondary(), 15, QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("taskEditor.deleteSheet.close"));
        close->setFixedSize(24, 24);
        connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
        titleRow->addWidget(close);
    }
    layout->addLayout(titleRow);
    // Only the editor layout puts a rule above and below the message.
    if (!board)
        layout->addWidget(rule(this));
    auto* text = new KitLabel(message(), AppTheme::font(14), NamedColor::textSecondary(), this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch 1 gives the message the spare height of the fixed-size dialog, keeping the buttons
    // at the bottom.
    layout->addWidget(text, 1);
    if (!board)
        layout->addWidget(rule(this));

    auto* buttons = new QHBoxLayout;
    m_cancel->setObjectName(QStringLiteral("taskDelete.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_delete->setObjectName(QStringLiteral("taskDelete.delete"));
    m_delete->setAccessibleName(QStringLiteral("Delete task"));
    // An empty icon leaves the delete button showing only its text.
    m_delete->setIcon(QIcon());
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    // Return deletes, Escape (QDialog's own) cancels.
    m_delete->setFocus();
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QAbstractButton::clicked, this, &QDialog::accept);
}

void TaskDeleteSheet::keyPressEvent(QKeyEvent* event)
{
    // Cancel with focus rejects; any other focus, such as the delete button, the close button or
    // none, accepts.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == m_cancel)
            reject();
        else
            accept();
        return;
    }
    // All other keys, Escape included, go to QDialog, whose Escape rejects.
    QDialog::keyPressEvent(event);
}

void TaskDeleteSheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The backdrop is outside the layout, so it must be resized here to keep covering the whole
    // dialog.
    m_backdrop->setGeometry(rect());
}

#include "moc_TaskDeleteSheet.cpp"
