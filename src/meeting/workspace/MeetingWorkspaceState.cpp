/*
 * Holds the workspace's small pieces of logic: the snapshot of the fields the workspace edits, the
 * tab names and starting tab, the split of width between the flow and chat columns, and the
 * delayed autosave. The autosave builds a fresh snapshot on every controller change and, only when
 * it differs from the last one, arms a save through the scheduler. A generation counter turns
 * every earlier pending callback into a no-op, so only the latest edit's save runs.
 */
#include "meeting/workspace/MeetingWorkspaceState.h"

#include "meeting/controller/MeetingSessionController.h"
#include "platform/Scheduler.h"

#include <algorithm>
#include <cmath>

MeetingWorkspaceEditSnapshot::MeetingWorkspaceEditSnapshot(const MeetingSession& session)
    : title(session.title)
    , company(session.company)
    , objective(session.objective)
    , cloudGuidanceEnabled(session.cloudGuidanceEnabled)
    , consentAcknowledged(session.consentAcknowledged)
    , captureTeamsAudio(session.captureTeamsAudio)
{
    topics.reserve(session.topics.size());
    for (const MeetingTopic& topic : session.topics)
        topics.append(Topic{topic.id, topic.title, topic.question, topic.detail, topic.notes});
}

QList<WorkspaceTab> WorkspaceTabs::all()
{
    // This order is the header order and the order fromRawValue tries.
    return {WorkspaceTab::conversation, WorkspaceTab::files, WorkspaceTab::setup};
}

QString WorkspaceTabs::rawValue(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::conversation:
        return QStringLiteral("Conversation");
    case WorkspaceTab::files:
        return QStringLiteral("Files");
    case WorkspaceTab::setup:
        return QStringLiteral("Setup");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

std::optional<WorkspaceTab> WorkspaceTabs::fromRawValue(const QString& raw)
{
    for (const WorkspaceTab tab : all())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString WorkspaceTabs::label(WorkspaceTab tab)
{
    switch (tab) {
    case WorkspaceTab::conversation:
        return QStringLiteral("Meeting");
    case WorkspaceTab::files:
        return QStringLiteral("Transcripts");
    case WorkspaceTab::setup:
        return QStringLiteral("Setup");
    }
    return QString();
}

QString WorkspaceTabs::identifier(WorkspaceTab tab)
{
    return QStringLiteral("meeting.tab.") + rawValue(tab).toLower();
}

WorkspaceTab WorkspaceTabs::initial(bool isRecording, const MeetingSession& session)
{
    if (!isRecording && session.recordingFiles.isEmpty() && session.transcript.isEmpty())
        return WorkspaceTab::setup;
    return WorkspaceTab::conversation;
}

MeetingColumnWidths MeetingColumnWidths::resolve(double totalWidth, double flowWidth, double chatWidth)
{
    // 410 is kept for the rest of the pane, and a NaN request falls back to the minimum. Example:
    // total 1000 with flow 400 and chat 400 leaves 590, less than 800; room is 360 and t = 150/360
    // ≈ 0.417, so flow ≈ 283 and chat ≈ 307.
    const double available = totalWidth - 410;
    const double flow0 = std::isnan(flowWidth) ? 200 : std::clamp(flowWidth, 200.0, 480.0);
    const double chat0 = std::isnan(chatWidth) ? 240 : std::clamp(chatWidth, 240.0, 600.0);
    if (flow0 + chat0 <= available)
        return {flow0, chat0};
    if (available >= 440) {
        const double room = flow0 + chat0 - 440;
        const double t = room > 0 ? (available - 440) / room : 0;
        return {200 + t * (flow0 - 200), 240 + t * (chat0 - 240)};
    }
    // A negative room becomes 0. Example: available 220 gives flow 100 and chat 120.
    const double a = std::max(0.0, available);
    return {a * 200 / 440, a * 240 / 440};
}

MeetingWorkspaceAutosave::MeetingWorkspaceAutosave(MeetingSessionController& controller, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_scheduler(scheduler)
    , m_snapshot(controller.session())
{
    connect(&controller, &MeetingSessionController::changed, this, &MeetingWorkspaceAutosave::controllerChanged);
}

void MeetingWorkspaceAutosave::controllerChanged()
{
    // Changes to parts outside the snapshot, such as the transcript or point status, compare equal
    // and schedule nothing.
    MeetingWorkspaceEditSnapshot snapshot(m_controller.session());
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    scheduleAutosave();
}

void MeetingWorkspaceAutosave::scheduleAutosave()
{
    if (m_isLeaving)
        return;
    // Each call bumps the generation; an older callback sees the mismatch and returns, so edits
    // less than 400 ms apart end in a single save.
    const quint64 generation = ++m_generation;
    m_pending = true;
    m_scheduler.callAfter(delayMs, this, [this, generation] {
        if (generation != m_generation || m_isLeaving)
            return;
        m_controller.saveInBackground();
        // Cleared only once the save has been started, so isPending stays true for the whole wait.
        m_pending = false;
    });
}

void MeetingWorkspaceAutosave::leave()
{
    m_isLeaving = true;
    // Bumping the generation makes an already queued callback return through the same check the
    // delay uses.
    ++m_generation;
    m_pending = false;
}

#include "moc_MeetingWorkspaceState.cpp"
