#pragma once

#include "meeting/workspace/views/MeetingWorkspaceView.h"

#include <QWidget>

class MeetingPresentationCoordinator;
class MeetingPresentationThemeStore;
class MeetingSessionController;
class MeetingWorkspaceAutosave;
class MeetingWorkspaces;
class Scheduler;
class UserDefaults;

// The root of one open meeting on the meetings page: the workspace view with its controller and
// presentation window, and the autosave of its fields. When it goes (Close, or another page of
// the main window) it closes the presentation window and hands the controller back to be closed
// and saved.
class MeetingWorkspaceHost : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MeetingWorkspaces& workspaces;
        MeetingPresentationThemeStore& themes;
        Scheduler& scheduler;
        UserDefaults& defaults;
        UrlOpener& urlOpener;
        MeetingWorkspaceView::Options options;
    };

    MeetingWorkspaceHost(MeetingSessionController& controller, Services services, std::function<void()> onClose, QWidget* parent = nullptr);
    ~MeetingWorkspaceHost() override;

    MeetingSessionController& controller() const { return m_controller; }
    MeetingWorkspaceView* view() const { return m_view; }
    MeetingPresentationCoordinator& presentation() const { return *m_presentation; }
    MeetingWorkspaceAutosave& autosave() const { return *m_autosave; }

private:
    MeetingSessionController& m_controller;
    MeetingWorkspaces& m_workspaces;
    MeetingPresentationCoordinator* m_presentation;
    MeetingWorkspaceAutosave* m_autosave;
    MeetingWorkspaceView* m_view;
};
