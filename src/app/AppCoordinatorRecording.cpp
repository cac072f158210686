// Recording control: the toggle request, the toggle with its speech-model check, the start with
// the clipboard backup, the microphone and, beside it, the selection capture, and the stop that
// hands the recording to the processing.
#include "app/AppCoordinator.h"

#include "app/DictationRecorder.h"
#include "capture/ClipboardService.h"
#include "capture/PermissionService.h"
#include "capture/SoundEffectService.h"
#include "capture/TranscriptionService.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "names/NotificationNames.h"
#include "settings/SettingsManager.h"
#include "names/UserDefaultsKeys.h"

#include <qcoro/qcorosignal.h>

void AppCoordinator::handleToggleRecordingRequest(bool userCancelled)
{
    if (m_isProcessingToggleRequest)
        return;
    m_isProcessingToggleRequest = true;
    if (m_appState.isAtRest())
        m_pendingTalvoEdit = false;
    toggleRecording(userCancelled);
    m_isProcessingToggleRequest = false;
}

bool AppCoordinator::isSpeechModelReady()
{
    UnifiedModelManager& models = m_services.models;
    if (models.isSelectedModelDownloaded())
        return true;
    if (models.switchToLocalMode())
        return true;
    for (const UnifiedModel& model : models.availableModels()) {
        if (model.type != UnifiedModelType::local || !m_services.recogniser.isModelDownloaded(UuidText::upper(model.id)))
            continue;
        models.selectModel(model);
        return true;
    }
    return false;
}

void AppCoordinator::showModelMissing()
{
    m_services.localTranscription.showView(LocalTranscriptionCoordinator::LocalTranscriptionView::modelManagement);
    navigateToTab(SidebarTab::localTranscription);
    presentAlert({QStringLiteral("Speech Model Not Installed"),
                  QStringLiteral("Quillvoice's on-device speech model isn't installed yet. Quit and reopen Quillvoice to finish setup "
                                 "and download it."),
                  DictationAlert::Style::warning,
                  {QStringLiteral("OK")}});
}

void AppCoordinator::toggleRecording(bool userCancelled)
{
    // The model is checked only when the toggle starts a recording: a running recording can
    // always be stopped, whatever happened to the model meanwhile.
    if (m_appState.isAtRest() && m_services.localTranscription.isLocalModeEnabled() && !isSpeechModelReady()) {
        runLater([this] { showModelMissing(); });
        return;
    }

    switch (m_appState.kind()) {
    case AppState::Case::success:
    case AppState::Case::error:
        setAppState(AppState::idle());
        m_outputSession.isCancelled = false;
        hideRecordingIndicator();
        startRecording();
        break;
    case AppState::Case::idle:
        m_outputSession.isCancelled = false;
        startRecording();
        break;
    case AppState::Case::recording:
        if (userCancelled)
            m_outputSession.isCancelled = true;
        stopRecording(userCancelled);
        break;
    case AppState::Case::processing:
        m_outputSession.isCancelled = true;
        setAppState(AppState::idle());
        hideRecordingIndicator();
        break;
    }
}

bool AppCoordinator::isProviderVerified() const
{
    return m_services.models.isProviderVerified(QStringLiteral("openai"));
}

bool AppCoordinator::isTalvoEditAvailable() const
{
    return m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::toolAiEditEnabled)) && isProviderVerified();
}

void AppCoordinator::startRecording()
{
    m_outputSession.isCancelled = false;
    if (m_isStartingRecording)
        return;
    m_isStartingRecording = true;
    runAfter(startGuard, [this] { m_isStartingRecording = false; });

    ++m_outputSession.generation;
    m_outputSession.isProcessingSlow = false;
    m_stageTimes = {};

    if (m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard)))
        m_services.clipboard.clearGlobalClipboardBackup();
    else
        m_services.clipboard.preserveGlobalClipboard();

    // The recorder's start and the selection capture run in a later turn of the event loop, so
    // the press or toggle that started them returns first. The microphone comes first and waits
    // for nothing: the capture asks other programs, which may be slow to answer or not answer at
    // all, and the first words must not be lost meanwhile. The capture's result is needed only
    // once the recording has been transcribed.
    const bool allowCopyFallback = isTalvoEditAvailable() || m_pendingTalvoEdit;
    const int generation = m_outputSession.generation;
    runLater([this, allowCopyFallback, generation] {
        runRecorderStart();
        captureSelection(allowCopyFallback, generation);
    });
}

QCoro::Task<> AppCoordinator::captureSelection(bool allowCopyFallback, int generation)
{
    const QPointer<AppCoordinator> self(this);
    co_await m_services.selection.captureSelectedText(allowCopyFallback);
    if (!self)
        co_return;
    if (m_outputSession.generation == generation) {
        m_selectionCapturedGeneration = generation;
        // The selection the capture put on the clipboard is not a copy of the user's.
        if (m_services.selection.changedClipboard())
            m_services.clipboard.disregardClipboardChangesSinceBackup();
        const std::optional<QString> selected = m_services.selection.capturedSelectedTextForCopy();
        if (m_pendingTalvoEdit && !m_outputSession.isCancelled && (!selected || selected->isEmpty()))
            abandonEditWithoutSelection();
    }
    emit selectionCaptureEnded();
}

