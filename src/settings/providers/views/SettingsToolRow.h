#pragma once

#include <QWidget>

class AccentSwitchToggleStyle;
class ProviderCard;
class QGraphicsOpacityEffect;
class SettingsToolsViewModel;
class Tool;

// One voice tool in the Tools list: its icon, name and description, its switch, and for AI Edit a
// note on how to use it. The row is dimmed while the tool is off. Flipping the switch goes through
// the list's rule, so it may stay off (the list then asks for the key).
class SettingsToolRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int descriptionMaxWidth = 500;

    SettingsToolRow(Tool& tool, SettingsToolsViewModel& tools, QWidget* parent = nullptr);

    AccentSwitchToggleStyle* toggle() const { return m_toggle; }
    qreal contentOpacity() const;

private:
    void refresh();

    Tool& m_tool;
    AccentSwitchToggleStyle* m_toggle;
    QGraphicsOpacityEffect* m_opacity;
};
