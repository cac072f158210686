/*
 * Shows where one permission stands, on the shared row card: a StatusBadge in the trailing slot,
 * plus colours taken from look(). setStatus updates the badge and then asks the base class to
 * recolour the description and repaint. look() reduces each status to one status colour: the
 * accent for pending and requesting, otherwise green, red or orange. It derives every colour of
 * the card from that colour and the card background at fixed opacities.
 */
#include "onboarding/views/EnhancedPermissionRow.h"

#include "onboarding/views/StatusBadge.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"

#include <QHBoxLayout>

// Passes 3 as the line count, so the base class caps the description at three lines.
EnhancedPermissionRow::EnhancedPermissionRow(const QString& icon, const QString& title, const QString& description,
                                             PermissionStatus status, QWidget* parent)
    : EnhancedRowCard(icon, title, description, 3, parent)
    , m_status(status)
    , m_badge(new StatusBadge(this))
{
    trailing()->addWidget(m_badge);
    // Both updates run here because setStatus returns early when the status is unchanged. Without
    // these calls the initial status would never reach the badge or the colours.
    updateBadge();
    refreshLook();
}

void EnhancedPermissionRow::setStatus(PermissionStatus status)
{
    // Setting the current status again skips the badge update and the repaint.
    if (status == m_status)
        return;
    m_status = status;
    updateBadge();
    refreshLook();
}

void EnhancedPermissionRow::updateBadge()
{
    // There is no default case, so a status value not listed here would leave the badge as it was.
    switch (m_status) {
    case PermissionStatus::pending:
        m_badge->showPending();
        break;
    case PermissionStatus::requesting:
        m_badge->showProgress(NamedColor::accent());
        break;
    case PermissionStatus::granted:
        m_badge->showSymbol(QStringLiteral("checkmark.circle.fill"), statusSymbol(green(), 0.9));
        break;
    case PermissionStatus::denied:
        m_badge->showSymbol(QStringLiteral("xmark.octagon.fill"), statusSymbol(red(), 0.85));
        break;
    case PermissionStatus::requiresManualSetup:
        m_badge->showSymbol(QStringLiteral("gearshape.2.fill"), statusSymbol(orange(), 0.85));
        break;
    }
}

EnhancedRowCard::Look EnhancedPermissionRow::look(Appearance appearance) const
{
    // Both named colours are resolved for the requested appearance, so the same status gives
    // different colours in light and dark.
    const QColor accent = NamedColor::accent().resolve(appearance);
    const QColor card = NamedColor::cardBackground().resolve(appearance);
    QColor status = accent;
    if (m_status == PermissionStatus::granted)
        status = green();
    else if (m_status == PermissionStatus::denied)
        status = red();
    else if (m_status == PermissionStatus::requiresManualSetup)
        status = orange();

    const bool pending = m_status == PermissionStatus::pending;
    Look look;
    // Only a pending row keeps a neutral card fill. Any other status tints the fill's start with
    // its status colour. For example, granted starts with green at 0.18 opacity and fades to the
    // card background at 0.68.
    look.fillStart = pending ? AppTheme::withOpacity(card, 0.75) : AppTheme::withOpacity(status, 0.18);
    look.fillEnd = pending ? AppTheme::withOpacity(card, 0.60) : AppTheme::withOpacity(card, 0.68);
    look.tileStart = AppTheme::withOpacity(status, pending ? 0.24 : 0.36);
    look.tileEnd = AppTheme::withOpacity(status, 0.20);
    look.tileBorder = pending ? AppTheme::withOpacity(accent, 0.35) : AppTheme::withOpacity(status, 0.55);
    look.tileShadow = pending ? AppTheme::withOpacity(accent, 0.28) : AppTheme::withOpacity(status, 0.33);
    look.symbol = pending ? AppTheme::withOpacity(Qt::white, 0.92) : QColor(Qt::white);
    switch (m_status) {
    case PermissionStatus::pending:
        look.border = AppTheme::withOpacity(NamedColor::cardBorder().resolve(appearance), 0.45);
        look.description = AppTheme::withOpacity(NamedColor::textSecondary().resolve(appearance), 0.92);
        break;
    // Requesting keeps the accent as its status colour, so it differs from pending only in fills,
    // opacities, border and description.
    case PermissionStatus::requesting:
        look.border = AppTheme::withOpacity(accent, 0.45);
        look.description = AppTheme::withOpacity(accent, 0.90);
        break;
    case PermissionStatus::granted:
        look.border = AppTheme::withOpacity(status, 0.50);
        look.description = AppTheme::withOpacity(status, 0.82);
        break;
    case PermissionStatus::denied:
    // Denied and manual setup use the same opacities. They differ only in their status colour, red
    // or orange.
    case PermissionStatus::requiresManualSetup:
        look.border = AppTheme::withOpacity(status, 0.50);
        look.description = AppTheme::withOpacity(status, 0.85);
        break;
    }
    return look;
}

#include "moc_EnhancedPermissionRow.cpp"
