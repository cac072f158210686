#pragma once

#include <QWidget>

#include <functional>

class KitLabel;
class StyledButton;
class SymbolTile;

// A card of the Privacy and storage page for one permission: its symbol, title and description,
// and on the right "Granted", or "Required" with an "Enable" button that runs `onOpenSettings`.
// Titles and descriptions are shown as given.
class PermissionStatusCard : public QWidget {
    Q_OBJECT
public:
    PermissionStatusCard(const QString& icon, const QString& title, const QString& description, bool isGranted,
                         std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    bool isGranted() const { return m_granted; }
    void setGranted(bool granted);

    QString statusText() const;
    // The symbol on the card's tile.
    QString symbol() const;
    StyledButton* enableButton() const { return m_enable; }

private:
    bool m_granted = false;
    std::function<void()> m_onOpenSettings;
    SymbolTile* m_icon;
    SymbolTile* m_statusSymbol;
    KitLabel* m_status;
    StyledButton* m_enable;
};
