/*
 * A tool button whose icon is a symbol tinted in the primary text colour of its appearance. The
 * icon is rebuilt on construction, on setSymbol() and after every palette change, including those
 * PaletteBinding makes when it updates ButtonText.
 */
#include "ui/kit/SymbolToolButton.h"

#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QEvent>

SymbolToolButton::SymbolToolButton(const QString& symbol, const QString& accessibleName, QWidget* parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    // retint() reads the icon width, so the icon size must be set before it runs.
    setIconSize(QSize(18, 18));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    PaletteBinding::bind(this, QPalette::ButtonText, LoftPalette::primaryText());
    retint();
}

void SymbolToolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    retint();
}

void SymbolToolButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // The base class handles the event first; a palette change is when a new appearance can show
    // up, so the icon is re-tinted.
    if (event->type() == QEvent::PaletteChange)
        retint();
}

void SymbolToolButton::retint()
{
    // The square icon's pixel size is the icon size's width.
    setIcon(Icons::tintedIcon(m_symbol, iconSize().width(), LoftPalette::primaryText().resolve(KitPainter::appearance(this))));
}

#include "moc_SymbolToolButton.cpp"
