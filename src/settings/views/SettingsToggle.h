#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AccentSwitchToggleStyle;
class KitLabel;

// The settings pages' row for one on/off setting: the title with a description under it, and the
// switch at the trailing edge. The row keeps no value of its own: the switch shows what the
// binding's getter returns, and a flip hands the new value to the setter, then shows the getter's
// answer again (so a setter that refuses or changes the value is shown as it left it). The row
// sets no margins or background; the page places it. The switch is named
// "settingsToggle.switch" inside the row.
class SettingsToggle : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    SettingsToggle(const QString& title, const QString& description, Binding isOn, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString description() const { return m_description; }
    bool isOn() const;
    AccentSwitchToggleStyle* toggle() const { return m_toggle; }
    KitLabel* titleLabel() const { return m_titleLabel; }
    KitLabel* descriptionLabel() const { return m_descriptionLabel; }

    // Shows the binding's current value (also done each time the row is shown).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_title;
    QString m_description;
    Binding m_isOn;
    KitLabel* m_titleLabel;
    KitLabel* m_descriptionLabel;
    AccentSwitchToggleStyle* m_toggle;
};
