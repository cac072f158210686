#pragma once

#include <QWidget>

class ModeSelectionCoordinator;
class ModesViewModel;
class QLabel;
class QMenu;
class QToolButton;

// The tray popover's mode override picker: which AI mode applies to dictations now, and a menu
// to force one mode for every dictation or to switch the override off. Follows the coordinator
// and the modes list; keeps no state of its own.
class ModeOverrideView : public QWidget {
    Q_OBJECT

public:
    ModeOverrideView(ModeSelectionCoordinator& coordinator, ModesViewModel& modes, QWidget* parent = nullptr);

    // The menu as it is built for the current state (rebuilt before it opens).
    QMenu* menu() const { return m_menu; }
    QLabel* currentModeLabel() const { return m_current; }
    void rebuildMenu();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ModeSelectionCoordinator& m_coordinator;
    ModesViewModel& m_modes;
    QLabel* m_current = nullptr;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};
