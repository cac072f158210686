/*
 * Placeholder page for a destination or legacy tab that has no page factory: a header with the
 * title over a glass card that pairs the symbol with a wrapped note. Its object name is
 * "emptyPage." followed by the given name, so "help" gives "emptyPage.help".
 */
#include "ui/shell/EmptyDestinationPage.h"

#include "ui/LoftPalette.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

EmptyDestinationPage::EmptyDestinationPage(const QString& name, const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyPage.") + name);
    setAccessibleName(tr("%1 (not available yet)").arg(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(new LoftPageHeader(title, tr("Not available yet."), this));
    auto* card = new LoftGlassCard(22, 24, this);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new SymbolTile(symbol, 34, 10, 16, card));
    auto* note = new KitLabel(tr("This page is not part of this version of Quillvoice yet."), AppTheme::font(13),
                              LoftPalette::secondaryText(), card);
    // Wrapping lets the note break onto more lines in a narrow page instead of widening it.
    note->setWordWrap(true);
    row->addWidget(note, 1);
    card->contentLayout()->addLayout(row);
    layout->addWidget(card);
    // The trailing stretch keeps the header and card at the top of the page.
    layout->addStretch();
}

#include "moc_EmptyDestinationPage.cpp"
