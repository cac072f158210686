#include "ui/kit/GlassCapsuleButton.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int symbolSize = 14;
constexpr int spacing = 8;
constexpr int verticalPadding = 11;
} // namespace

GlassCapsuleButton::GlassCapsuleButton(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    setFont(AppTheme::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GlassCapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + symbolSize + spacing + 40, qMax(metrics.height(), symbolSize) + 2 * verticalPadding);
}

QSize GlassCapsuleButton::minimumSizeHint() const
{
    return sizeHint();
}

void GlassCapsuleButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlassCapsuleButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlassCapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QPainterPath shape = KitPainter::capsule(QRectF(rect()).adjusted(1, 1, -1, -1));
    KitPainter::glass(painter, shape, appearance, true, m_hovered, isDown());
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);
    const QColor foreground = LoftPalette::primaryText().resolve(appearance);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    qreal x = (width() - (textWidth + symbolSize + spacing)) / 2.0;
    painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2.0), Icons::tinted(m_symbol, symbolSize, foreground, devicePixelRatioF()));
    x += symbolSize + spacing;
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
