#pragma once

#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class MeetingSessionController;
class Scheduler;

// The part of a meeting the workspace's own fields edit; a change of it is saved by the
// workspace's autosave. Point status, references, the current point, documents, transcript and
// the rest are saved by the operations that change them.
struct MeetingWorkspaceEditSnapshot {
    struct Topic {
        QUuid id;
        QString title;
        QString question;
        QString detail;
        QString notes;
        bool operator==(const Topic&) const = default;
    };

    QString title;
    QString company;
    QString objective;
    bool cloudGuidanceEnabled = false;
    bool consentAcknowledged = false;
    bool captureTeamsAudio = false;
    QList<Topic> topics;

    explicit MeetingWorkspaceEditSnapshot(const MeetingSession& session);
    bool operator==(const MeetingWorkspaceEditSnapshot&) const = default;
};

// The workspace's three tabs, in header order.
enum class WorkspaceTab { conversation, files, setup };

namespace WorkspaceTabs {
QList<WorkspaceTab> all();
QString rawValue(WorkspaceTab tab);
std::optional<WorkspaceTab> fromRawValue(const QString& raw);
// The label in the header: "Meeting", "Transcripts", "Setup".
QString label(WorkspaceTab tab);
// "meeting.tab." and the raw value in lower case.
QString identifier(WorkspaceTab tab);
// Setup for a meeting that has not recorded anything yet (not recording, no recording files, no
// transcript); the Meeting tab otherwise.
WorkspaceTab initial(bool isRecording, const MeetingSession& session);
} // namespace WorkspaceTabs

// The widths the Meeting tab lays its flow and chat columns out with.
struct MeetingColumnWidths {
    double flow = 0;
    double chat = 0;

    // From the pane's width and the two requested widths: the requested widths (limited to
    // 200…480 and 240…600) while they fit beside the 410 the rest needs; else both shrink by the
    // same share above their minimums; below the minimums, in the ratio 200 : 240.
    static MeetingColumnWidths resolve(double totalWidth, double flowWidth, double chatWidth);
};

// Saves the open meeting 0.4 seconds after the last edit of its workspace fields: one pending
// save at most, each edit starting the wait again. Nothing is scheduled for the first snapshot,
// nor once the workspace is leaving.
class MeetingWorkspaceAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 delayMs = 400;

    MeetingWorkspaceAutosave(MeetingSessionController& controller, Scheduler& scheduler, QObject* parent = nullptr);

    bool isPending() const { return m_pending; }
    bool isLeaving() const { return m_isLeaving; }
    // No save is scheduled after this; a pending one is dropped.
    void leave();

private:
    void controllerChanged();
    void scheduleAutosave();

    MeetingSessionController& m_controller;
    Scheduler& m_scheduler;
    MeetingWorkspaceEditSnapshot m_snapshot;
    quint64 m_generation = 0;
    bool m_pending = false;
    bool m_isLeaving = false;
};
