// Everything of a dictation that does not end in a pasted text: transcription failures with
// their user texts and the timed return to idle, the coordinator's alerts, the processing
// watchdog, hiding the indicator, the forced stop and the alert of an unconfigured voice edit.
#include "app/AppCoordinator.h"

#include "app/DictationRecorder.h"
#include "capture/TranscriptionError.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

// handleTranscriptionError recognises a no-speech failure only by a user text starting "No speech
// detected", as this one does, and shows it as an indicator notice rather than an alert; rewording
// that start changes which one the user gets.
const QString AppCoordinator::failedToStartRecording = QStringLiteral("Failed to start recording");
const QString AppCoordinator::noAudioFileCreated = QStringLiteral("No audio file was created");
const QString AppCoordinator::emptyTranscription = QStringLiteral("Transcription was empty. Please try recording again.");
const QString AppCoordinator::noSpeechDetected = QStringLiteral("No speech detected in recording. Please try again with audible speech.");
const QString AppCoordinator::parakeetNotReady = QStringLiteral("Parakeet is not ready. Please restart Quillvoice to complete model setup.");
const QString AppCoordinator::noSpeechRecognised = QStringLiteral("No speech recognised");
const QString AppCoordinator::recognitionLoopNotPasted =
    QStringLiteral("Not pasted: it looked like a recognition loop. It's in History.");

namespace {

// The text the user is shown for a failed transcription.
QString userText(const TranscriptionError& error)
{
    // The kinds are checked in order and the first fitting text wins; every case that breaks,
    // including any kind not listed, falls through to the generic "Transcription failed: " text.
    switch (error.kind()) {
    case TranscriptionError::Kind::networkError:
        return QStringLiteral("Network error: ") + error.message();
    case TranscriptionError::Kind::apiError:
        // A 429 gets the wait text even when the error carries a message of its own.
        if (error.statusCode() == 429)
            return QStringLiteral("Too many requests. Please wait a moment before trying again.");
        if (!error.message().isEmpty())
            return error.message();
        // Only reached with an empty message: status 503 gives the server text, while status 404
        // breaks out and ends as "Transcription failed: " plus the error description.
        if (error.statusCode() >= 500 && error.statusCode() <= 599)
            return QStringLiteral("Server error. Please try again later.");
        break;
    case TranscriptionError::Kind::unauthorized:
        return QStringLiteral("Unauthorized. Please check your API Key in Settings.");
    case TranscriptionError::Kind::audioFormatError:
        return QStringLiteral("Audio format error. Please try recording again.");
    default:
        break;
    }
    return QStringLiteral("Transcription failed: ") + error.errorDescription();
}

} // namespace

QCoro::Task<> AppCoordinator::handleTranscriptionError(TranscriptionError error)
{
    // The mode chosen when the recorder started no longer applies once the dictation has failed.
    m_lockedTranscriptionMode.reset();
    const QString message = userText(error);
    // Kept as a value so the delayed return to idle can check that exactly this error state is
    // still shown.
    const AppState failed = AppState::error(message);
    setAppState(failed);
    const bool noSpeech = message.startsWith(QLatin1String("No speech detected"));
    if (!noSpeech)
        showAlert(QStringLiteral("Dictation Failed"), message);
    // A hide task already waiting is dropped, so the indicator is hidden now and not again later.
    cancelHideIndicatorTask();
    hideRecordingIndicator();
    // Without an alert the user would see nothing at all.
    if (noSpeech)
        showIndicatorNotice(noSpeechRecognised);

    // Back to idle only from this very failure: a dictation begun meanwhile keeps its state.
    const int generation = m_outputSession.generation;
    // Comparing whole states means a different error shown in the same generation also keeps its
    // state.
    runAfter(errorReturnToIdle, [this, failed, generation] {
        if (m_appState == failed && m_outputSession.generation == generation)
            setAppState(AppState::idle());
    });
    co_return;
}

void AppCoordinator::presentAlert(DictationAlert alert, std::function<void(int)> answered)
{
    // Queued, so that whatever caused the alert finishes first.
    const QPointer<AppCoordinator> self(this);
    // The coroutine takes its values as parameters and not as lambda captures, since the lambda
    // object is gone once the coroutine first suspends.
    runLater([self, alert, answered] {
        [](QPointer<AppCoordinator> coordinator, DictationAlert shown, std::function<void(int)> then) -> QCoro::Task<> {
            const int choice = co_await coordinator->m_services.alerts.present(shown);
            // The coordinator may have been destroyed while the alert was open, so the answer is
            // passed on only if it still exists and a handler was given.
            if (coordinator && then)
                then(choice);
        }(self, alert, answered);
    });
}

