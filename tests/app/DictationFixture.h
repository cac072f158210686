/*
 * Dictation combines three bases: the recogniser gate, the stores over a temporary home, and the
 * observer of the coordinator's environment. It adds the platform doubles as its own members and
 * assembles the AppCoordinator only when a test calls start(). Bases are built before members and
 * in the order they are listed, so the gate's control exists before DictationStores receives the
 * recogniser factory that captures it. A test sets up the doubles, optionally calls useMicrophone,
 * then start(), then drives the coordinator with press, release, toggle and post, and moves time
 * with advance, settle and the wait helpers. Teardown opens the gate, drops the coordinator and
 * drains the global thread pool, so no transcription stays blocked or keeps running against
 * members being destroyed.
 */
#pragma once

// The dictation coordinator over real services in a temporary home, with a recorder, a
// recogniser and a clock of the test's own: the recorder answers its start when the test says so
// and records for as long as the manual scheduler has moved on; the recogniser answers each
// transcription with the next queued text once its gate is open; the clipboard, keys, window in
// front, shortcuts and sounds are the platform's in-memory doubles.

#include "AwaitTask.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "app/AppCoordinator.h"
#include "app/AudioRecorderDictationRecorder.h"
#include "app/DictationRecorder.h"
#include "capture/AudioRecorderService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/ClipboardService.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "capture/SoundEffectService.h"
#include "capture/TranscriptionService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "notes/NotesManager.h"
#include "platform/AudioInputDevices.h"
#include "platform/FakeSoundEffectLibrary.h"
#include "platform/FixedFrontmostApplication.h"
#include "platform/GeneratedAudioSource.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "platform/QtOneShotTimer.h"
#include "platform/RecordingKeystrokeSender.h"
#include "platform/SettingsLauncher.h"
#include "platform/SystemWakeNotifier.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "processing/ToolSettingsManager.h"
#include "recognition/FFmpegService.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/ParakeetTranscriptionService.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "settings/SettingsManager.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "storage/UnifiedModelRegistry.h"
#include "storage/WhisperModelCatalog.h"
#include "tasks/TasksManager.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace dictationtest {

// Records for as long as the scheduler has moved on since its start; the start answers at once
// or when the test releases it.
class TestRecorder final : public DictationRecorder {
    Q_OBJECT
public:
    // The scheduler is held by reference and must outlive the recorder; in Dictation it is
    // declared before the recorder.
    TestRecorder(Scheduler& scheduler, QString file)
        : m_scheduler(scheduler)
        , m_file(std::move(file))
    {
    }

    // starts is counted before any hold, so a test can see a start still waiting for release. A
    // failed start sets setupFailed and returns false without recording or writing the file.
    QCoro::Task<bool> startRecording() override
    {
        ++starts;
        if (holdStarts) {
            // Only an emission of startReleased after this point resumes the coroutine; a
            // releaseStart made earlier is not remembered.
            co_await qCoro(this, &TestRecorder::startReleased);
        }
        if (!startSucceeds) {
            m_error = AudioRecorderError::setupFailed;
            co_return false;
        }
        // The start time comes from the manual clock: started at 1000 ms and advanced to 3500 ms,
        // elapsedSeconds reports 2.5.
        m_startedMs = m_scheduler.nowMs();
        m_recording = true;
        // The file is written at the start, so it exists for validateRecordingFile even if nothing
        // else writes it.
        writeFile();
        emit isRecordingChanged(true);
        co_return true;
    }
    // Leaves the file in place; once stopped, elapsedSeconds reports 0.
    QCoro::Task<> stopRecording() override
    {
        ++stops;
        m_recording = false;
        emit isRecordingChanged(false);
        co_return;
    }
    // Clearing fileRecorded makes this report no file even though the start wrote one.
    std::optional<QString> validateRecordingFile() const override
    {
        if (!fileRecorded || !QFile::exists(m_file))
            return std::nullopt;
        return m_file;
    }
    // Removes the file whatever the state, so a discard at the wrong moment shows.
    void discardRecording() override
    {
        ++discards;
        QFile::remove(m_file);
    }
    const QString& file() const { return m_file; }
    double elapsedSeconds() const override
    {
        return m_recording ? static_cast<double>(m_scheduler.nowMs() - m_startedMs) / 1000.0 : 0.0;
    }
    std::optional<AudioRecorderError> recordingError() const override { return m_error; }

