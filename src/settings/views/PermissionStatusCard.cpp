/*
 * Builds one permission card: a tile with the given symbol, the title over the description, and on
 * the right a status symbol, a status text and an "Enable" button. The constructor lays these out
 * once. setGranted then switches the symbol, the colors, the text and the button's visibility
 * between the granted look and the required look. The Enable button only runs the callback passed
 * in, and the card shows a new state only when setGranted is called again.
 */
#include "settings/views/PermissionStatusCard.h"

#include "settings/views/SettingsPageLook.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/StyledButton.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PermissionStatusCard::PermissionStatusCard(const QString& icon, const QString& title, const QString& description, bool isGranted,
                                           std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent)
    , m_onOpenSettings(std::move(onOpenSettings))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = SettingsPageLook::card(this);
    outer->addWidget(card);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_icon = SettingsPageLook::symbol(icon, 20, NamedColor::accent(), card, 32);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLabel = SettingsPageLook::rowTitle(title, card);
    titleLabel->setObjectName(QStringLiteral("permissionCard.title"));
    texts->addWidget(titleLabel);
    auto* descriptionLabel = SettingsPageLook::rowSubtitle(description, card);
    descriptionLabel->setObjectName(QStringLiteral("permissionCard.description"));
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_statusSymbol = SettingsPageLook::symbol(QStringLiteral("checkmark.circle.fill"), 14, NamedColor::accent(), card);
    status->addWidget(m_statusSymbol);
    m_status = new KitLabel(QString(), AppTheme::font(12, QFont::Medium), NamedColor::accent(), card);
    m_status->setObjectName(QStringLiteral("permissionCard.status"));
    status->addWidget(m_status);
    m_enable = new StyledButton(tr("Enable"), ButtonStyle::primary, ButtonSize::small, card);
    m_enable->setObjectName(QStringLiteral("permissionCard.enable"));
    m_enable->setAccessibleName(tr("Enable %1").arg(title));
    m_enable->setFocusPolicy(Qt::StrongFocus);
    m_enable->setCursor(Qt::PointingHandCursor);
    // An empty callback is skipped, so on a card built without one the button does nothing.
    connect(m_enable, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenSettings)
            m_onOpenSettings();
    });
    status->addWidget(m_enable);
    row->addLayout(status);
    card->contentLayout()->addLayout(row);

    // Starting from the opposite value gets past setGranted's early return, so this first call
    // always paints the symbol, colors, text and button for the state given.
    m_granted = !isGranted;
    setGranted(isGranted);
}

void PermissionStatusCard::setGranted(bool granted)
{
    // Same state as shown: nothing to repaint.
    if (m_granted == granted)
        return;
    // Stored before statusText() is read, since that text is chosen from m_granted.
    m_granted = granted;
    const DynamicColor statusColor = granted ? NamedColor::accent() : SettingsPageLook::orange();
    // The tile's background stays transparent; only the symbol changes color, to the accent when
    // granted and to the secondary text color when not.
    m_icon->setColors(DynamicColor::fixed(Qt::transparent), granted ? NamedColor::accent() : NamedColor::textSecondary(), 0);
    m_statusSymbol->setSymbol(granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));
    m_statusSymbol->setColors(DynamicColor::fixed(Qt::transparent), statusColor, 0);
    m_status->setText(statusText());
    m_status->setColor(statusColor);
    // The button is offered only while the permission is missing.
    m_enable->setVisible(!granted);
}

QString PermissionStatusCard::symbol() const
{
    return m_icon->symbol();
}

QString PermissionStatusCard::statusText() const
{
    return m_granted ? tr("Granted") : tr("Required");
}

#include "moc_PermissionStatusCard.cpp"
