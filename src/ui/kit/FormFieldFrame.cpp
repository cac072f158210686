/*
 * Paints a rounded box behind an input: the form background fill, an optional border stroke, and a
 * focus ring while the frame or its focus proxy has focus. setBorder stores the width and colour
 * and repaints. borderColor falls back to the theme border when no colour was given.
 */
#include "ui/kit/FormFieldFrame.h"

#include "ui/NamedColor.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

FormFieldFrame::FormFieldFrame(QWidget* parent)
    : QWidget(parent)
{
}

void FormFieldFrame::setBorder(qreal width, const std::optional<DynamicColor>& color)
{
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

QColor FormFieldFrame::borderColor(Appearance appearance) const
{
    return (m_borderColor ? *m_borderColor : NamedColor::themeBorder()).resolve(appearance);
}

void FormFieldFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    // Half the stroke lies outside the edge: keep it inside the widget.
    const qreal inset = m_borderWidth / 2.0;
    // A width of 2 insets the box by 1 on each side, so the stroke's outer half ends at the widget
    // edge.
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath shape = KitPainter::rounded(box, 8);
    KitPainter::fill(painter, shape, NamedColor::formBackground().resolve(appearance));
    // A width of zero draws no border, only the fill.
    if (m_borderWidth > 0)
        KitPainter::centredStroke(painter, shape, borderColor(appearance), m_borderWidth);
    // The frame usually hands its focus to the inner input, so the proxy's focus is checked too.
    if (hasFocus() || (focusProxy() && focusProxy()->hasFocus()))
        KitPainter::focusRing(painter, shape, appearance);
}

#include "moc_FormFieldFrame.cpp"
