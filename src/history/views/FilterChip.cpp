/*
 * Tool button painted by hand as a rounded chip. setChip stores the title, the active state and an
 * optional icon, sets the accessible name, and asks for a new size and a repaint. sizeHint and
 * paintEvent use the same 12-point font, the same 12-pixel padding and the same icon spacing, so
 * the hinted width fits what is drawn. InstantPopup makes a press open the button's menu at once.
 */
#include "history/views/FilterChip.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

namespace {
constexpr int chipIconSize = 12;
constexpr int spacing = 4;
} // namespace

FilterChip::FilterChip(QWidget* parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
}

void FilterChip::setChip(const QString& title, bool isActive, const QString& icon)
{
    m_title = title;
    m_isActive = isActive;
    m_icon = icon;
    setAccessibleName(title);
    // A new title or icon changes sizeHint, so the layout has to be told before it repaints.
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const
{
    const QFontMetrics metrics(AppTheme::font(12));
    // For example, an icon with a title 40 pixels wide gives 12 + 16 + 40 + 12 + 4 = 84 pixels
    // across.
    const int iconWidth = m_icon.isEmpty() ? 0 : chipIconSize + spacing;
    // 12 of padding either side and 4 on the trailing side of the menu.
    return QSize(12 + iconWidth + metrics.horizontalAdvance(m_title) + 12 + 4, 6 + metrics.height() + 6);
}

void FilterChip::paintEvent(QPaintEvent*)
{
    const Appearance appearance = KitPainter::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The right 4 pixels stay outside the chip's shape, matching the trailing 4 added in sizeHint.
    const QRectF chip = QRectF(rect()).adjusted(0, 0, -4, 0);
    // The active look: the primary text colour at 0.2 behind and 0.3 around, so the chip reads in
    // the light appearance as well as the dark.
    const QColor ink = LoftPalette::primaryText().resolve(appearance);
    if (m_isActive) {
        KitPainter::fill(painter, KitPainter::rounded(chip, 4), AppTheme::withOpacity(ink, 0.2));
        KitPainter::innerStroke(painter, chip, 4, AppTheme::withOpacity(ink, 0.3));
    }
    qreal x = chip.left() + 12;
    if (!m_icon.isEmpty()) {
        const QColor iconColor = AppTheme::withOpacity(NamedColor::textSecondary().resolve(appearance), 0.8);
        const QPixmap symbol = Icons::tinted(m_icon, chipIconSize, iconColor, devicePixelRatioF());
        // The 12-pixel icon is centred vertically by placing its top 6 pixels above the chip's
        // centre.
        painter.drawPixmap(QPointF(x, chip.center().y() - chipIconSize / 2.0), symbol);
        x += chipIconSize + spacing;
    }
    painter.setFont(AppTheme::font(12));
    // An inactive title is drawn at 60% of the ink colour's opacity, so it looks quieter than an
    // active one.
    painter.setPen(m_isActive ? ink : AppTheme::withOpacity(ink, 0.6));
    painter.drawText(QRectF(x, chip.top(), chip.right() - x, chip.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

#include "moc_FilterChip.cpp"
