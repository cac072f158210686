#include "meeting/workspace/MeetingWorkspaces.h"

#include "meeting/controller/MeetingSessionController.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcMeetingWorkspaces, "quillvoice.meeting.workspace")

MeetingWorkspaces::MeetingWorkspaces(MakeController makeController, QObject* parent)
    : QObject(parent)
    , m_make(std::move(makeController))
{
}

MeetingWorkspaces::~MeetingWorkspaces() = default;

MeetingSessionController& MeetingWorkspaces::open(const MeetingSession& session)
{
    // One controller per meeting folder: the one kept for the meeting, or still closing, is
    // taken up again rather than a second one made beside it.
    for (const auto& controller : m_controllers) {
        if (controller->session().id == session.id) {
            m_failed.removeAll(controller.get());
            m_shown.insert(controller.get());
            return *controller;
        }
    }
    m_controllers.push_back(m_make(session));
    m_shown.insert(m_controllers.back().get());
    return *m_controllers.back();
}

MeetingSessionController* MeetingWorkspaces::kept() const
{
    return m_failed.isEmpty() ? nullptr : m_failed.last();
}

void MeetingWorkspaces::leave(MeetingSessionController& controller)
{
    m_shown.remove(&controller);
    // A close under way (the workspace left, opened again and left again) ends it.
    if (!m_closingNow.contains(&controller))
        closeController(&controller);
}

void MeetingWorkspaces::closed(MeetingSessionController& controller)
{
    // The Close button already closed it; a second close finds nothing to stop or save.
    leave(controller);
}

QCoro::Task<> MeetingWorkspaces::closeController(MeetingSessionController* controller)
{
    QPointer<MeetingWorkspaces> self(this);
    QPointer<MeetingSessionController> guarded(controller);
    ++m_closing;
    m_closingNow.insert(controller);
    const bool saved = co_await controller->close();
    if (!self)
        co_return;
    --m_closing;
    m_closingNow.remove(controller);
    if (!guarded) {
        m_shown.remove(controller);
        emit changed();
        co_return;
    }
    if (m_shown.contains(controller)) {
        // The meeting was opened again while it closed: its workspace goes on with this controller.
        if (saved)
            controller->reopen();
        m_failed.removeAll(controller);
    } else if (saved) {
        drop(controller);
    } else {
        qCWarning(lcMeetingWorkspaces).noquote() << "A meeting could not be saved when its workspace closed; it stays open:"
                                                 << controller->errorMessage().value_or(QString());
        if (!m_failed.contains(controller))
            m_failed.append(controller);
    }
    emit changed();
}

void MeetingWorkspaces::drop(MeetingSessionController* controller)
{
    m_failed.removeAll(controller);
    m_shown.remove(controller);
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        if (it->get() == controller) {
            // Deleted later: the close that ends here may still be on its stack.
            it->release()->deleteLater();
            m_controllers.erase(it);
            return;
        }
    }
}

QCoro::Task<> MeetingWorkspaces::closeAll()
{
    QPointer<MeetingWorkspaces> self(this);
    QList<QPointer<MeetingSessionController>> controllers;
    for (const auto& controller : m_controllers)
        controllers.append(controller.get());
    for (const QPointer<MeetingSessionController>& controller : controllers) {
        if (!self)
            co_return;
        if (controller)
            co_await controller->close();
    }
}

void MeetingWorkspaces::applicationWillTerminate()
{
    for (const auto& controller : m_controllers) {
        controller->handleApplicationWillTerminate();
        controller->save();
    }
}

#include "moc_MeetingWorkspaces.cpp"
