#pragma once

#include "navigation/SidebarTab.h"

#include <QWidget>

// The page of one older tab, as the legacy sheet shows it: the page the shell's pages give for
// the tab (or an empty one), 10 pixels from the sides, 12 from the top and 22 from the bottom.
class MainContent : public QWidget {
    Q_OBJECT
public:
    MainContent(SidebarTab selectedTab, QWidget* page, QWidget* parent = nullptr);

    SidebarTab selectedTab() const { return m_tab; }
    QWidget* page() const { return m_page; }

private:
    SidebarTab m_tab;
    QWidget* m_page;
};
