#pragma once

#include "settings/pages/SettingsTab.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class LoftGlassCard;
class LoftPageHeader;
class LoftSidebarCard;
class QBoxLayout;
class QButtonGroup;
class QGridLayout;
class QVariantAnimation;
class QuillvoiceSettingsBackdrop;
class Scheduler;
class SettingsViewModel;

// The settings content, the page of the main window's Settings destination: the page header,
// a sidebar of cards for the providers, preferences, privacy and updates tabs, and the page of
// the selected tab beside it, over a backdrop of its own. The page of a tab comes from the
// factory given for it and is made afresh each time its tab is selected; a tab without a
// factory shows a page saying it is not available yet.
//
// The selection lives in the view-model: a card click selects its tab (the new page fades in
// over 0.2 seconds); a pending tab written by another screen is applied when the view comes on
// screen and on each request for the Settings page while it is shown, without a fade.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;
    using Pages = QHash<SettingsTab, PageFactory>;

    static constexpr int sidebarWidth = 260;
    // Narrower than the sidebar, the gap and this much page, the cards stand in two columns above
    // the page instead of beside it.
    static constexpr int minimumPageWidth = 440;
    static constexpr int cardFadeMs = 200;
    // How long after coming on screen the view makes the fade's picture ready.
    static constexpr int picturePreparationDelayMs = 100;
    // How much of the picture's new memory one turn of the event loop touches.
    static constexpr int picturePartBytes = 1 << 20;

    // `scheduler` times the preparation of the fade's picture.
    SettingsView(SettingsViewModel& viewModel, Pages pages, Scheduler& scheduler, QWidget* parent = nullptr);

    SettingsViewModel& viewModel() const { return m_model; }
    SettingsTab selectedTab() const;
    // The page of the selected tab.
    QWidget* currentPage() const { return m_page; }
    // The sidebar card of a tab; none for the tabs without one.
    LoftSidebarCard* card(SettingsTab tab) const;
    QuillvoiceSettingsBackdrop* backdrop() const { return m_backdrop; }
    LoftPageHeader* header() const { return m_header; }
    // Whether the page is fading in after a card click.
    bool isFading() const;
    // Whether the cards stand above the page (a narrow window) rather than beside it.
    bool isStacked() const { return m_stacked; }
    // The buffer a fading page is drawn from, the same for every fade; made ready the size of
    // the page shortly after the view comes on screen.
    const QImage& fadePicture() const { return m_picture; }
    // Whether all of that buffer's memory has been touched, so that no fade waits for it.
    bool isFadePictureReady() const { return !m_picture.isNull() && m_preparedRows >= m_picture.height(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageFade;

    // Gives the fade's picture the size `size` at `ratio` device pixels a point, reusing its
    // memory when the size is the same; new memory is touched at once, or a part a turn.
    QImage& fitPicture(QSize size, qreal ratio, bool inParts);
    void preparePicture();
    void prepareNextPart();
    QWidget* buildSidebar();
    void showPage(bool animated);
    void updateCards();
    void setStacked(bool stacked);

    SettingsViewModel& m_model;
    Pages m_pages;
    Scheduler& m_scheduler;
    QuillvoiceSettingsBackdrop* m_backdrop;
    LoftPageHeader* m_header = nullptr;
    QButtonGroup* m_cards;
    LoftGlassCard* m_pageArea = nullptr;
    LoftGlassCard* m_sidebar = nullptr;
    QWidget* m_sidebarTitle = nullptr;
    QWidget* m_appName = nullptr;
    QGridLayout* m_cardGrid = nullptr;
    QBoxLayout* m_row = nullptr;
    bool m_stacked = false;
    QPointer<QWidget> m_page;
    PageFade* m_fade = nullptr;
    QImage m_picture;
    int m_preparedRows = 0;
    QVariantAnimation* m_fadeAnimation;
    bool m_cardClicked = false;
};