    void releaseStart() { emit startReleased(); }
    // Sets the error and signals it while m_recording stays true, so the coordinator sees an error
    // during a running recording.
    void fail(AudioRecorderError error)
    {
        m_error = error;
        emit recordingErrorChanged();
    }
    bool isRecording() const { return m_recording; }

    // Knobs a test sets before the coordinator starts a recording; the counters only ever grow.
    bool holdStarts = false;
    bool startSucceeds = true;
    bool fileRecorded = true;
    int starts = 0;
    int stops = 0;
    int discards = 0;

signals:
    void startReleased();

private:
    // WriteOnly truncates an existing file. If opening fails, nothing is written and
    // validateRecordingFile later reports no file.
    void writeFile()
    {
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(32044, '\0'));
    }

    Scheduler& m_scheduler;
    QString m_file;
    qint64 m_startedMs = 0;
    bool m_recording = false;
    std::optional<AudioRecorderError> m_error;
};

// Answers each transcription with the next queued text (or error) once the gate is open.
class GatedRecognizer final : public SpeechRecognizer {
public:
    // State shared between the test thread and the threads that run transcriptions; every field is
    // read and written under mutex.
    struct Control {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        int waiting = 0;
        std::deque<std::variant<QString, SpeechRecognizerError>> outcomes;

        // The lock is released before notify_all, so woken waiters can take it at once.
        void setOpen(bool value)
        {
            {
                std::lock_guard lock(mutex);
                open = value;
            }
            changed.notify_all();
        }
        // Lets a test see how many transcriptions are blocked at the closed gate.
        int waitingCount()
        {
            std::lock_guard lock(mutex);
            return waiting;
        }
        void enqueue(std::variant<QString, SpeechRecognizerError> outcome)
        {
            std::lock_guard lock(mutex);
            outcomes.push_back(std::move(outcome));
        }
    };

    explicit GatedRecognizer(std::shared_ptr<Control> control)
        : m_control(std::move(control))
    {
    }
    void loadModels(const QString&) override { m_loaded = true; }
    bool isReady() const override { return m_loaded; }
    // The lock is held from the wait through the pop, so concurrent calls take distinct outcomes
    // in FIFO order. An empty queue throws invalidAudio; a queued error is rethrown; a queued text
    // comes back with a duration of 2.0.
    SpeechRecognitionResult transcribe(const QString&, SpeechAudioSource) override
    {
        std::unique_lock lock(m_control->mutex);
        ++m_control->waiting;
        // The wait releases the mutex while blocked, so setOpen and enqueue from the test can
        // proceed.
        m_control->changed.wait(lock, [this] { return m_control->open; });
        --m_control->waiting;
        if (m_control->outcomes.empty())
            throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio, QStringLiteral("nothing queued"));
        auto outcome = m_control->outcomes.front();
        m_control->outcomes.pop_front();
        if (auto* error = std::get_if<SpeechRecognizerError>(&outcome))
            throw *error;
        SpeechRecognitionResult result;
        result.text = std::get<QString>(outcome);
        result.duration = 2.0;
        return result;
    }
    // The sample overload goes through the file overload, so both consume the same queue and gate.
    SpeechRecognitionResult transcribe(std::span<const float>, SpeechAudioSource source) override { return transcribe(QString(), source); }
    void release() override { m_loaded = false; }

private:
    std::shared_ptr<Control> m_control;
    // Atomic so isReady can be read from a thread other than the one that loads or releases.
    std::atomic<bool> m_loaded{false};
};

class NoPermissionAlerts final : public PermissionAlertPresenter {
public:
    // Records the message and declines every permission alert.
    QCoro::Task<bool> present(PermissionAlert alert) override
    {
        shown.append(alert.messageText);
        co_return false;
    }
    QStringList shown;
};

// Records the alerts and answers each with the button the test chose.
class RecordingAlerts final : public DictationAlertPresenter {
public:
    // Keeps the whole alert and answers with answer, 1 unless the test changes it.
    QCoro::Task<int> present(DictationAlert alert) override
    {
        shown.append(alert);
        co_return answer;
    }
    QStringList titles() const
    {
        QStringList result;
        for (const DictationAlert& alert : shown)
            result.append(alert.title);
        return result;
    }
    QList<DictationAlert> shown;
    int answer = 1;
};

