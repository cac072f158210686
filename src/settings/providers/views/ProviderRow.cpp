/*
 * Card-style button for one provider that lays out its tile, name, status label and chevron, and
 * paints its own rounded fill, hairline and focus ring. Clicks anywhere on the card reach the
 * QAbstractButton itself because every child ignores the mouse. setConfigured changes the status
 * text, its colour and the accessible name together, so they cannot disagree.
 */
#include "settings/providers/views/ProviderRow.h"

#include "settings/providers/views/ProviderColors.h"
#include "settings/providers/views/ProviderSymbol.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Ignores its argument: every provider type gets the same name.
QString displayName(ProviderType)
{
    return QStringLiteral("OpenAI");
}

} // namespace

ProviderRow::ProviderRow(ProviderType provider, QWidget* parent)
    : QAbstractButton(parent)
    , m_status(new KitLabel(QString(), AppTheme::captionFont(), ProviderColors::gray(), this))
{
    // Object name combines a fixed prefix with the type's raw value, giving one name per provider
    // type.
    setObjectName(QStringLiteral("providerRow.") + providerTypeRawValue(provider));
    setText(displayName(provider));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    auto* tile = new SymbolTile(QStringLiteral("sparkles.2"), 40, 8, 20, this);
    tile->setColors(NamedColor::accent(), NamedColor::accent(), 0.1);
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new KitLabel(displayName(provider), AppTheme::bodyMediumFont(), ProviderColors::primaryText(), this);
    texts->addWidget(name);
    m_status->setObjectName(QStringLiteral("providerRow.status"));
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(new ProviderSymbol(QStringLiteral("chevron.right"), 12, ProviderColors::secondaryText(), this));
    // Covers all children made so far, including m_status, so no label or tile swallows a click
    // meant for the row.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the initial status text, colour and accessible name through the same path as later
    // changes.
    setConfigured(false);
}

void ProviderRow::setConfigured(bool configured)
{
    m_configured = configured;
    m_status->setText(statusText());
    if (configured)
        m_status->setColor(NamedColor::accent());
    else
        m_status->setColor(ProviderColors::gray());
    // E.g. "OpenAI, Not Configured", so the status is read out with the name.
    setAccessibleName(text() + QStringLiteral(", ") + statusText());
}

QString ProviderRow::statusText() const
{
    return m_configured ? tr("Configured") : tr("Not Configured");
}

QSize ProviderRow::sizeHint() const
{
    // Size follows the layout; 200 by 76 is used only when no layout is set.
    return layout() ? layout()->sizeHint() : QSize(200, 76);
}

QSize ProviderRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(200, 76);
}

void ProviderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    KitPainter::fill(painter, KitPainter::rounded(rect(), 10), LoftPalette::cardFill().resolve(appearance));
    KitPainter::innerStroke(painter, rect(), 10, LoftPalette::hairline().resolve(appearance));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 10), appearance);
}

#include "moc_ProviderRow.cpp"
