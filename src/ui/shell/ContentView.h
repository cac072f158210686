#pragma once

#include "navigation/SidebarTab.h"
#include "ui/Appearance.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/shell/LoftLegacySheet.h"
#include "ui/shell/QuillvoiceDestination.h"
#include "ui/shell/ShellPages.h"

#include <QPointer>

#include <optional>

class ContentToolbar;
class KitDivider;
class LoftSidebarCard;
class LoftTitlebarHeightReader;
class NotificationCenter;
class QButtonGroup;
class QVariantAnimation;
class QScrollArea;
class QStackedWidget;
class UserDefaults;

// The main window's content: the toolbar, the sidebar of the nine destinations beside the page of
// the selected one, over the window backdrop, and the legacy sheet for the statistics screen, the
// task board and the help page. Other screens move it with "NavigateToTab" (a SidebarTab as object) and
// "ShowSettings"; the appearance and the see-through window are the stored settings
// `selectedTheme` and `quillVoiceTransparentWindow` (without a stored choice the appearance
// follows the desktop). Only the selected page exists: switching destinations deletes the
// previous page with its state.
class ContentView : public LoftWindowBackdrop {
    Q_OBJECT
public:
    ContentView(ShellPages pages, UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent = nullptr);
    ~ContentView() override;

    QuillvoiceDestination selection() const { return m_selection; }
    void select(QuillvoiceDestination destination);
    std::optional<SidebarTab> legacyDestination() const { return m_legacyDestination; }
    // Routes an older tab to a destination, or opens the legacy sheet for activity (the statistics
    // screen; the Activity destination is the dashboard), tasks and help.
    void openLegacyTab(SidebarTab tab);

    bool isSidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);
    // Whether the sidebar column shows now (hidden while a meeting workspace is open).
    bool isSidebarShown() const;
    bool isMeetingWorkspaceOpen() const { return m_meetingWorkspaceOpen; }
    // Set by the meetings page while a meeting's workspace is open; ignored once the window is
    // being destroyed.
    void setMeetingWorkspaceOpen(bool open);

    bool isDarkMode() const;
    void setDarkMode(bool dark);
    bool isTransparentWindow() const;
    void setTransparentWindow(bool transparent);
    Appearance appearance() const { return isDarkMode() ? Appearance::dark : Appearance::light; }

    qreal titlebarHeight() const { return m_titlebarHeight; }
    QWidget* currentPage() const { return m_page; }
    LoftLegacySheet* legacySheet() const { return m_sheet; }
    ContentToolbar* toolbar() const { return m_toolbar; }
    LoftSidebarCard* sidebarCard(QuillvoiceDestination destination) const;
    QWidget* sidebarColumn() const;

    // "v", the short version ("1.0" when missing), ".", the build ("1" when missing).
    static QString appVersionText(const QString& shortVersion, const QString& build);
    // The same for this program.
    static QString appVersionText();

    QSize minimumSizeHint() const override { return QSize(820, 560); }
    QSize sizeHint() const override { return QSize(1088, 699); }

signals:
    void selectionChanged(QuillvoiceDestination destination);
    void legacyDestinationChanged();
    void sidebarVisibilityChanged();
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildSidebar();
    void showPage();
    void applyAppearance();
    void updateSidebarColumn(bool animated);
    void closeSheet();

    ShellPages m_pages;
    UserDefaults& m_defaults;
    QuillvoiceDestination m_selection = QuillvoiceDestination::activity;
    std::optional<SidebarTab> m_legacyDestination;
    bool m_sidebarVisible = true;
    bool m_meetingWorkspaceOpen = false;
    // Set once the destructor runs: the pages' last reports change nothing any more.
    bool m_tearingDown = false;
    qreal m_titlebarHeight = 52;

    ContentToolbar* m_toolbar;
    LoftTitlebarHeightReader* m_reader;
    QScrollArea* m_sidebar;
    KitDivider* m_sidebarDivider;
    QButtonGroup* m_cards;
    QStackedWidget* m_pageHost;
    QPointer<QWidget> m_page;
    QPointer<LoftLegacySheet> m_sheet;
    QVariantAnimation* m_sidebarAnimation;
};