// The stores, parser and recognition of a dictation over a temporary home, with the recogniser
// the test chooses behind the Parakeet service.
struct DictationStores {
    // Members are built in declaration order, starting with env, whose database, worker, defaults
    // and clock the rest use. localTranscription reads models through a lambda because models
    // stays null until selectParakeet. chat's key look-up never returns a key.
    explicit DictationStores(ParakeetTranscriptionService::RecognizerFactory makeRecognizer)
        : store(*env.database)
        , storage(store, LocalStorageConfiguration(env.folder.filePath(QStringLiteral("recordings")), modelsFolder()), env.time.clock())
        , history(store, storage, env.worker, env.time.clock())
        , notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
        , tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock())
        , chat(env.defaults, [](const QString&) { return std::optional<QString>(); })
        , parser(*env.database, env.defaults, env.notifications, chat, notes, tasks, activity)
        , toolSettings(*env.database)
        , parakeet(env.defaults, std::move(makeRecognizer))
        , whisper(parakeet, modelsFolder(), env.folder.filePath(QStringLiteral("resources")), env.defaults, env.notifications,
                  std::make_unique<QtOneShotTimer>(), WhisperModelCatalog::defaultModels())
        , keychain(env.defaults, std::make_unique<InMemorySecretStore>())
        , localTranscription(store, history, storage, whisper, activity, env.defaults, env.notifications, [this] { return models.get(); },
                             {}, env.time.clock())
        , ffmpeg(env.folder.filePath(QStringLiteral("resources")))
        , transcriber(ffmpeg, whisper, localTranscription)
    {
        // Appends the notifications this observer receives to notifications, which postedNames and
        // postedNamed read.
        env.notifications.addObserver(QString(), nullptr, [this](const Notification& n) { notifications.append(n); });
    }

    QString modelsFolder() const { return env.folder.filePath(QStringLiteral("models")); }
    // Where the Parakeet model is looked for; a folder there counts as installed.
    QString installedModelFolder() const { return QDir(modelsFolder()).filePath(WhisperModelCatalog::defaultModels().first().fileName); }

    // Chooses the Parakeet model (installed by the caller) and waits until it is loaded.
    bool selectParakeet()
    {
        // Replaces any earlier manager, lets queued events run, then selects the registry's first
        // model. Returns false if the model is not loaded within 30 s.
        models = std::make_unique<UnifiedModelManager>(store, whisper, localTranscription, keychain, env.defaults, env.notifications,
                                                       UnifiedModelRegistry::models());
        testsupport::processEvents();
        models->selectModel(UnifiedModelRegistry::models().first());
        return testsupport::waitUntil([this] { return localTranscription.isLocalTranscriptionReady() && parakeet.isLoaded(); }, 30000);
    }

    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification& n : notifications)
            names.append(n.name);
        return names;
    }
    QList<Notification> postedNamed(const QString& name) const
    {
        QList<Notification> found;
        for (const Notification& n : notifications) {
            if (n.name == name)
                found.append(n);
        }
        return found;
    }
    // The row count of the history table, narrowed to int.
    int historyRows() { return static_cast<int>(env.scalar("SELECT COUNT(*) FROM local_transcriptions")); }

    testsupport::StoreEnvironment env;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
    LocalTranscriptionManager history;
    NotesManager notes;
    ActivityManager activity;
    TasksManager tasks;
    OpenAIService chat;
    ParserService parser;
    ToolSettingsManager toolSettings;
    ParakeetTranscriptionService parakeet;
    WhisperService whisper;
    KeychainManager keychain;
    LocalTranscriptionCoordinator localTranscription;
    FFmpegService ffmpeg;
    RecordingTranscriber transcriber;
    // Null until selectParakeet; start() dereferences it, so selectParakeet must come first, as
    // Dictation's constructor ensures.
    std::unique_ptr<UnifiedModelManager> models;
    QList<Notification> notifications;
};

