/*
 * Paints a fixed square in one of two ways. When a window icon is set, it draws that icon clipped
 * to a rounded rectangle. Otherwise it fills the rectangle with the accent colour and centres a
 * tinted symbol on it.
 */
#include "ui/kit/ApplicationIconView.h"

#include "ui/AppAccentColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QApplication>
#include <QPainter>

ApplicationIconView::ApplicationIconView(int size, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setFixedSize(size, size);
}

void ApplicationIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = KitPainter::rounded(rect(), m_radius);
    // Clipping gives the window icon the rounded corners as well.
    painter.setClipPath(shape);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, rect());
        // Returning here skips the fallback drawing.
        return;
    }
    const Appearance appearance = KitPainter::appearance(this);
    painter.fillPath(shape, AppAccentColor::provide(appearance));
    // The symbol takes the middle five eighths of the square.
    const int symbol = qRound(width() * 0.625);
    // The ink is black in the dark appearance and white otherwise.
    const QColor ink = appearance == Appearance::dark ? Qt::black : Qt::white;
    const qreal inset = (width() - symbol) / 2.0;
    painter.drawPixmap(QPointF(inset, inset), Icons::tinted(QStringLiteral("StatusBarIcon"), symbol, ink, devicePixelRatioF()));
}

#include "moc_ApplicationIconView.cpp"
