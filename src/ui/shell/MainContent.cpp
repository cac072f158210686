/*
 * Wraps one legacy tab's page in a vertical layout with uneven margins, and keeps the tab and page
 * so they can be looked up later.
 */
#include "ui/shell/MainContent.h"

#include <QVBoxLayout>

MainContent::MainContent(SidebarTab selectedTab, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_tab(selectedTab)
    , m_page(page)
{
    setObjectName(QStringLiteral("mainContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 22);
    layout->addWidget(page);
}

#include "moc_MainContent.cpp"
