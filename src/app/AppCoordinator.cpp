/*
 * Holds the parts of the dictation coordinator that run beside a dictation's stages: construction,
 * the recorder's signals, the bus observers, and the app state with the indicator that mirrors it.
 * The constructor wires the recorder, the bus, the shortcuts and the hotkeys, then schedules the
 * launch permission check once onboarding is done. Bus notifications and the recorder's state
 * signals are handled on a later event-loop turn. Every state change goes through setAppState,
 * which drops the pending indicator hide and processing watchdog before the new state sets its
 * own.
 */
#include "app/AppCoordinator.h"

#include "app/DictationRecorder.h"
#include "capture/ClipboardService.h"
#include "capture/PermissionService.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

#include <QMetaObject>
#include <QVariant>

DictationAlertPresenter::~DictationAlertPresenter() = default;

namespace {

// A Boolean of a notification's user info; false when absent or not a Boolean.
bool boolEntry(const QVariantMap& userInfo, const char* key)
{
    // Only a real Bool counts, so an int 1 or the string "true" gives false.
    const QVariant value = userInfo.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// A non-empty text of a notification's user info.
std::optional<QString> textEntry(const QVariantMap& userInfo, const char* key)
{
    // A missing entry, a non-string value and an empty string all give nullopt, so callers treat
    // each as "no text".
    const QVariant value = userInfo.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

AppCoordinator::AppCoordinator(Services services, Environment environment, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_env(std::move(environment))
{
    observeRecorder();
    addObservers();
    connectShortcuts();
    registerHotkeyHandlers();
    // An unset onboarding callback counts as not completed, so the check is never scheduled.
    if (m_env.hasCompletedOnboarding && m_env.hasCompletedOnboarding()) {
        runAfter(launchPermissionDelay, [this] { checkPermissionsOnLaunch(); });
    }
}

AppCoordinator::~AppCoordinator()
{
    // Hands back each token that addObservers collected.
    for (const quint64 token : std::as_const(m_observers))
        m_services.notifications.removeObserver(token);
}

void AppCoordinator::observeRecorder()
{
    // The two recorder signals are queued, so these handlers run on a later turn rather than
    // inside the recorder's emit. The clipboard's copy-over signal is handled directly.
    connect(&m_services.recorder, &DictationRecorder::isRecordingChanged, this,
            [this](bool isRecording) { recorderRecordingChanged(isRecording); }, Qt::QueuedConnection);
    connect(&m_services.recorder, &DictationRecorder::recordingErrorChanged, this, [this] { recorderErrorChanged(); },
            Qt::QueuedConnection);
    connect(&m_services.clipboard, &ClipboardService::copiedOverDictation, this,
            [this](const QString& text) { tellCopiedOverDictation(text); });
}

void AppCoordinator::recorderRecordingChanged(bool isRecording)
{
    // Only the start of a recording acts here; a false value is ignored.
    if (!isRecording)
        return;
    setAppState(AppState::recording());
    showIndicator(true, false, TranscriptionMode::cloud);
}

void AppCoordinator::recorderErrorChanged()
{
    const std::optional<AudioRecorderError> error = m_services.recorder.recordingError();
    // A cleared error (nullopt) changes nothing and keeps the recording.
    if (!error)
        return;
    switch (*error) {
    case AudioRecorderError::setupFailed:
        setAppState(AppState::error(QStringLiteral("Failed to set up audio recording.")));
        break;
    case AudioRecorderError::recordingFailed:
        setAppState(AppState::error(QStringLiteral("Failed to record audio.")));
        break;
    case AudioRecorderError::fileAccessFailed:
        setAppState(AppState::error(QStringLiteral("Failed to access audio file.")));
        break;
    }
    // The dictation ends here: whatever was recorded goes, and is not taken for an interrupted
    // dictation at the next start.
    m_services.recorder.discardRecording();
}

void AppCoordinator::runLater(std::function<void()> work)
{
    // With the coordinator as context, Qt drops the queued call if the coordinator is destroyed
    // before the event loop reaches it.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void AppCoordinator::runAfter(Milliseconds delay, std::function<void()> work)
{
    m_services.scheduler.callAfter(delay.count(), this, std::move(work));
}

// The recorder and the settings count these in seconds.
AppCoordinator::RecordedTime AppCoordinator::recordedTime() const
{
    // For example, 1.5 s from the recorder becomes 1500.0 ms of RecordedTime.
    return std::chrono::duration<double>(m_services.recorder.elapsedSeconds());
}

AppCoordinator::RecordedTime AppCoordinator::minimumRecordingTime() const
{
    return std::chrono::duration<double>(m_services.settings.minimumRecordingDuration());
}

void AppCoordinator::addObservers()
{
    NotificationCenter& center = m_services.notifications;
    auto observe = [this, &center](const char* name, std::function<void(const QVariantMap&)> work) {
        // The returned token is kept for removal in the destructor. The user info is copied out of
        // the notification because the work runs later, after the notification is gone.
        m_observers.append(center.addObserver(QLatin1String(name), this, [this, work](const Notification& notification) {
            const QVariantMap userInfo = notification.userInfo;
            runLater([work, userInfo] { work(userInfo); });
        }));
    };

    observe(NotificationNames::toggleRecordingRequest, [this](const QVariantMap& info) {
        // The cancel flag is true only when the entry is a Bool set to true.
        handleToggleRecordingRequest(boolEntry(info, NotificationUserInfoKeys::userCancelled));
    });
    observe("CreatePromptWithText", [this](const QVariantMap& info) {
        const std::optional<QString> text = textEntry(info, "promptText");
        if (!text)
            return;
        m_pendingCreatePromptText = text;
        emit pendingCreatePromptTextChanged();
        navigateToTab(SidebarTab::notesV4);
    });
    observe("CreateTaskWithText", [this](const QVariantMap& info) {
        const std::optional<QString> text = textEntry(info, "taskText");
        if (!text)
            return;
        m_pendingCreateTaskText = text;
        emit pendingCreateTaskTextChanged();
        // The task id and the title flag go to the defaults only when isGeneratingTitle is true
        // and the id is a string. Otherwise only the text is kept for the Tasks page.
        const QVariant taskId = info.value(QLatin1String(NotificationUserInfoKeys::taskId));
        if (boolEntry(info, "isGeneratingTitle") && taskId.typeId() == QMetaType::QString) {
            m_services.defaults.setString(QLatin1String(UserDefaultsKeys::pendingTaskId), taskId.toString());
            m_services.defaults.setBool(QLatin1String(UserDefaultsKeys::pendingTaskIsGeneratingTitle), true);
        }
        navigateToTab(SidebarTab::tasks);
    });
    observe(NotificationNames::createNoteWithText, [this](const QVariantMap& info) {
        // The note text itself is not stored; a non-empty text only switches the tab.
        if (textEntry(info, NotificationUserInfoKeys::noteText))
            navigateToTab(SidebarTab::notesV4);
    });
    observe("ForceStopRecording", [this](const QVariantMap&) { forceStopRecording(); });
}

QCoro::Task<> AppCoordinator::checkPermissionsOnLaunch()
{
    if (m_env.demoMode)
        co_return;
    // The coordinator can be destroyed while suspended, so self is checked after each await before
    // it is touched again.
    const QPointer<AppCoordinator> self(this);
    PermissionService& permissions = m_services.permissions;
    const bool granted = co_await permissions.refreshMicrophonePermission();
    if (!self)
        co_return;
    // The user is asked only when the refreshed answer is not granted.
    if (!granted) {
        co_await permissions.requestMicrophonePermission();
        if (!self)
            co_return;
    }
    // Reads and caches the accessibility answer without asking the user.
    permissions.checkAccessibilityPermission();
}

void AppCoordinator::navigateToTab(SidebarTab tab)
{
    // The tab travels as the notification's QVariant argument, not in its user info.
    m_services.notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(tab));
}

void AppCoordinator::setAppState(const AppState& state)
{
    // The state is stored and the indicator adjusted before the signal goes out, so listeners see
    // both already updated.
    m_appState = state;
    handleAppStateChange();
    emit appStateChanged(m_appState);
}

void AppCoordinator::setTranscribedText(const QString& text)
{
    m_transcribedText = text;
    emit transcribedTextChanged(text);
}

void AppCoordinator::cancelHideIndicatorTask()
{
    // The timer itself still fires, but it finds no matching number and does nothing.
    m_hideIndicatorTask.reset();
}

void AppCoordinator::showIndicator(bool isRecording, bool isProcessing, TranscriptionMode mode)
{
    if (m_env.showIndicator)
        m_env.showIndicator(isRecording, isProcessing, mode);
}

void AppCoordinator::showIndicatorNotice(const QString& text)
{
    if (m_env.showIndicatorNotice)
        m_env.showIndicatorNotice(text);
}

void AppCoordinator::handleAppStateChange()
{
    // Every state change first cancels the pending hide and the watchdog, so only the newest
    // state's timers stay live. Leaving processing therefore always stops the watchdog.
    cancelHideIndicatorTask();
    m_processingWatchdogTask.reset();
    switch (m_appState.kind()) {
    case AppState::Case::recording:
        showIndicator(true, false, TranscriptionMode::cloud);
        break;
    case AppState::Case::processing:
        showIndicator(false, true, TranscriptionMode::cloud);
        startProcessingWatchdog(processingWatchdogTimeout);
        break;
    case AppState::Case::error:
        hideRecordingIndicator();
        break;
    case AppState::Case::idle:
    case AppState::Case::success: {
        // Example: with the counter at 1, task 1 is stored and the counter moves to 2. If a second
        // idle arrives within 50 ms, task 2 replaces it, and the first timer finds 1≠2 and
        // returns.
        const quint64 task = m_nextTaskNumber++;
        m_hideIndicatorTask = task;
        runAfter(hideIndicatorDelay, [this, task] {
            if (m_hideIndicatorTask != task)
                return;
            m_hideIndicatorTask.reset();
            // The indicator is hidden only if the state is still idle or success when the delay
            // ends.
            if (m_appState.is(AppState::Case::idle) || m_appState.is(AppState::Case::success))
                hideRecordingIndicator();
        });
        break;
    }
    }
}

#include "moc_AppCoordinator.cpp"
