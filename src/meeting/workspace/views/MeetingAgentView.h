#pragma once

#include "meeting/model/MeetingSession.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AccentSwitchToggleStyle;
class KitLabel;
class LoftPillButton;
class MeetingInlineNotice;
class MeetingLibrary;
class MeetingLibraryList;
class MeetingLibraryListModel;
class QLineEdit;
class QMessageBox;
class QStackedWidget;
class QTimer;

// The meetings page: the saved meetings of the library with a search, New meeting, and per meeting
// Open, Reveal saved files and Delete; the module's on/off switch. While a meeting is open the
// page shows its workspace instead and tells the main window so. A workspace whose meeting could
// not be saved when the page was left is shown again when the page comes back.
class MeetingAgentView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MeetingLibrary& library;
        MeetingWorkspaceHost::Services host;
        // Tells the main window whether a workspace is open.
        std::function<void(bool)> setWorkspaceOpen;
        // Opens a folder in the file manager.
        std::function<void(QString)> revealFolder;
    };

    explicit MeetingAgentView(Services services, QWidget* parent = nullptr);
    ~MeetingAgentView() override;

    bool isModuleEnabled() const;
    void setModuleEnabled(bool enabled);
    QString searchText() const;
    void setSearchText(const QString& text);
    // The meetings the list shows now, in order.
    QList<MeetingSession> shownMeetings() const;
    MeetingLibraryList* list() const { return m_list; }
    MeetingWorkspaceHost* workspace() const { return m_host; }
    QMessageBox* deleteAlert() const { return m_deleteAlert; }

    void createMeeting();
    void openMeeting(const MeetingSession& session);
    void revealMeeting(const MeetingSession& session);
    void askToDelete(const MeetingSession& session);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showWorkspace(MeetingSessionController& controller);
    void prepareNextFace();
    void closeWorkspace();
    void refresh();
    void showRows();

    Services m_services;
    QStackedWidget* m_pages;
    QWidget* m_listPage;
    AccentSwitchToggleStyle* m_enabled;
    LoftPillButton* m_create;
    QWidget* m_offState;
    QWidget* m_onState;
    KitLabel* m_count;
    QLineEdit* m_search;
    MeetingInlineNotice* m_notice;
    QStackedWidget* m_content;
    QWidget* m_listArea;
    QWidget* m_emptyState;
    QWidget* m_loading;
    MeetingLibraryListModel* m_model;
    MeetingLibraryList* m_list;
    KitLabel* m_noMatch;
    QPointer<MeetingWorkspaceHost> m_host;
    // The faces of a meeting's workspace not yet prepared, one per free turn once the page shows.
    QList<QFont> m_facesToPrepare;
    QTimer* m_prepareFaces = nullptr;
    QMessageBox* m_deleteAlert = nullptr;
    std::optional<MeetingSession> m_meetingToDelete;
};
