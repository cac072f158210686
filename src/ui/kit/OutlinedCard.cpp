/*
 * A container widget that lays its content out in one padded row and paints a rounded card behind
 * it: a 55 % window-base fill with a hairline stroke inside the edge. formTextField() wraps a line
 * edit in such a card, styled so that only the card's look shows.
 */
#include "ui/kit/OutlinedCard.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

OutlinedCard::OutlinedCard(qreal cornerRadius, int padding, QWidget* parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
    , m_layout(new QHBoxLayout(this))
{
    // The same padding on all four sides; the children are spaced 8 px apart.
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
}

OutlinedCard* OutlinedCard::formTextField(QLineEdit* field, QWidget* parent)
{
    auto* card = new OutlinedCard(14, 12, parent);
    field->setFrame(false);
    field->setFont(AppTheme::font(14));
    // The card draws the field's outline, so the platform focus rectangle is turned off.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setAutoFillBackground(false);
    PaletteBinding::bind(field, QPalette::Text, LoftPalette::primaryText());
    // A transparent Base keeps the line edit from painting over the card's fill.
    PaletteBinding::bind(field, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    card->contentLayout()->addWidget(field);
    // Focusing the card, e.g. through a label buddy or setFocus(), moves focus to the field.
    card->setFocusProxy(field);
    return card;
}

void OutlinedCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    // The fill is painted first so the hairline stroke lands on top of it.
    KitPainter::fill(painter, KitPainter::rounded(rect(), m_radius), AppTheme::withOpacity(LoftPalette::windowBase().resolve(appearance), 0.55));
    KitPainter::innerStroke(painter, rect(), m_radius, LoftPalette::hairline().resolve(appearance));
}

#include "moc_OutlinedCard.cpp"
