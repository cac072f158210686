#include "ui/kit/LoftGlassCard.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

LoftGlassCard::LoftGlassCard(qreal radius, int padding, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void LoftGlassCard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    // A card far taller than the part being painted (a long list in a scrolled page) is drawn as
    // the band around that part: the painter clips the rest away in any case, corners and edges
    // beyond the band included, but the rasteriser's work grows with the height of the shape.
    QRectF shape = rect();
    const QRect painted = event->rect();
    const qreal margin = m_radius + 2;
    shape.setTop(std::max(shape.top(), painted.top() - margin));
    shape.setBottom(std::min(shape.bottom(), painted.bottom() + 1 + margin));
    KitPainter::fill(painter, KitPainter::rounded(shape, m_radius), LoftPalette::cardFill().resolve(appearance));
    KitPainter::innerStroke(painter, shape, m_radius, LoftPalette::hairline().resolve(appearance));
}

#include "moc_LoftGlassCard.cpp"
