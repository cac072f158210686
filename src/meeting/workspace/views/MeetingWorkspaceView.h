#pragma once

#include "meeting/model/MeetingRecords.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "meeting/workspace/MeetingWorkspaceState.h"
#include "meeting/workspace/views/MeetingDocumentPreviewView.h"

#include "ui/kit/LoftPillButton.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KitLabel;
class LoftPillButton;
class MeetingInlineNotice;
class MeetingPresentationCoordinator;
class MeetingSessionController;
class MeetingSetupTab;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class UrlOpener;
class UserDefaults;

// The screen of one open meeting: the header (Close, title, the tab switcher, Open presentation,
// the recording controls), the selected tab, the controller's error notice and the status footer.
// The Meeting and Transcripts tabs are built by the factories given with setTabFactory(); without
// one a tab shows a short placeholder.
class MeetingWorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactHeaderWidth = 1000;

    struct Options {
        // The desktop asks for reduced motion (no pulsing dot).
        bool reduceMotion = false;
        // The documents the user picks in the open panel; nothing when cancelled.
        std::function<std::optional<QStringList>(QWidget*)> chooseDocuments;
        // Gives a new view the factories of its Meeting and Transcripts tabs (setTabFactory()).
        std::function<void(MeetingWorkspaceView&)> installTabs;
        // The panels of the Setup tab's design editor; the desktop's when not given.
        MeetingDesignView::Options designOptions;
    };
    using TabFactory = std::function<QWidget*(MeetingSessionController&, MeetingWorkspaceView&)>;

    // `opener` opens a cited document's stored original in the desktop's application for it.
    MeetingWorkspaceView(MeetingSessionController& controller, MeetingPresentationCoordinator& presentation, UserDefaults& defaults,
                         UrlOpener& opener, std::function<void()> onClose, Options options, QWidget* parent = nullptr);

    MeetingSessionController& controller() const { return m_controller; }
    WorkspaceTab selectedTab() const { return m_selectedTab; }
    void selectTab(WorkspaceTab tab);
    // The Meeting tab's (conversation) or the Transcripts tab's (files) content.
    void setTabFactory(WorkspaceTab tab, TabFactory factory);
    QWidget* tabPane(WorkspaceTab tab) const;
    // The Setup tab's content, built now if it was not yet.
    MeetingSetupTab* setupTab();
    bool isClosing() const { return m_isClosing; }
    bool isCompact() const { return m_compact; }
    // The Meeting tab's column widths for its pane's width, from the stored requests.
    MeetingColumnWidths columnWidths(double paneWidth) const;

    // The header's controls and the notice, for the tests.
    QAbstractButton* closeButton() const { return m_close; }
    QWidget* recordingControls() const { return m_recording; }
    MeetingInlineNotice* errorNotice() const { return m_notice; }
    KitLabel* statusLabel() const { return m_status; }

    // The Start rule: refused with the consent message (Setup in front) until consent is given.
    void startRecording();
    void showImportPanel();
    // The sheet of a cited document at the cited page (page 1 without one); closing it deletes it.
    void showDocumentPreview(const MeetingReference& reference);
    MeetingDocumentPreviewView* documentPreview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class RecordingControls { none, processing, stop, start };

    QWidget* buildHeader();
    QWidget* buildFooter();
    void refresh();
    void refreshRecordingControls();
    void applyCompact();
    // The work that waits until the workspace has shown.
    void afterFirstPaint();
    void rebuildFilesPane();
    QCoro::Task<> closeMeeting();

    MeetingSessionController& m_controller;
    MeetingPresentationCoordinator& m_presentation;
    UserDefaults& m_defaults;
    UrlOpener& m_opener;
    std::function<void()> m_onClose;
    Options m_options;
    QHash<WorkspaceTab, TabFactory> m_factories;

    WorkspaceTab m_selectedTab;
    bool m_isClosing = false;
    bool m_compact = false;
    bool m_wasRecording = false;
    bool m_wasStarting = false;
    bool m_painted = false;
    RecordingControls m_shownControls = RecordingControls::none;

    LoftPillButton* m_close = nullptr;
    KitLabel* m_title = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QHash<WorkspaceTab, QAbstractButton*> m_tabButtons;
    QWidget* m_recording = nullptr;
    QStackedWidget* m_panes = nullptr;
    QScrollArea* m_setupPane = nullptr;
    MeetingSetupTab* m_setup = nullptr;
    QWidget* m_conversationPane = nullptr;
    QWidget* m_filesPane = nullptr;
    MeetingInlineNotice* m_notice = nullptr;
    QWidget* m_noticeRow = nullptr;
    QWidget* m_spinner = nullptr;
    KitLabel* m_status = nullptr;
    QPointer<MeetingDocumentPreviewView> m_preview;
};
