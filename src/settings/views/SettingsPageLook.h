#pragma once

#include "ui/DynamicColor.h"

#include <QString>

class KitLabel;
class LoftGlassCard;
class QVBoxLayout;
class QWidget;
class SymbolTile;

// The pieces the Privacy and storage and the Updates pages share: their cards, symbols, row and
// section texts, and the desktop's orange and green that mark warnings and success.
class SettingsPageLook {
public:
    // Fills `owner` with a frameless vertical scroll area (named after the owner, ".scroll") on
    // a clear background, read by screen readers as `name`, and answers the column of the page
    // inside it.
    static QVBoxLayout* scrollingColumn(QWidget* owner, const QString& name);
    // The card fill in a rounded rectangle with its hairline; the content padded on every edge
    // and 16 apart.
    static LoftGlassCard* card(QWidget* parent, qreal radius = 12, int padding = 16);
    // A symbol `size` pixels high in one colour, centred in a square frame of `frame` pixels
    // (`size` when 0), on no background.
    static SymbolTile* symbol(const QString& name, int size, const DynamicColor& color, QWidget* parent, int frame = 0);
    // Section title: 16 semibold in the primary text colour.
    static KitLabel* sectionTitle(const QString& text, QWidget* parent);
    // Row title: 14 medium, primary text colour. Row subtitle: 12, secondary colour, wrapping.
    static KitLabel* rowTitle(const QString& text, QWidget* parent);
    static KitLabel* rowSubtitle(const QString& text, QWidget* parent);

    static const DynamicColor& orange();
    static const DynamicColor& green();
};
