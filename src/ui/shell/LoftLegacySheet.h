#pragma once

#include "navigation/SidebarTab.h"

#include <QDialog>

class LoftDialogChrome;
class MainContent;

// The sheet that shows one older tab's page (the task board or the help page) over the main
// window: dialog chrome titled with the tab, "More from Quillvoice." below, and "Done". Done and
// Escape close it. Window-modal; open it with open(), never exec().
class LoftLegacySheet : public QDialog {
    Q_OBJECT
public:
    LoftLegacySheet(SidebarTab destination, QWidget* page, QWidget* parent);

    SidebarTab destination() const { return m_destination; }
    LoftDialogChrome* chrome() const { return m_chrome; }
    MainContent* content() const { return m_content; }

private:
    SidebarTab m_destination;
    LoftDialogChrome* m_chrome;
    MainContent* m_content;
};
