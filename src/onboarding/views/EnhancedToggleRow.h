#pragma once

#include "onboarding/views/EnhancedRowCard.h"

class AccentSwitchToggleStyle;

// A welcome-screen card with a switch for one setting; switched off it reads as a warning in
// orange. It reports only through its switch's toggled() signal.
class EnhancedToggleRow : public EnhancedRowCard {
    Q_OBJECT

public:
    EnhancedToggleRow(const QString& icon, const QString& title, const QString& description, bool isOn, QWidget* parent = nullptr);

    AccentSwitchToggleStyle* toggle() const { return m_switch; }
    bool isOn() const;
    void setOn(bool on);

signals:
    void toggled(bool on);

protected:
    Look look(Appearance appearance) const override;

private:
    AccentSwitchToggleStyle* m_switch;
};
