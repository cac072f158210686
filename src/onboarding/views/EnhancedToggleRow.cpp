/*
 * Puts a switch in the card's trailing slot. A change made by the user recolours the row and is
 * passed on as toggled(). setOn changes the switch without emitting anything. look() builds the
 * colours from the accent while the switch is on and from orange while it is off, on an unchanged
 * neutral card fill.
 */
#include "onboarding/views/EnhancedToggleRow.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AccentSwitchToggleStyle.h"

#include <QHBoxLayout>

// Passes 2 as the line count, so the base class caps the description at two lines.
EnhancedToggleRow::EnhancedToggleRow(const QString& icon, const QString& title, const QString& description, bool isOn, QWidget* parent)
    : EnhancedRowCard(icon, title, description, 2, parent)
    , m_switch(new AccentSwitchToggleStyle(title, this))
{
    m_switch->setChecked(isOn);
    trailing()->addWidget(m_switch);
    // The row is recoloured before toggled() is emitted, so listeners already see the new look.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        refreshLook();
        emit toggled(on);
    });
    refreshLook();
}

bool EnhancedToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void EnhancedToggleRow::setOn(bool on)
{
    if (on == m_switch->isChecked())
        return;
    // Blocking the switch's signals keeps a change made in code from emitting toggled() or
    // reaching the lambda above. That is why refreshLook() is called here directly.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    refreshLook();
}

EnhancedRowCard::Look EnhancedToggleRow::look(Appearance appearance) const
{
    const bool on = isOn();
    const QColor accent = NamedColor::accent().resolve(appearance);
    const QColor card = NamedColor::cardBackground().resolve(appearance);
    // While off, the tile, border, symbol and description all turn orange, so the row reads as a
    // warning.
    const QColor tile = on ? accent : orange();
    Look look;
    look.fillStart = AppTheme::withOpacity(card, 0.75);
    look.fillEnd = AppTheme::withOpacity(card, 0.60);
    look.border = on ? AppTheme::withOpacity(NamedColor::cardBorder().resolve(appearance), 0.45) : AppTheme::withOpacity(orange(), 0.50);
    look.tileStart = AppTheme::withOpacity(tile, on ? 0.24 : 0.36);
    look.tileEnd = AppTheme::withOpacity(tile, 0.20);
    look.tileBorder = on ? AppTheme::withOpacity(accent, 0.35) : AppTheme::withOpacity(orange(), 0.55);
    look.tileShadow = on ? AppTheme::withOpacity(accent, 0.28) : AppTheme::withOpacity(orange(), 0.33);
    look.symbol = on ? AppTheme::withOpacity(Qt::white, 0.92) : AppTheme::withOpacity(orange(), 0.92);
    look.description = on ? AppTheme::withOpacity(NamedColor::textSecondary().resolve(appearance), 0.92)
                          : AppTheme::withOpacity(orange(), 0.85);
    return look;
}

#include "moc_EnhancedToggleRow.cpp"
