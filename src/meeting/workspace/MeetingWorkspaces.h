#pragma once

#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MeetingSessionController;

// The controllers of open meetings, kept apart from the meetings page so that leaving the page
// never loses an edit: the page hands a controller back when its workspace goes away, the
// controller is closed (recording stopped, meeting saved) and deleted once that succeeded. A
// controller whose close could not save stays here with its meeting and its warning, and the
// meetings page shows that workspace again when the user comes back. Quitting waits for every
// close under way.
//
// Main thread only.
class MeetingWorkspaces : public QObject {
    Q_OBJECT
public:
    using MakeController = std::function<std::unique_ptr<MeetingSessionController>(MeetingSession)>;

    explicit MeetingWorkspaces(MakeController makeController, QObject* parent = nullptr);
    ~MeetingWorkspaces() override;

    // The controller of that meeting for a workspace to show: the one kept for it, or the one
    // still closing (it goes on once the close has ended), else a new one. There is never more
    // than one controller over a meeting.
    MeetingSessionController& open(const MeetingSession& session);
    // The workspace to show again: a controller whose close failed to save, if any.
    MeetingSessionController* kept() const;
    // The workspace went away: closes the controller, then deletes it when the meeting is saved.
    void leave(MeetingSessionController& controller);
    // The workspace's own Close succeeded: the controller is done and goes at once.
    void closed(MeetingSessionController& controller);
    // Whether a close is still running.
    bool isClosing() const { return m_closing > 0; }
    // Closes every controller still here.
    QCoro::Task<> closeAll();
    // The application quits and its event loop has ended: a recording under way is booked and
    // every meeting saved now, without waiting.
    void applicationWillTerminate();

signals:
    // A controller closed, or its close failed and it is kept.
    void changed();

private:
    QCoro::Task<> closeController(MeetingSessionController* controller);
    void drop(MeetingSessionController* controller);

    MakeController m_make;
    std::vector<std::unique_ptr<MeetingSessionController>> m_controllers;
    QList<MeetingSessionController*> m_failed;
    // Controllers a workspace shows now, and those whose close is under way.
    QSet<MeetingSessionController*> m_shown;
    QSet<MeetingSessionController*> m_closingNow;
    int m_closing = 0;
};
