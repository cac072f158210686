/*
 * Window-modal dialog that asks to confirm a key removal and reports the outcome through two
 * callbacks. DELETE runs onConfirm and then accepts; Cancel, Escape and closing the window all go
 * through reject(), which runs onCancel. onCancel runs at most once and never after a
 * confirmation, because the confirm path clears it before accepting and reject() clears it before
 * calling it. The dialog paints its own rounded background to match the appearance it took from
 * its parent.
 */
#include "settings/providers/views/ProviderKeyDeleteConfirmationView.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/StyledButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

ProviderKeyDeleteConfirmationView::ProviderKeyDeleteConfirmationView(const QString& provider, std::function<void()> onConfirm,
                                                                     std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent)
    , m_onConfirm(std::move(onConfirm))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("providerKeyDelete"));
    setWindowTitle(tr("Delete API Key?"));
    // Window-modal blocks input only to the window it covers, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(300, 220);
    // A sheet is a window of its own: it takes the appearance of the window it covers.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(16);

    auto* title = new KitLabel(tr("Delete API Key?"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), this);
    title->setObjectName(QStringLiteral("providerKeyDelete.title"));
    title->setContentsMargins(16, 10, 16, 0);
    column->addWidget(title);

    m_message = new KitLabel(tr("Are you sure you want to delete your %1 API Key? This will disable all cloud features for this provider "
                                "until a new key is added.")
                                 .arg(provider),
                             AppTheme::font(14), LoftPalette::secondaryText(), this);
    m_message->setObjectName(QStringLiteral("providerKeyDelete.message"));
    m_message->setWordWrap(true);
    m_message->setContentsMargins(16, 0, 16, 0);
    column->addWidget(m_message, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    m_cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary, ButtonSize::standard, this);
    m_cancel->setObjectName(QStringLiteral("providerKeyDelete.cancel"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    m_delete = new StyledButton(tr("DELETE"), ButtonStyle::danger, ButtonSize::standard, this);
    m_delete->setObjectName(QStringLiteral("providerKeyDelete.delete"));
    m_delete->setFocusPolicy(Qt::StrongFocus);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        // Dropped before accept() so that a later close, which runs reject(), cannot report a
        // cancel after the user confirmed.
        m_onCancel = nullptr;
        if (m_onConfirm)
            m_onConfirm();
        accept();
    });
}

void ProviderKeyDeleteConfirmationView::reject()
{
    // Cancel, Escape and closing the window all cancel.
    if (m_onCancel)
        std::exchange(m_onCancel, nullptr)();
    QDialog::reject();
}

// Escape cancels and Return confirms, wherever the focus is.
void ProviderKeyDeleteConfirmationView::keyPressEvent(QKeyEvent* event)
{
    // Only bare keys and keypad keys are taken; combinations with other modifiers fall through to
    // QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // click() emits clicked, so Return goes through exactly the same handler as pressing
            // DELETE.
            m_delete->click();
            return;
        }
    }
    // Every other key keeps QDialog's default handling.
    QDialog::keyPressEvent(event);
}

void ProviderKeyDeleteConfirmationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Reads the appearance this dialog was given in the constructor from its parent.
    const bool dark = KitPainter::appearance(this) == Appearance::dark;
    const QPainterPath shape = KitPainter::rounded(rect(), 12);
    // The dark sheet lies on the menu material under a faint tint; the light one on white alone.
    if (dark) {
        // A base fill followed by a translucent overlay on the same rounded shape, differing per
        // appearance.
        KitPainter::fill(painter, shape, AppTheme::windowBackground(Appearance::dark));
        KitPainter::fill(painter, shape, AppTheme::withOpacity(QColor(0x19, 0x19, 0x1B), 0.24));
    } else {
        KitPainter::fill(painter, shape, AppTheme::windowBackground(Appearance::light));
        KitPainter::fill(painter, shape, AppTheme::withOpacity(Qt::white, 0.3));
    }
}

#include "moc_ProviderKeyDeleteConfirmationView.cpp"
