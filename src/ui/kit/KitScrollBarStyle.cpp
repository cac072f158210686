/*
 * Turns scroll bars into a bare capsule handle and passes every other control to the wrapped
 * style. pixelMetric fixes the bar's thickness and the handle's least length. subControlRect lays
 * out the groove, handle and both page areas from one shared span calculation. drawComplexControl
 * paints only the handle and takes its rect from subControlRect, so the painted handle and the
 * part that reacts to the mouse agree. Arrow and first/last buttons get empty rects, so the track
 * spans the whole bar.
 */
#include "ui/kit/KitScrollBarStyle.h"

#include "ui/Appearance.h"
#include "ui/kit/KitPainter.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// The handle's span along the bar: its length follows the share of the content that shows, and
// its start the scroll position.
struct HandleSpan {
    int start = 0;
    int length = 0;
};

HandleSpan handleSpan(const QStyleOptionSlider& bar, int trackLength)
{
    // Computed in 64 bits so that maximum - minimum cannot overflow int at extreme ranges.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    if (range <= 0 || trackLength <= 0)
        return {0, qMax(0, trackLength)};
    // A negative page step counts as zero, giving a zero length that the bound below lifts to the
    // minimum.
    const qint64 page = qMax(0, bar.pageStep);
    int length = int(qint64(trackLength) * page / (range + page));
    length = qBound(qMin(KitScrollBarStyle::minimumHandleLength, trackLength), length, trackLength);
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, trackLength - length, bar.upsideDown);
    return {start, length};
}

// A part of the bar along its length, full across.
QRect slice(const QStyleOptionSlider& bar, int start, int length)
{
    const QRect& r = bar.rect;
    // A horizontal slice runs along x and a vertical one along y; a negative length becomes an
    // empty rect.
    if (bar.orientation == Qt::Horizontal)
        return QRect(r.left() + start, r.top(), qMax(0, length), r.height());
    return QRect(r.left(), r.top() + start, r.width(), qMax(0, length));
}

} // namespace

KitScrollBarStyle::KitScrollBarStyle(QStyle* base)
    : QProxyStyle(base)
{
}

void KitScrollBarStyle::install()
{
    // Only a widget application has styles to set. The second check stops a repeated call from
    // stacking one proxy on another.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || qobject_cast<KitScrollBarStyle*>(QApplication::style()))
        return;
    // A fresh copy of the style in use goes underneath; the application owns the new style and
    // drops the old one.
    QApplication::setStyle(new KitScrollBarStyle(QStyleFactory::create(QApplication::style()->name())));
}

int KitScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return thickness;
    case PM_ScrollBarSliderMin:
        return minimumHandleLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect KitScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                        const QWidget* widget) const
{
    // Anything other than a scroll bar that carries slider options goes to the base style.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int trackLength = horizontal ? bar->rect.width() : bar->rect.height();
    const HandleSpan handle = handleSpan(*bar, trackLength);
    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove:
        rect = bar->rect;
        break;
    case SC_ScrollBarSlider:
        rect = slice(*bar, handle.start, handle.length);
        break;
    case SC_ScrollBarSubPage:
        rect = slice(*bar, 0, handle.start);
        break;
    case SC_ScrollBarAddPage:
        // The add page is whatever follows the handle up to the track's end; it is empty when the
        // handle fills the track.
        rect = slice(*bar, handle.start + handle.length, trackLength - handle.start - handle.length);
        break;
    default:
        // No arrow buttons and no first/last buttons.
        return QRect();
    }
    // Slices are measured from the left, so for a right-to-left horizontal bar visualRect mirrors
    // them within the bar.
    return horizontal ? visualRect(bar->direction, bar->rect, rect) : rect;
}

void KitScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A bar with nothing to scroll, or a disabled one, draws nothing at all, not even its handle.
    if (bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
        return;

    // Hover and press count only while the handle itself is the active sub-control, not the page
    // areas.
    const bool onHandle = bar->activeSubControls & SC_ScrollBarSlider;
    const bool dragged = onHandle && (bar->state & State_Sunken);
    const bool hovered = onHandle && (bar->state & State_MouseOver);
    // White in the dark appearance and black in the light one, then faded: 0.55 while dragged,
    // 0.42 under the pointer, 0.26 at rest.
    QColor colour = appearanceOf(bar->palette) == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    colour.setAlphaF(dragged ? 0.55F : hovered ? 0.42F : 0.26F);

    // The handle sits 2 px inside the bar on every side, a capsule across its thickness.
    const QRectF handle = QRectF(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    // A bar 4 px or less across has no handle left after the inset.
    if (handle.width() <= 0 || handle.height() <= 0)
        return;
    // Save and restore keep antialiasing from leaking into the caller's painter state.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    KitPainter::fill(*painter, KitPainter::capsule(handle), colour);
    painter->restore();
}

#include "moc_KitScrollBarStyle.cpp"