// The coordinator's environment as the tests watch it: the indicator's calls and the states.
struct Observed {
    // A show call logs "recording" if recording, else "processing" if processing, else "shown".
    // onboardingDone is captured by value, so later calls do not change it.
    AppCoordinator::Environment environment(bool onboardingDone = true, bool demoMode = false)
    {
        AppCoordinator::Environment result;
        result.showIndicator = [this](bool isRecording, bool isProcessing, AppCoordinator::TranscriptionMode) {
            indicator.append(isRecording ? QStringLiteral("recording") : isProcessing ? QStringLiteral("processing") : QStringLiteral("shown"));
            indicatorVisible = true;
        };
        result.hideIndicator = [this] {
            indicator.append(QStringLiteral("hidden"));
            indicatorVisible = false;
        };
        result.showIndicatorNotice = [this](const QString& text) { notices.append(text); };
        result.hasCompletedOnboarding = [onboardingDone] { return onboardingDone; };
        result.demoMode = demoMode;
        return result;
    }
    void watch(AppCoordinator& coordinator)
    {
        // The coordinator is the connection's context, so the connection ends when the coordinator
        // is destroyed.
        QObject::connect(&coordinator, &AppCoordinator::appStateChanged, &coordinator, [this](const AppState& state) { states.append(state); });
    }

    QStringList indicator;
    bool indicatorVisible = false;
    QStringList notices;
    QList<AppState> states;
};

// The gate of the recognisers the Parakeet service makes; built before the stores that use it.
struct GatedRecognition {
    std::shared_ptr<GatedRecognizer::Control> recognizer = std::make_shared<GatedRecognizer::Control>();
};

// The base order is load-bearing: GatedRecognition must come first so its control exists when the
// DictationStores base is built with the factory.
struct Dictation : GatedRecognition, DictationStores, Observed {
    // The shortcuts' clock is env's start time plus the manual scheduler's milliseconds; after
    // advancing 250 ms it reads 250 ms past that start.
    Dictation()
        : DictationStores([control = recognizer] { return std::make_unique<GatedRecognizer>(control); })
        , recordingFile(env.folder.filePath(QStringLiteral("recording.wav")))
        , settings(env.defaults)
        , recorder(scheduler, recordingFile)
        , clipboard(settings, env.defaults, pasteboard, keystrokes, frontmost)
        , selection(pasteboard, keystrokes, accessibility, frontmost)
        , hotKeys(env.defaults, grabber)
        // The shortcuts' debounce reads the manual scheduler's time.
        , shortcuts(hotKeys, [this] { return env.time.now().addMSecs(scheduler.nowMs()); })
        , permissions(inputs, accessibility, launcher, permissionAlerts, scheduler)
        , sounds(env.defaults, soundLibrary, env.folder.path())
    {
        // Clears the state ClipboardService keeps across instances, so one test's leftovers do not
        // reach the next.
        ClipboardService::resetSharedState();
        // Clipboard delays become manual-scheduler calls in rounded milliseconds, so 0.25 s
        // becomes 250 ms and fires only when the test advances that far.
        clipboard.scheduleAfter = [this](double seconds, std::function<void()> block) {
            scheduler.callAfter(qRound64(seconds * 1000), &clipboard, std::move(block));
        };
        // A known clipboard lets tests check that it comes back after a paste.
        pasteboard.setText(QStringLiteral("the user's clipboard"));
        // A folder at this path counts as an installed model.
        QDir().mkpath(installedModelFolder());
        // The result is not checked here.
        selectParakeet();
    }
    // The gate opens first so blocked transcriptions can return. The coordinator goes next. The
    // pool is drained and pending events delivered before the members those tasks touch are
    // destroyed.
    ~Dictation()
    {
        recognizer->setOpen(true);
        coordinator.reset();
        QThreadPool::globalInstance()->waitForDone();
        testsupport::processEvents();
    }

