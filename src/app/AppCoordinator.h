#pragma once

#include "app/AppState.h"
#include "app/DictationAlert.h"
#include "app/DictationOutputSession.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "navigation/SidebarTab.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class ClipboardService;
class DictationRecorder;
class KeyboardShortcutService;
class LocalTranscriptionCoordinator;
class LocalTranscriptionDatabase;
class NotificationCenter;
class ParserService;
class PermissionService;
class RecordingTranscriber;
class Scheduler;
class SettingsManager;
class SoundEffectService;
class ToolSettingsManager;
class TranscriptionError;
class TranscriptionService;
class UnifiedModelManager;
class UserDefaults;
class WhisperService;

// The one dictation coordinator: every dictation passes through it, from the hold-to-record
// shortcut (or a toggle request of the menu or the recording indicator) to the text pasted at the
// cursor of the application in front. It starts and stops the recorder, tracks the dictation in
// appState, mirrors that state to the recording indicator, transcribes the recording on the
// device, saves the raw text to the history, post-processes it, delivers it with the clipboard
// restored afterwards, and reports failures with their alerts.
//
// Every dictation has its own generation (outputSession); each step after a wait checks that its
// dictation is still current and not cancelled, so a late result never reaches a newer dictation.
// Main thread only; nothing here blocks it: waits are timers of the scheduler or coroutines.
//
// A dictation's road, one file of the class for each stretch:
//  1. AppCoordinatorShortcuts.cpp: the shortcut service's presses and releases become the
//     hold, tap-to-latch and double-tap rules.
//  2. AppCoordinatorRecording.cpp: the toggle with its model check, the start (clipboard kept,
//     selection captured, recorder started) and the stop that hands the recording on.
//  3. AppCoordinatorTranscription.cpp: on-device recognition and the raw text saved to the
//     history.
//  4. AppCoordinatorDelivery.cpp: post-processing, then the text announced, copied and pasted,
//     with the user's clipboard restored afterwards.
//  5. AppCoordinatorFailures.cpp: whatever does not end in a paste: the failure texts and
//     alerts, the timed return to idle, the processing watchdog and the forced stop.
// AppCoordinator.cpp holds what runs beside the road: construction, the bus's observers, the
// recorder's subscriptions, the state and the indicator that mirrors it.
class AppCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppState appState READ appState NOTIFY appStateChanged)
    Q_PROPERTY(QString transcribedText READ transcribedText NOTIFY transcribedTextChanged)

