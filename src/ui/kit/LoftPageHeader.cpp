/*
 * Stacks a large title over a wrapping subtitle, with no outer margins and 4 px between the two.
 */
#include "ui/kit/LoftPageHeader.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"

#include <QVBoxLayout>

LoftPageHeader::LoftPageHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_title(new KitLabel(title, AppTheme::font(30, QFont::Bold), LoftPalette::primaryText(), this))
    , m_subtitle(new KitLabel(subtitle, AppTheme::font(14), LoftPalette::secondaryText(), this))
{
    m_title->setAccessibleName(title);
    // Only the subtitle wraps; the title stays on one line.
    m_subtitle->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

#include "moc_LoftPageHeader.cpp"
