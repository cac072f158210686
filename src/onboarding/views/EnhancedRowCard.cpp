/*
 * Provides the base card for the welcome rows. The constructor reserves room for the icon tile,
 * adds a column with the title and a fixed-width description, and adds a trailing layout for the
 * subclass to fill. The card and the tile are painted directly in paintEvent. Every colour comes
 * from the subclass's look(), which is asked again on each paint and on each palette change.
 * Subclasses therefore call refreshLook() after their state changes.
 */
#include "onboarding/views/EnhancedRowCard.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kTileSize = 48;
constexpr qreal kTileRadius = 14;
constexpr qreal kCardRadius = 22;
constexpr int kDescriptionWidth = 180;

// The tile sits at the card's left padding, centred on its height.
QRectF tileRect(const QWidget* card)
{
    // Example: a card 96 high puts the 48-pixel tile at y 24, and x 20 matches the layout's left
    // margin.
    return QRectF(20, (card->height() - kTileSize) / 2.0, kTileSize, kTileSize);
}

} // namespace

QColor EnhancedRowCard::green()
{
    return QColor(52, 168, 83);
}

QColor EnhancedRowCard::red()
{
    return QColor(224, 49, 49);
}

QColor EnhancedRowCard::orange()
{
    return QColor(245, 140, 20);
}

DynamicColor EnhancedRowCard::statusSymbol(const QColor& status, qreal opacity)
{
    // The colour and the opacity are captured by value. On light cards darker(160) divides the
    // colour's value by 1.6 and ignores the opacity.
    return DynamicColor(QString(), [status, opacity](Appearance appearance) {
        return appearance == Appearance::dark ? AppTheme::withOpacity(status, opacity) : status.darker(160);
    });
}

EnhancedRowCard::EnhancedRowCard(const QString& icon, const QString& title, const QString& description, int descriptionLines,
                                 QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(18);
    // The painted tile, then the row's spacing (a spacer gets none of its own).
    row->addSpacing(kTileSize + 18);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    m_title = new KitLabel(title, AppTheme::font(16, QFont::DemiBold), NamedColor::textPrimary(), this);
    m_description = new KitLabel(description, AppTheme::font(13), NamedColor::textSecondary(), this, 0.92);
    m_description->setWordWrap(true);
    m_description->setFixedWidth(kDescriptionWidth);
    // At most the row's number of lines (line spacing 1.6 above the font's own).
    m_description->setMaximumHeight(descriptionLines * (m_description->fontMetrics().lineSpacing() + 2));
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->addWidget(m_title);
    text->addWidget(m_description);
    row->addLayout(text, 1);
    row->addSpacing(28);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(0);
    row->addLayout(m_trailing);
    // With the styled background off, the card's look comes only from paintEvent.
    setAttribute(Qt::WA_StyledBackground, false);
}

void EnhancedRowCard::setDescription(const QString& description)
{
    m_description->setText(description);
}

QString EnhancedRowCard::description() const
{
    return m_description->text();
}

QString EnhancedRowCard::title() const
{
    return m_title->text();
}

void EnhancedRowCard::refreshLook()
{
    // The description's colour is stored on the label for the current appearance, not computed
    // while painting. It must therefore be set again whenever the state or the appearance changes.
    const Look colours = look(KitPainter::appearance(this));
    m_description->setColor(DynamicColor::fixed(colours.description));
    update();
}

void EnhancedRowCard::changeEvent(QEvent* event)
{
    // A palette change is treated as a possible change of appearance, so the label's stored colour
    // is worked out again.
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

void EnhancedRowCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(KitPainter::appearance(this));

    // The half-pixel inset keeps the antialiased edges of the card inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, colours.fillStart);
    fill.setColorAt(1, colours.fillEnd);
    painter.fillPath(KitPainter::rounded(card, kCardRadius), fill);
    KitPainter::innerStroke(painter, card, kCardRadius, colours.border);

    // The icon tile with its soft shadow below.
    const QRectF tile = tileRect(this);
    QColor shadow = colours.tileShadow;
    // Four layers with steps 8, 6, 4 and 2. Each layer is shifted 6 down, grown by half its step
    // on every side, and drawn at 18% of the shadow's alpha. The overlaps make the shadow darkest
    // near the tile.
    for (int step = 8; step > 0; step -= 2) {
        QColor layer = shadow;
        layer.setAlphaF(shadow.alphaF() * 0.18);
        painter.fillPath(KitPainter::rounded(tile.translated(0, 6).adjusted(-step / 2.0, -step / 2.0, step / 2.0, step / 2.0),
                                             kTileRadius + step / 2.0),
                         layer);
    }
    QLinearGradient tileFill(tile.topLeft(), tile.bottomRight());
    tileFill.setColorAt(0, colours.tileStart);
    tileFill.setColorAt(1, colours.tileEnd);
    painter.fillPath(KitPainter::rounded(tile, kTileRadius), tileFill);
    KitPainter::innerStroke(painter, tile, kTileRadius, colours.tileBorder);
    // Example: a 20-pixel symbol in the 48-pixel tile is drawn 14 pixels in from each edge.
    const int symbolSize = 20;
    painter.drawPixmap(QPointF(tile.center().x() - symbolSize / 2.0, tile.center().y() - symbolSize / 2.0),
                       Icons::tinted(m_icon, symbolSize, colours.symbol, devicePixelRatioF()));
}

#include "moc_EnhancedRowCard.cpp"