public:
    using TranscriptionMode = UnifiedRecordingCoordinator::TranscriptionMode;

    // What the coordinator stands on; everything outlives it.
    struct Services {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Scheduler& scheduler;
        SettingsManager& settings;
        DictationRecorder& recorder;
        ClipboardService& clipboard;
        // The selection capture before a voice edit.
        TranscriptionService& selection;
        KeyboardShortcutService& shortcuts;
        PermissionService& permissions;
        SoundEffectService& sounds;
        UnifiedRecordingCoordinator& recordingState;
        LocalTranscriptionCoordinator& localTranscription;
        UnifiedModelManager& models;
        WhisperService& recogniser;
        LocalTranscriptionDatabase& transcriptionDatabase;
        ParserService& parser;
        ToolSettingsManager& toolSettings;
        DictationAlertPresenter& alerts;
        // The recognition of the recording and its save to the history.
        RecordingTranscriber& transcriber;
    };

    // The recording indicator and the rest of the application around the coordinator.
    struct Environment {
        // Shows the floating indicator with the recording flag, the processing flag and the mode.
        std::function<void(bool isRecording, bool isProcessing, TranscriptionMode mode)> showIndicator;
        std::function<void()> hideIndicator;
        // Shows a short notice in the indicator for a moment after a dictation; may be empty.
        std::function<void(const QString& text)> showIndicatorNotice;
        // Shows the main window (opening one when none is open); may be empty.
        std::function<void()> openMainWindow;
        // Whether onboarding was completed (the launch permission check waits for it).
        std::function<bool()> hasCompletedOnboarding;
        bool demoMode = false;
    };

    // The coordinator counts time in milliseconds: its delays and thresholds below, a recording's
    // running time (RecordedTime) and the moments of a dictation (the scheduler's monotonic
    // milliseconds, as in StageTimes). Only the recording's length that goes with its text to
    // the history and to "TranscriptionReceived" stays in the seconds they keep.
    using Milliseconds = std::chrono::milliseconds;
    using RecordedTime = std::chrono::duration<double, std::milli>;

    // Below this running time a release latches the recording instead of stopping it.
    static constexpr Milliseconds holdTapThreshold{500};
    static constexpr Milliseconds hideIndicatorDelay{50};
    // Starts closer together than this count once.
    static constexpr Milliseconds startGuard{200};
    static constexpr Milliseconds processingWatchdogTimeout{120'000};
    static constexpr Milliseconds errorReturnToIdle{3000};
    static constexpr Milliseconds launchPermissionDelay{500};
    static constexpr Milliseconds languageRestoreDelay{500};
    static constexpr Milliseconds settingsNavigationDelay{300};
    static constexpr Milliseconds remoteIndicatorCheck{500};
    static constexpr Milliseconds clipboardRestoreDelay{10};

    // The texts of the dictation's failures and alerts.
    static const QString failedToStartRecording;
    static const QString noAudioFileCreated;
    static const QString emptyTranscription;
    static const QString noSpeechDetected;
    static const QString parakeetNotReady;
    // The indicator's notice when nothing of a recording was left to paste.
    static const QString noSpeechRecognised;
    // The indicator's notice when the repetition filter dropped a recognised text.
    static const QString recognitionLoopNotPasted;

    AppCoordinator(Services services, Environment environment, QObject* parent = nullptr);
    ~AppCoordinator() override;

    // The application's instance (defined by the application, which builds it).
    static AppCoordinator& shared();

    AppState appState() const { return m_appState; }
    QString transcribedText() const { return m_transcribedText; }
    std::optional<QString> pendingCreatePromptText() const { return m_pendingCreatePromptText; }
    std::optional<QString> pendingCreateTaskText() const { return m_pendingCreateTaskText; }
    // The Tasks page clears the text once it has taken it.
    void clearPendingCreateTaskText()
    {
        m_pendingCreateTaskText.reset();
        emit pendingCreateTaskTextChanged();
    }
    const DictationOutputSession& outputSession() const { return m_outputSession; }
    std::optional<TranscriptionMode> lockedTranscriptionMode() const { return m_lockedTranscriptionMode; }
    bool pendingTalvoEdit() const { return m_pendingTalvoEdit; }
    bool isStartingRecording() const { return m_isStartingRecording; }
    bool holdLatched() const { return m_holdLatched; }
    bool holdStartPending() const { return m_holdStartPending; }
    bool hasProcessingWatchdog() const { return m_processingWatchdogTask.has_value(); }
    bool hasHideIndicatorTask() const { return m_hideIndicatorTask.has_value(); }
    SettingsManager& settings() const { return m_services.settings; }

    // Monotonic milliseconds (of the scheduler) at which the stages of the last dictation ended:
    // the stop accepted, the recorder stopped, recognition begun and answered, the raw text saved,
    // post-processing done and the text handed to the clipboard for the paste. -1 when not reached.
    struct StageTimes {
        qint64 stopAccepted = -1;
        qint64 recorderStopped = -1;
        qint64 recognitionStarted = -1;
        qint64 recognitionFinished = -1;
        qint64 historySaved = -1;
        qint64 postProcessed = -1;
        qint64 delivered = -1;
    };
    const StageTimes& stageTimes() const { return m_stageTimes; }

    // Registers the hold-to-record, secondary-language and voice-edit shortcuts with the shortcut
    // service, whose signals the coordinator follows from its construction on (nothing in demo
    // mode). The application calls it again whenever it becomes active.
    void registerHotkeyHandlers();
    QCoro::Task<> checkPermissionsOnLaunch();
    void navigateToTab(SidebarTab tab);

    // 1. The shortcut rules.
    void handleHoldToRecordPressed(bool talvoEdit);
    void handleHoldToRecordReleased();
    void secondaryLanguagePressed();
    void secondaryLanguageReleased();
    void talvoEditPressed();
    void talvoEditReleased();

    // 2. Recording control.
    void handleToggleRecordingRequest(bool userCancelled);
    void toggleRecording(bool userCancelled);
    void startRecording();
    void stopRecording(bool force);

    // 3. After the stop.
    QCoro::Task<> processRecording();

    // 4. Delivery. Whether the output of the dictation with this generation may still be
    // delivered.
    bool isOutputSessionCurrent(int generation) const;
    bool isFastModeEnabled() const;
    // Whether `text` begins with one of `phrases` (longest first), followed by any separators.
    static bool textBeginsWithAnyPhrase(const QStringList& phrases, const QString& text);

    static const QStringList copyNoteCommandPhrases;
    static const QStringList createNoteCommandPhrases;
    static const QStringList createTaskCommandPhrases;

    // 5. Failures, watchdog and cancellation.
    void forceStopRecording();
    void startProcessingWatchdog(Milliseconds timeout);
    void hideRecordingIndicator();
    void showAlert(const QString& title, const QString& message);
    void showTalvoEditNotConfiguredAlert(bool toolEnabled, bool hasKey);

signals:
    void appStateChanged(const AppState& state);
    void transcribedTextChanged(const QString& text);
    void pendingCreatePromptTextChanged();
    void pendingCreateTaskTextChanged();
    // A selection capture begun at a recording start has ended (of this or an older dictation).
    void selectionCaptureEnded();

private:
    // A local transcription's outcome: the text and duration, or the failure.
    struct LocalOutcome;

    // Beside the road: state, indicator, observers and the main thread's later turns.
    void setAppState(const AppState& state);
    void handleAppStateChange();
    void cancelHideIndicatorTask();
    void showIndicator(bool isRecording, bool isProcessing, TranscriptionMode mode);
    void showIndicatorNotice(const QString& text);
    void observeRecorder();
    void addObservers();
    void recorderRecordingChanged(bool isRecording);
    void recorderErrorChanged();
    void runLater(std::function<void()> work);
    // Runs `work` `delay` from now on the scheduler, unless the coordinator is gone by then.
    void runAfter(Milliseconds delay, std::function<void()> work);
    // How long the running recording has gone on, and the shortest one a stop accepts.
    RecordedTime recordedTime() const;
    RecordedTime minimumRecordingTime() const;
    void setTranscribedText(const QString& text);

    // 1. Shortcuts.
    void connectShortcuts();
    // A dictation shortcut's press or release, announced on the bus and handed to the press rules.
    void pressHoldToRecord(bool talvoEdit);
    void releaseHoldToRecord();
    // The recorder answered a start: the press rules' bookkeeping of a held press.
    void settleHoldAfterStart(bool started);

    // 2. Recording.
    bool isSpeechModelReady();
    void showModelMissing();
    QCoro::Task<> runRecorderStart();
    // Reads the selection of the application in front beside the recording of dictation
    // `generation`; an edit that finds none is given up.
    QCoro::Task<> captureSelection(bool allowCopyFallback, int generation);
    // Waits until the selection capture of dictation `generation` has ended, or the dictation is
    // no longer current.
    QCoro::Task<> selectionCaptured(int generation);
    void abandonEditWithoutSelection();
    QCoro::Task<> runRecorderStop();
    QCoro::Task<> showRecorderStartFailure();
    void showNoSelectionAlert();
    bool isTalvoEditAvailable() const;
    bool isProviderVerified() const;

    // 3. Transcription.
    QCoro::Task<LocalOutcome> transcribeLocally(QString audioFile);

    // 4. Post-processing and delivery, in the order they run.
    QCoro::Task<> postProcess(QString text, std::optional<QString> audioFile, std::optional<double> duration, int expectedGeneration);
    QCoro::Task<QString> parseWithCapturedSelection(QString text);
    void deliverResult(const QString& rawText, const QString& text, const std::optional<QString>& audioFile,
                       const std::optional<double>& duration, int expectedGeneration);
    // Saves a text that did not come from the on-device recogniser (which saved its own).
    void saveRemoteTranscription(const QString& text, const std::optional<QString>& audioFile, double duration);
    // "TranscriptionReceived" and the success state.
    void announceTranscription(const QString& text, const std::optional<double>& duration);
    // Answers false when the voice command did not complete: the dictation ends in an error.
    bool finishCreateCommand(const QString& trimmedText, const QString& notSaved, bool captureActive);
    // `rawText` is the recogniser's text; `droppedAsLoop` says the repetition filter took it.
    void finishWithNothingToPaste(const QString& rawText, bool droppedAsLoop, const QString& notSaved);
    void schedulePaste(int expectedGeneration, bool captureActive, const QString& notSaved);
    void showNotCopied(const QString& text, const QString& notSaved);
    // Another program copied something while the dictation `text` was delivered: its copy stays,
    // and the user learns that the dictation may not have been pasted.
    void tellCopiedOverDictation(const QString& text);
    void returnToIdleAfterDelivery();
    bool isAIEditCaptureActive() const;
    void clearAIEditCapture();
    void restoreAfterDelivery(bool captureActive);

    // 5. Failures.
    QCoro::Task<> handleTranscriptionError(TranscriptionError error);
    // Tells the user that a delivered dictation is not in the history, and why.
    void showHistoryNotSaved(const QString& reason);
    void presentAlert(DictationAlert alert, std::function<void(int)> answered = {});

    Services m_services;
    Environment m_env;

    bool m_pendingTalvoEdit = false;
    bool m_talvoEditKeyDown = false;
    qint64 m_recordingStopTimeMs = 0;
    qint64 m_backendRequestStartTimeMs = 0;
    qint64 m_backendResponseTimeMs = 0;
    AppState m_appState = AppState::idle();
    QString m_transcribedText;
    std::optional<QString> m_pendingCreatePromptText;
    std::optional<QString> m_pendingCreateTaskText;
    // The delayed hide of the indicator and the processing watchdog, by the number that keeps
    // them apart; a task whose number is no longer stored here was cancelled.
    std::optional<quint64> m_hideIndicatorTask;
    std::optional<quint64> m_processingWatchdogTask;
    quint64 m_nextTaskNumber = 1;
    DictationOutputSession m_outputSession;
    bool m_isProcessingToggleRequest = false;
    bool m_isStartingRecording = false;
    std::optional<TranscriptionMode> m_lockedTranscriptionMode;
    bool m_holdStartPending = false;
    bool m_holdReleasedBeforeStart = false;
    bool m_holdLatched = false;
    bool m_holdPressedSinceLatch = false;
    StageTimes m_stageTimes;
    QList<quint64> m_observers;
    // The dictation (by generation) whose raw text could not be saved to the history, and
    // SQLite's words for why.
    struct HistorySaveFailure {
        int generation = -1;
        QString reason;
    };
    HistorySaveFailure m_historySaveFailure;
    // The newest dictation (by generation) whose selection capture has ended.
    int m_selectionCapturedGeneration = 0;
    // The dictation whose stop was accepted last: a stop of a recording is begun once.
    int m_stopAcceptedGeneration = 0;
    // The dictation (by generation) whose text the repetition filter dropped.
    int m_droppedAsLoopGeneration = -1;
    // The delivery under way: why its text is not in the history (empty when it is), and whether
    // the user was told that another program copied over it.
    QString m_deliveryNotSaved;
    bool m_copiedOverDictation = false;
};