    // Builds the coordinator (after the test has set up what its construction reads).
    AppCoordinator& start(bool onboardingDone = true, bool demoMode = false)
    {
        // The capture's microphone recorder is used if useMicrophone was called, otherwise the
        // TestRecorder.
        DictationRecorder& dictationRecorder = microphoneRecorder ? static_cast<DictationRecorder&>(*microphoneRecorder) : recorder;
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{env.defaults, env.notifications, scheduler, settings, dictationRecorder, clipboard, selection, shortcuts,
                                     permissions, sounds, recordingState, localTranscription, *models, whisper, store, parser,
                                     toolSettings, alerts, transcriber},
            environment(onboardingDone, demoMode));
        // Records the states emitted from here on into states.
        watch(*coordinator);
        return *coordinator;
    }

    // Dictates with the capture's own microphone recorder, on generated audio and the manual clock,
    // into `folder` as process `processId` (call before start()).
    AudioRecorderService& useMicrophone(const QString& folder, qint64 processId)
    {
        // Every source the factory makes plays the same generated sine plan. The call must come
        // before start(), which is where the recorder is chosen.
        QDir().mkpath(folder);
        GeneratedAudioSource::Plan plan;
        plan.generator = GeneratedAudioSource::sine(440, 0.3, 16000);
        microphoneSources.setDefaultPlan(plan);
        microphone = std::make_unique<AudioRecorderService>(
            settings, std::nullopt, true,
            AudioRecorderService::Environment{permissions, inputs, microphoneSources, wake, levelMonitor, scheduler, folder, processId});
        microphoneRecorder = std::make_unique<AudioRecorderDictationRecorder>(*microphone);
        return *microphone;
    }

    // Runs what is queued on the main thread, and moves the manual clock on by `ms`.
    void advance(qint64 ms) { scheduler.advance(ms); }
    void advance(std::chrono::milliseconds time) { scheduler.advance(time.count()); }
    void settle() { scheduler.settle(); }

    // Settling after the post runs the work the handlers queued.
    void post(const char* name, const QVariantMap& userInfo = {})
    {
        env.notifications.post(QLatin1String(name), {}, userInfo);
        settle();
    }
    // The hold-to-record shortcut, pressed and released on the in-memory keyboard.
    void press()
    {
        // If no hold-to-record shortcut is registered, a default-constructed GlobalShortcut is
        // pressed instead.
        grabber.press(holdToRecordShortcut());
        settle();
    }
    void release()
    {
        grabber.release(holdToRecordShortcut());
        settle();
    }
    GlobalShortcut holdToRecordShortcut() const
    {
        return hotKeys.shortcut(QLatin1String(KeyboardShortcutService::holdToRecord)).value_or(GlobalShortcut{});
    }
    // The cancel flag travels in the notification's user info under userCancelled.
    void toggle(bool userCancelled) { post("ToggleRecordingRequest", {{QStringLiteral("userCancelled"), userCancelled}}); }

    // Valid only after start(); before that, coordinator is null.
    AppState state() const { return coordinator->appState(); }
    // Waits (on the event loop, the manual clock standing still) until the state is `expected`.
    bool waitForState(const AppState& expected, int timeoutMs = 10000)
    {
        // Each poll settles the queue without moving the clock, so a state that needs clock time
        // never arrives here.
        return testsupport::waitUntil(
            [&] {
                scheduler.settle();
                return coordinator->appState() == expected;
            },
            timeoutMs);
    }
    // Waits until the dictation's text was pasted (Control+V sent), running the clipboard's delays.
    bool waitForPaste(int timeoutMs = 10000)
    {
        // Each poll moves the clock on by 10 ms, so a 50 ms clipboard delay passes after about
        // five polls. Any keystroke counts as the paste.
        return testsupport::waitUntil(
            [&] {
                scheduler.advance(10);
                return !keystrokes.sent.isEmpty();
            },
            timeoutMs);
    }

    // Members are declared in dependency order: the scheduler and recordingFile come before the
    // recorder, and the scheduler before microphoneSources, which is built from it.
    QString recordingFile;
    ManualScheduler scheduler;
    SettingsManager settings;
    TestRecorder recorder;
    InMemoryPasteboard pasteboard;
    RecordingKeystrokeSender keystrokes;
    FixedFrontmostApplication frontmost;
    InMemoryFocusedTextReader accessibility;
    ClipboardService clipboard;
    TranscriptionService selection;
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys;
    KeyboardShortcutService shortcuts;
    FixedAudioInputDevices inputs;
    RecordingSettingsLauncher launcher;
    NoPermissionAlerts permissionAlerts;
    PermissionService permissions;
    FakeSoundEffectLibrary soundLibrary;
    SoundEffectService sounds;
    UnifiedRecordingCoordinator recordingState;
    RecordingAlerts alerts;
    GeneratedAudioSourceFactory microphoneSources{scheduler};
    ManualWakeNotifier wake;
    LocalAudioLevelMonitor levelMonitor;
    std::unique_ptr<AudioRecorderService> microphone;
    std::unique_ptr<AudioRecorderDictationRecorder> microphoneRecorder;
    // Declared last, so it is destroyed before the services it refers to; the destructor also
    // resets it explicitly.
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace dictationtest