void AppCoordinator::showAlert(const QString& title, const QString& message)
{
    // One OK button and no handler: the answer is ignored.
    presentAlert({title, message, DictationAlert::Style::warning, {QStringLiteral("OK")}});
}

void AppCoordinator::startProcessingWatchdog(Milliseconds timeout)
{
    // Each start takes a fresh number, so a timer from an earlier start finds a different number
    // and does nothing.
    const quint64 task = m_nextTaskNumber++;
    m_processingWatchdogTask = task;
    const int generation = m_outputSession.generation;
    runAfter(timeout, [this, task, generation] {
        if (m_processingWatchdogTask != task)
            return;
        m_processingWatchdogTask.reset();
        if (!m_appState.is(AppState::Case::processing))
            return;
        // A newer dictation, or a cancelled one, must not be told that it is slow.
        if (m_outputSession.generation != generation || m_outputSession.isCancelled)
            return;
        m_outputSession.isProcessingSlow = true;
        m_services.notifications.post(
            QStringLiteral("ShowNotification"), {},
            {{QStringLiteral("title"), QStringLiteral("Still Processing")},
             {QStringLiteral("message"), QStringLiteral("This recording is taking longer to transcribe. Processing is continuing; you can "
                                                        "cancel with the recording shortcut if needed.")},
             {QStringLiteral("type"), QStringLiteral("info")}});
    });
}

void AppCoordinator::hideRecordingIndicator()
{
    // With local transcription ready, hiding is left to whoever handles the completion
    // notification, and the cloud flags and hook are not touched.
    if (m_services.localTranscription.isLocalTranscriptionReady()) {
        m_services.notifications.post(QLatin1String(NotificationNames::localProcessingCompleted));
        return;
    }
    m_services.recordingState.setRecording(false, TranscriptionMode::cloud);
    m_services.recordingState.setProcessing(false, TranscriptionMode::cloud);
    if (m_env.hideIndicator)
        m_env.hideIndicator();
}

void AppCoordinator::forceStopRecording()
{
    // The stop starts at once, but the state is set to idle without waiting for the recorder to
    // finish.
    [](QPointer<AppCoordinator> self) -> QCoro::Task<> { co_await self->m_services.recorder.stopRecording(); }(QPointer<AppCoordinator>(this));
    setAppState(AppState::idle());
    hideRecordingIndicator();
    cancelHideIndicatorTask();
}

void AppCoordinator::showTalvoEditNotConfiguredAlert(bool toolEnabled, bool hasKey)
{
    QString message;
    // A key alone means only the tool is off, whatever toolEnabled says; toolEnabled without a key
    // means only the key is missing; neither gives both steps.
    if (hasKey) {
        message = QStringLiteral("Talvo Edit requires the AI Edit tool to be enabled. Switch on AI Edit in Settings → AI Assistant.");
    } else if (toolEnabled) {
        message = QStringLiteral("Talvo Edit requires an OpenAI API key. Go to Settings → AI Assistant and add your OpenAI key.");
    } else {
        message = QStringLiteral("Talvo Edit requires an OpenAI API key and the AI Edit tool to be enabled.\n\n"
                                 "1. Go to Settings → AI Assistant and add your OpenAI key.\n"
                                 "2. In the same tab, switch on AI Edit.");
    }
    presentAlert({QStringLiteral("Talvo Edit Not Configured"), message, DictationAlert::Style::informational,
                  {QStringLiteral("Open Settings"), QStringLiteral("Cancel")}},
                 [this, hasKey](int choice) {
                     // Index 0 is the first button, "Open Settings"; Cancel or any other answer
                     // does nothing.
                     if (choice != 0)
                         return;
                     if (m_env.openMainWindow)
                         m_env.openMainWindow();
                     SidebarTab target = SidebarTab::tools;
                     // Without a key the providers tab is stored as pending and the local
                     // transcription tab is opened; with a key the tools tab is opened.
                     if (!hasKey) {
                         m_services.defaults.setString(QLatin1String(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("providers"));
                         target = SidebarTab::localTranscription;
                     }
                     // Delayed so the main window opened just before can appear before the tab is
                     // changed.
                     runAfter(settingsNavigationDelay, [this, target] { navigateToTab(target); });
                 });
}
