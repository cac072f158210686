#include "ui/kit/LoftGlassCard.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QVBoxLayout>

LoftGlassCard::LoftGlassCard(qreal radius, int padding, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void LoftGlassCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    KitPainter::fill(painter, KitPainter::rounded(rect(), m_radius), LoftPalette::cardFill().resolve(appearance));
    KitPainter::innerStroke(painter, rect(), m_radius, LoftPalette::hairline().resolve(appearance));
}
