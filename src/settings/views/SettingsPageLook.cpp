/*
 * Builds the widgets the settings pages share: a scrolling column, cards, symbol tiles, labels in
 * fixed fonts, and two colours that resolve per appearance. Each builder creates a new widget
 * under the given parent and returns it. The colours are created once and returned by reference.
 */
#include "settings/views/SettingsPageLook.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/SymbolTile.h"

#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout* SettingsPageLook::scrollingColumn(QWidget* owner, const QString& name)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    // The scroll area's name is derived from the owner's object name, so the owner should be named
    // before this call.
    scroll->setObjectName(owner->objectName() + QStringLiteral(".scroll"));
    scroll->setAccessibleName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the page fills its background, so whatever lies behind the scroll
    // area shows through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    scroll->setWidget(page);
    // The scroll area fills its page by default; the card behind the page shows through.
    page->setAutoFillBackground(false);
    return column;
}

LoftGlassCard* SettingsPageLook::card(QWidget* parent, qreal radius, int padding)
{
    auto* frame = new LoftGlassCard(radius, padding, parent);
    frame->contentLayout()->setSpacing(16);
    return frame;
}

SymbolTile* SettingsPageLook::symbol(const QString& name, int size, const DynamicColor& color, QWidget* parent, int frame)
{
    // A frame of 0 or less falls back to the symbol size. A 16-pixel symbol with no frame gets a
    // 16-pixel tile, while a frame of 24 centres it in 24 pixels.
    auto* tile = new SymbolTile(name, frame > 0 ? frame : size, 0, size, parent);
    tile->setColors(DynamicColor::fixed(Qt::transparent), color, 0);
    return tile;
}

KitLabel* SettingsPageLook::sectionTitle(const QString& text, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(16, QFont::DemiBold), NamedColor::textPrimary(), parent);
}

KitLabel* SettingsPageLook::rowTitle(const QString& text, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(14, QFont::Medium), NamedColor::textPrimary(), parent);
}

KitLabel* SettingsPageLook::rowSubtitle(const QString& text, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(12), NamedColor::textSecondary(), parent);
    label->setWordWrap(true);
    return label;
}

const DynamicColor& SettingsPageLook::orange()
{
    // Function-local statics are built on the first call, so every caller shares one DynamicColor.
    // The dark appearance gets the brighter shade and every other appearance the darker one.
    static const DynamicColor color(QStringLiteral("SystemOrange"), [](Appearance appearance) {
        return appearance == Appearance::dark ? QColor(255, 159, 10) : QColor(230, 126, 0);
    });
    return color;
}

const DynamicColor& SettingsPageLook::green()
{
    static const DynamicColor color(QStringLiteral("SystemGreen"), [](Appearance appearance) {
        return appearance == Appearance::dark ? QColor(48, 209, 88) : QColor(40, 167, 69);
    });
    return color;
}
