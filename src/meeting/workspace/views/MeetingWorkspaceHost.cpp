#include "meeting/workspace/views/MeetingWorkspaceHost.h"

#include "meeting/presentation/views/MeetingPresentationCoordinator.h"
#include "meeting/workspace/MeetingWorkspaceState.h"
#include "meeting/workspace/MeetingWorkspaces.h"

#include <QVBoxLayout>

MeetingWorkspaceHost::MeetingWorkspaceHost(MeetingSessionController& controller, Services services, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_workspaces(services.workspaces)
    , m_presentation(new MeetingPresentationCoordinator(services.themes, this))
    , m_autosave(new MeetingWorkspaceAutosave(controller, services.scheduler, this))
{
    setObjectName(QStringLiteral("meeting.workspaceHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new MeetingWorkspaceView(controller, *m_presentation, services.defaults, services.urlOpener, std::move(onClose), std::move(services.options), this);
    layout->addWidget(m_view);
}

MeetingWorkspaceHost::~MeetingWorkspaceHost()
{
    // Leaving: no autosave after this, the presentation window goes, and the controller is
    // closed (recording stopped, meeting saved); one that cannot save stays with the workspaces.
    m_autosave->leave();
    m_presentation->close();
    // The screens go before the close starts: it publishes changes while they would be half gone.
    delete m_view;
    m_view = nullptr;
    m_workspaces.leave(m_controller);
}

#include "moc_MeetingWorkspaceHost.cpp"
