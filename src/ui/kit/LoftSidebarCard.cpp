/*
 * Paints a checkable navigation card: a rounded fill while checked, a tile with the tinted symbol,
 * and the title over the subtitle. sizeHint makes the card wide enough for the wider of its two
 * texts. With eliding on, minimumSizeHint shrinks the card to the tile plus one letter and an
 * ellipsis. The paint then cuts both lines to textWidth, and updateToolTip, run on each resize and
 * toggle, shows both texts whole only when either is cut.
 */
#include "ui/kit/LoftSidebarCard.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int tileSize = 34;
constexpr int cardHorizontalPadding = 12;
constexpr int cardVerticalPadding = 9;

QFont titleFont() { return AppTheme::font(14, QFont::DemiBold); }
QFont subtitleFont() { return AppTheme::font(12); }
} // namespace

LoftSidebarCard::LoftSidebarCard(const QString& title, const QString& subtitle, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_subtitle(subtitle)
    , m_symbol(symbol)
{
    KitAccessibility::install();
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LoftSidebarCard::sizeHint() const
{
    // The two lines with 1 px between them, or the tile if that is taller, plus 9 px of padding
    // above and below.
    const int texts = QFontMetrics(titleFont()).height() + 1 + QFontMetrics(subtitleFont()).height();
    const int height = qMax(tileSize, texts) + 2 * cardVerticalPadding;
    // Padding on both sides, the tile, the 12 px gap, then the wider of the two texts.
    const int width = 2 * cardHorizontalPadding + tileSize + 12
        + qMax(QFontMetrics(titleFont()).horizontalAdvance(text()), QFontMetrics(subtitleFont()).horizontalAdvance(m_subtitle));
    return QSize(width, height);
}

QSize LoftSidebarCard::minimumSizeHint() const
{
    // The texts are one line each and are meant to be read whole, unless the card elides them:
    // then the tile and the start of the title are enough.
    if (!m_elides)
        return sizeHint();
    // The width of a W and an ellipsis stands for the start of the title.
    return QSize(2 * cardHorizontalPadding + tileSize + 12 + QFontMetrics(titleFont()).horizontalAdvance(QStringLiteral("W\u2026")),
                 sizeHint().height());
}

void LoftSidebarCard::setElidesTexts(bool elides)
{
    // An unchanged setting leads to no relayout.
    if (m_elides == elides)
        return;
    m_elides = elides;
    // What the layout checks read to tell a deliberate ellipsis from a cut text.
    setProperty("elideMode", elides ? QVariant::fromValue(Qt::ElideRight) : QVariant());
    updateGeometry();
    updateToolTip();
}

qreal LoftSidebarCard::textWidth() const
{
    // The room from the text's left edge to the right padding: a 240 px card leaves 240 - 58 - 12
    // = 170.
    return width() - (cardHorizontalPadding + tileSize + 12) - cardHorizontalPadding;
}

void LoftSidebarCard::updateToolTip()
{
    if (!m_elides)
        return;
    // Rounded the same way the paint rounds it, so the tooltip appears exactly when a line is
    // drawn cut.
    const int room = qRound(textWidth());
    const bool cut = QFontMetrics(titleFont()).horizontalAdvance(text()) > room
        || QFontMetrics(subtitleFont()).horizontalAdvance(m_subtitle) > room;
    // An empty tooltip clears an earlier one once both texts fit.
    setToolTip(cut ? text() + QLatin1Char('\n') + m_subtitle : QString());
}

void LoftSidebarCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The room for text changes with the width, so the tooltip is checked again on every resize.
    updateToolTip();
}

void LoftSidebarCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const bool selected = isChecked();
    const bool dark = appearance == Appearance::dark;
    const QPainterPath card = KitPainter::rounded(rect(), 14);
    // An unselected card draws no fill of its own.
    if (selected)
        KitPainter::fill(painter, card, LoftPalette::primaryText().resolve(appearance));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 13), appearance);

    // The icon tile.
    QColor tileFill;
    QColor symbolColor;
    // The light appearance uses a white tile and a black symbol whether or not the card is
    // selected; only the dark appearance varies.
    if (!dark) {
        tileFill = Qt::white;
        symbolColor = Qt::black;
    } else if (selected) {
        tileFill = AppTheme::withOpacity(LoftPalette::inverseText().resolve(appearance), 0.16);
        symbolColor = LoftPalette::inverseText().resolve(appearance);
    } else {
        tileFill = LoftPalette::hairline().resolve(appearance);
        symbolColor = LoftPalette::primaryText().resolve(appearance);
    }
    const QRectF tile(cardHorizontalPadding, (height() - tileSize) / 2.0, tileSize, tileSize);
    KitPainter::fill(painter, KitPainter::rounded(tile, 10), tileFill);
    constexpr int symbolSize = 16;
    painter.drawPixmap(QPointF(tile.center().x() - symbolSize / 2.0, tile.center().y() - symbolSize / 2.0),
                       Icons::tinted(m_symbol, symbolSize, symbolColor, devicePixelRatioF()));

    // Title over subtitle, each one line.
    const QColor foreground = (selected ? LoftPalette::inverseText() : LoftPalette::primaryText()).resolve(appearance);
    const qreal textLeft = tile.right() + 12;
    const qreal textWidth = this->textWidth();
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // Both lines are centred vertically as one block.
    const qreal block = titleMetrics.height() + 1 + subtitleMetrics.height();
    qreal y = (height() - block) / 2.0;
    painter.setPen(foreground);
    painter.setFont(titleFont());
    // Both lines are elided whether or not eliding is on. Without it the minimum size is the full
    // sizeHint, so a layout that honours it leaves the texts whole.
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, qRound(textWidth)));
    y += titleMetrics.height() + 1;
    // The subtitle is drawn in the foreground colour at 65% opacity.
    painter.setPen(AppTheme::withOpacity(foreground, 0.65));
    painter.setFont(subtitleFont());
    painter.drawText(QRectF(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, qRound(textWidth)));
}

#include "moc_LoftSidebarCard.cpp"
