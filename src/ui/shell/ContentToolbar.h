#pragma once

#include <QWidget>

#include <functional>

class ContentView;
class KitLabel;
class QMenu;
class QAction;
class LoftPillButton;
class SymbolToolButton;

// The main window's toolbar: the sidebar button at the leading edge; the version; then the
// "Support" link, the share button, the appearance button and the "More" menu (the see-through
// window switch and the older tabs). Every control acts on the shell.
class ContentToolbar : public QWidget {
    Q_OBJECT
public:
    // The address the "Support" link opens.
    static const char* const supportAddress;

    ContentToolbar(ContentView& shell, const std::function<QWidget*(QWidget*)>& shareButton, QWidget* parent = nullptr);

    SymbolToolButton* sidebarButton() const { return m_sidebarButton; }
    LoftPillButton* supportButton() const { return m_supportButton; }
    SymbolToolButton* appearanceButton() const { return m_appearanceButton; }
    SymbolToolButton* moreButton() const { return m_moreButton; }
    QMenu* moreMenu() const { return m_moreMenu; }
    QAction* transparentWindowAction() const { return m_transparentAction; }

private:
    void refresh();
    // Opens the "More" menu below its button, their right edges together.
    void openMoreMenu();

    ContentView& m_shell;
    SymbolToolButton* m_sidebarButton;
    KitLabel* m_version;
    LoftPillButton* m_supportButton;
    SymbolToolButton* m_appearanceButton;
    SymbolToolButton* m_moreButton;
    QMenu* m_moreMenu;
    QAction* m_transparentAction;
};
