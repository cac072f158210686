/*
 * Puts an optional heading over a body layout inside the glass card's padded content layout, 16 px
 * apart. The heading layout is built only when a title or subtitle is given, so a bare card holds
 * just the body, and a label that is not given stays null.
 */
#include "ui/kit/LoftSectionCard.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"

#include <QVBoxLayout>

LoftSectionCard::LoftSectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle, qreal radius,
                                 int padding, QWidget* parent)
    : LoftGlassCard(radius, padding, parent)
    , m_body(new QVBoxLayout)
{
    contentLayout()->setSpacing(16);
    if (title || subtitle) {
        auto* heading = new QVBoxLayout;
        heading->setSpacing(4);
        if (title) {
            m_title = new KitLabel(*title, AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), this);
            heading->addWidget(m_title);
        }
        if (subtitle) {
            m_subtitle = new KitLabel(*subtitle, AppTheme::font(13), LoftPalette::secondaryText(), this);
            m_subtitle->setWordWrap(true);
            heading->addWidget(m_subtitle);
        }
        contentLayout()->addLayout(heading);
    }
    // The body has no margins or spacing of its own, so its children sit at the card's padding.
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    contentLayout()->addLayout(m_body);
}

#include "moc_LoftSectionCard.cpp"