QCoro::Task<> AppCoordinator::selectionCaptured(int generation)
{
    const QPointer<AppCoordinator> self(this);
    while (self && m_selectionCapturedGeneration < generation && isOutputSessionCurrent(generation))
        co_await qCoro(this, &AppCoordinator::selectionCaptureEnded);
}

void AppCoordinator::abandonEditWithoutSelection()
{
    // An edit needs a selection: the dictation is given up, its recording with it.
    m_pendingTalvoEdit = false;
    m_services.clipboard.clearGlobalClipboardBackup();
    m_outputSession.isCancelled = true;
    if (m_appState.is(AppState::Case::recording))
        stopRecording(true);
    // Otherwise the recorder's start is still under way and stops the recording once it answers.
    runLater([this] { showNoSelectionAlert(); });
}

QCoro::Task<> AppCoordinator::runRecorderStart()
{
    const int generation = m_outputSession.generation;
    const TranscriptionMode mode =
        m_services.localTranscription.isLocalTranscriptionReady() ? TranscriptionMode::local : TranscriptionMode::cloud;
    m_lockedTranscriptionMode = mode;
    m_services.recordingState.setRecording(true, mode);
    showIndicator(true, false, mode);
    cancelHideIndicatorTask();
    m_services.sounds.playStartSound();

    const QPointer<AppCoordinator> self(this);
    const bool started = co_await m_services.recorder.startRecording();
    if (!self)
        co_return;
    if (started && m_outputSession.generation == generation && m_stopAcceptedGeneration == generation) {
        // The recorder said it was recording before its start answered, and the user stopped or
        // cancelled meanwhile: that stop is under way. A second one would return before the file
        // is closed, and the first would then remove the file the second had discarded.
        settleHoldAfterStart(false);
        co_return;
    }
    if (started && m_outputSession.generation == generation && m_outputSession.isCancelled) {
        // Given up while the microphone started: stopped at once the usual way, the recording
        // discarded.
        settleHoldAfterStart(false);
        setAppState(AppState::recording());
        stopRecording(true);
        co_return;
    }
    if (started) {
        setAppState(AppState::recording());
        settleHoldAfterStart(true);
        runLater([this] {
            if (m_services.localTranscription.isLocalTranscriptionReady())
                m_services.localTranscription.setRecording(true);
            else
                showIndicator(true, false, TranscriptionMode::cloud);
        });
        co_return;
    }

    setAppState(AppState::error(failedToStartRecording));
    settleHoldAfterStart(false);
    if (m_services.localTranscription.isLocalTranscriptionReady())
        m_services.notifications.post(QLatin1String(NotificationNames::localRecordingStopped));
    else
        hideRecordingIndicator();
    co_await showRecorderStartFailure();
}

QCoro::Task<> AppCoordinator::showRecorderStartFailure()
{
    // Linux asks no one for microphone access: it is there when an input device is.
    const QPointer<AppCoordinator> self(this);
    const bool authorised = co_await m_services.permissions.refreshMicrophonePermission();
    if (!self)
        co_return;
    if (authorised) {
        showAlert(QStringLiteral("Couldn't Start Recording"),
                  QStringLiteral("Quillvoice couldn't open your microphone. Check that an input device is connected and selected in "
                                 "your desktop's sound settings, then try again."));
    } else {
        // Nothing to switch on for this application alone: without an input device there is no
        // microphone to use.
        showAlert(QStringLiteral("Microphone Access Is Off"),
                  QStringLiteral("Quillvoice found no microphone to dictate with. Connect an input device, check in your desktop's sound "
                                 "settings that it is selected and not muted, then try again. Linux has no per-application "
                                 "microphone switch, so there is nothing to allow for Quillvoice itself."));
    }
}

void AppCoordinator::showNoSelectionAlert()
{
    presentAlert({QStringLiteral("No Text Selected"),
                  QStringLiteral("Select the text you want to edit, then press the AI Edit key again."),
                  DictationAlert::Style::informational,
                  {QStringLiteral("OK")}});
}

void AppCoordinator::stopRecording(bool force)
{
    m_recordingStopTimeMs = m_services.scheduler.nowMs();
    if (!force && minimumRecordingTime() > recordedTime())
        return;
    m_stopAcceptedGeneration = m_outputSession.generation;
    m_stageTimes.stopAccepted = m_recordingStopTimeMs;
    m_services.sounds.playStopSound();
    setAppState(AppState::processing());
    if (m_services.localTranscription.isLocalTranscriptionReady()) {
        m_services.localTranscription.setRecording(false);
        m_services.localTranscription.setProcessing(true);
        m_services.notifications.post(QLatin1String(NotificationNames::localRecordingStopped));
        m_services.notifications.post(QLatin1String(NotificationNames::localProcessingStarted));
    } else {
        showIndicator(false, true, TranscriptionMode::cloud);
    }
    runLater([this] { runRecorderStop(); });
}

QCoro::Task<> AppCoordinator::runRecorderStop()
{
    const QPointer<AppCoordinator> self(this);
    co_await m_services.recorder.stopRecording();
    if (!self)
        co_return;
    m_stageTimes.recorderStopped = m_services.scheduler.nowMs();
    const int generation = m_outputSession.generation;
    co_await processRecording();
    // Done with the recording, whatever came of it; unless a newer dictation records into the
    // same file by now.
    if (self && m_outputSession.generation == generation)
        m_services.recorder.discardRecording();
}
