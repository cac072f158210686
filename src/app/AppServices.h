#pragma once

#include "storage/WhisperModel.h"

#include <QList>

#include <memory>

class ActivityManager;
class AppDetectionService;
class AppIconService;
class AtspiBrowserAddressReader;
class ContextManager;
class FaviconService;
class UnifiedSearchService;
class XdgInstalledApplications;
class AtspiFocusedTextReader;
class AudioRecorderService;
class DesktopSettingsLauncher;
class LocalAudioLevelMonitor;
class LogindWakeNotifier;
class MessageBoxPermissionAlertPresenter;
class PermissionService;
class QtAudioInputDevices;
class QtAudioSampleSourceFactory;
class PulseSoundEffectLibrary;
class Scheduler;
class SettingsManager;
class SoundEffectService;
class SystemScheduler;
class DatabaseManager;
class DatabaseWorker;
class DictionaryManager;
class FFmpegService;
class RecordingTranscriber;
class KeychainManager;
class LocalStorageManager;
class LocalTranscriptionCoordinator;
class LocalTranscriptionDatabase;
class LocalTranscriptionInitializer;
class LocalTranscriptionManager;
class LogMessageHandler;
class DemoDataManager;
class ModeDatabase;
class ModeProcessingService;
class ModeSelectionCoordinator;
class ModesViewModel;
class ModelBundleManager;
class ModelDownloader;
class NemoCheckpointImporter;
class NotesManager;
class OnboardingManager;
class NotificationCenter;
class OldLoggingService;
class OpenAIService;
class ParakeetTranscriptionService;
class ParserService;
class ProviderConnection;
class TagsManager;
class TasksAPI;
class TasksManager;
class ToolSettingsManager;
class ToolSettingsStore;
class MeetingLibrary;
class MeetingSessionController;
class MeetingWorkspaces;
class MeetingPresentationThemeStore;
struct MeetingSession;
class QObject;
class UnifiedModelManager;
class UserDefaults;
class WhisperModelCatalog;
class WhisperService;
class X11FrontmostApplication;

// The composition root: builds every service, store and manager of the application once, in
// dependency order, and ends them in reverse order when it is destroyed. The application's
// entry point holds the one instance for the life of the event loop; the shared() accessors of
// the classes (SharedInstances.cpp) forward to it, and only src/app/ calls them. Every other
// class receives what it uses by reference in its constructor, so a test builds its own with a
// temporary home and doubles.
//
// Order of construction (the constructor):
//   1. the log file, installed as Qt's message handler, so every later line reaches it;
//   2. the user defaults, the notification centre and the scheduler;
//   3. the database connection and the history store;
//   4. the credential vault and the stores over the history (recordings folder, history list,
//      speech-model list);
//   5. the stores of notes, statistics, tasks and tags;
//   6. the text processing: tool settings, chat client, dictionary, the AI modes (their store,
//      the installed applications, the window in front and a browser's address, the modes
//      list over them, the icons of applications and websites, the override, the engine),
//      parser, the AI provider's connection and the AI Edit switch;
//   7. speech recognition: the Parakeet service and the recogniser front (which starts loading
//      the chosen model), shipped models, ffmpeg, the model downloader, the local transcription
//      coordinator and the speech-model choice, and their start-up;
//   8. capture: the audio, sound and session layers, the level monitor, permissions, the start
//      and stop sounds and the dictation's microphone recorder;
//   9. shortcuts and text delivery: the desktop's keyboard, clipboard, window in front and
//      the global shortcuts and the recording indicator;
//  10. the application-wide services: the usage reports, the login item, the updater (which
//      checks quietly at start) and its alerts, the account API's client and the account
//      service (which looks for a stored account token at once);
//  11. onboarding: the one-time example content and the onboarding state;
//  12. the dictation: the recording state, the clipboard delivery, the selection capture; the
//      dictation coordinator itself when the delegate asks for it (createCoordinator()).
// The destructor first waits for the background jobs (model loading, transcription, store
// work), then ends the groups from 12 back to 2, and writes "Application stopped" before it
// flushes and closes the log last.
//
// Adding a service:
//   - give the class a constructor that takes its dependencies by reference (no defaults that
//     reach for a shared instance);
//   - add a std::unique_ptr member in the group of its layer (after everything it uses), an
//     accessor, and its construction in the constructor at the same place; the services that
//     capture audio or deliver text belong with recognition at the end, since nothing below them
//     uses them;
//   - reset it in the destructor at the mirrored place: later built, earlier ended (capture and
//     recognition first, so no recording or transcription outlives the stores it writes to);
//   - when the class offers a shared() accessor, define it in SharedInstances.cpp as one line.
class AppCoordinator;
class AudioRecorderDictationRecorder;
class InterruptedDictationRecovery;
class ClipboardAccessibilityAlert;
class ClipboardService;
class HotKeyCenter;
class AnalyticsSyncService;
class LaunchAtLoginService;
class APIService;
class AuthService;
class QuillvoiceTelemetryService;
class UpdateAlertPresenter;
class UpdateManager;
class KeyboardShortcutService;
class MessageBoxDictationAlertPresenter;
class TranscriptionService;
class UnifiedRecordingCoordinator;
class QtPasteboard;
class DesktopUrlOpener;
class UnifiedRecordingIndicatorWindow;
class X11HotKeyGrabber;
class XTestKeystrokeSender;

class AppServices {
public:
    AppServices();
    ~AppServices();

    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The instance that lives now. Calling it when none exists ends the process.
    static AppServices& instance();

    OldLoggingService& logger() const { return *m_logger; }
    UserDefaults& userDefaults() const { return *m_userDefaults; }
    NotificationCenter& notificationCenter() const { return *m_notificationCenter; }

    DatabaseManager& database() const { return *m_database; }
    DatabaseWorker& databaseWorker() const { return *m_databaseWorker; }
    LocalTranscriptionDatabase& transcriptionDatabase() const { return *m_transcriptionDatabase; }

    KeychainManager& keychain() const { return *m_keychain; }
    LocalStorageManager& localStorage() const { return *m_localStorage; }
    LocalTranscriptionManager& transcriptionManager() const { return *m_transcriptionManager; }
    WhisperModelCatalog& modelCatalog() const { return *m_modelCatalog; }
    // The catalogue's default local models, with the download address the environment may name.
    const QList<WhisperModel>& defaultSpeechModels() const { return m_defaultSpeechModels; }

    NotesManager& notes() const { return *m_notes; }
    ActivityManager& activity() const { return *m_activity; }
    TasksManager& tasks() const { return *m_tasks; }
    TagsManager& tags() const { return *m_tags; }

    ToolSettingsManager& toolSettings() const { return *m_toolSettings; }
    OpenAIService& chat() const { return *m_chat; }
    DictionaryManager& dictionary() const { return *m_dictionary; }
    ModeDatabase& modeDatabase() const { return *m_modeDatabase; }
    XdgInstalledApplications& installedApplications() const { return *m_installedApplications; }
    ContextManager& contextManager() const { return *m_contextManager; }
    ModesViewModel& modesViewModel() const { return *m_modesViewModel; }
    AppDetectionService& appDetection() const { return *m_appDetection; }
    AppIconService& appIcons() const { return *m_appIcons; }
    UnifiedSearchService& applicationSearch() const { return *m_applicationSearch; }
    FaviconService& favicons() const { return *m_favicons; }
    ModeSelectionCoordinator& modeSelection() const { return *m_modeSelection; }
    ModeProcessingService& modeProcessing() const { return *m_modeProcessing; }
    // The text-editing chat request of the modes (their rewrite and the styles page's tester) and of
    // the note editor.
    TasksAPI& modeEdits() const { return *m_modeEdits; }
    ParserService& parser() const { return *m_parser; }
    ProviderConnection& providerConnection() const { return *m_providerConnection; }
    ToolSettingsStore& toolSettingsStore() const { return *m_toolSettingsStore; }
    // The meeting library, made on first use: it reads every meeting folder when it is made.
    MeetingLibrary& meetingLibrary() const;
    // The controller of a meeting the workspace opens: its own recorder on the default microphone,
    // transcription on the device with the installed Parakeet model, and the dictation History.
    // When the application quits during a run, the controller books and saves it before exit.
    std::unique_ptr<MeetingSessionController> makeMeetingController(MeetingSession session, QObject* parent = nullptr) const;
    // The controllers of open meetings, kept until their meeting is saved; made on first use.
    MeetingWorkspaces& meetingWorkspaces() const;
    // The presentation designs (~/.quillvoice/presentation-design), read on first use.
    MeetingPresentationThemeStore& presentationThemes() const;

    ParakeetTranscriptionService& parakeet() const { return *m_parakeet; }
    WhisperService& whisper() const { return *m_whisper; }
    ModelBundleManager& modelBundles() const { return *m_modelBundles; }
    FFmpegService& ffmpeg() const { return *m_ffmpeg; }
    ModelDownloader& modelDownloader() const { return *m_modelDownloader; }
    LocalTranscriptionCoordinator& transcriptionCoordinator() const { return *m_transcriptionCoordinator; }
    RecordingTranscriber& recordingTranscriber() const { return *m_recordingTranscriber; }
    UnifiedModelManager& modelManager() const { return *m_modelManager; }
    LocalTranscriptionInitializer& transcriptionInitializer() const { return *m_transcriptionInitializer; }

    SettingsManager& settings() const { return *m_settings; }
    Scheduler& scheduler() const;
    LocalAudioLevelMonitor& levelMonitor() const { return *m_levelMonitor; }
    PermissionService& permissions() const { return *m_permissions; }
    DesktopSettingsLauncher& settingsLauncher() const { return *m_settingsLauncher; }
    SoundEffectService& sounds() const { return *m_sounds; }
    AudioRecorderService& dictationRecorder() const { return *m_dictationRecorder; }
    X11HotKeyGrabber& hotKeyGrabber() const { return *m_hotKeyGrabber; }
    HotKeyCenter& hotKeys() const { return *m_hotKeys; }
    QtPasteboard& pasteboard() const { return *m_pasteboard; }
    DesktopUrlOpener& urlOpener() const { return *m_urlOpener; }
    XTestKeystrokeSender& keystrokes() const { return *m_keystrokes; }
    X11FrontmostApplication& frontmostApplication() const { return *m_frontmostApplication; }
    AtspiFocusedTextReader& focusedText() const { return *m_accessibility; }
    KeyboardShortcutService& keyboardShortcuts() const { return *m_keyboardShortcuts; }
    UnifiedRecordingIndicatorWindow& recordingIndicator() const { return *m_recordingIndicator; }

    QuillvoiceTelemetryService& telemetry() const { return *m_telemetry; }
    AnalyticsSyncService& analyticsSync() const { return *m_analyticsSync; }
    LaunchAtLoginService& launchAtLogin() const { return *m_launchAtLogin; }
    UpdateManager& updateManager() const { return *m_updateManager; }
    APIService& apiService() const { return *m_apiService; }
    AuthService& account() const { return *m_account; }
    // Starts the usage sync without waiting for it (the starters check demo mode and test hosts).
    void startUsageSync();
    DemoDataManager& demoData() const { return *m_demoData; }
    OnboardingManager& onboarding() const { return *m_onboarding; }
    UnifiedRecordingCoordinator& recordingState() const { return *m_recordingState; }
    ClipboardService& clipboard() const { return *m_clipboard; }
    TranscriptionService& selectionCapture() const { return *m_selectionCapture; }
    // Builds the dictation coordinator, which ties the recorder, the recogniser, the parser and
    // the clipboard delivery together and registers the shortcut handlers; once.
    void createCoordinator();
    bool hasCoordinator() const { return m_coordinator != nullptr; }
    // Only after createCoordinator().
    AppCoordinator& coordinator() const { return *m_coordinator; }

private:
    // 1. The log.
    std::unique_ptr<OldLoggingService> m_logger;
    std::unique_ptr<LogMessageHandler> m_logHandler;
    // 2. Process-wide platform state.
    std::unique_ptr<UserDefaults> m_userDefaults;
    std::unique_ptr<NotificationCenter> m_notificationCenter;
    // Monotonic time and timers of the services that wait or poll.
    std::unique_ptr<SystemScheduler> m_scheduler;
    // 3. The database.
    std::unique_ptr<DatabaseManager> m_database;
    // The one thread for the stores' heavier database work, which the screens await.
    std::unique_ptr<DatabaseWorker> m_databaseWorker;
    std::unique_ptr<LocalTranscriptionDatabase> m_transcriptionDatabase;
    // 4. The vault and the stores over the history.
    std::unique_ptr<KeychainManager> m_keychain;
    std::unique_ptr<LocalStorageManager> m_localStorage;
    std::unique_ptr<LocalTranscriptionManager> m_transcriptionManager;
    std::unique_ptr<WhisperModelCatalog> m_modelCatalog;
    QList<WhisperModel> m_defaultSpeechModels;
    // 5. Notes, statistics, tasks and tags.
    std::unique_ptr<NotesManager> m_notes;
    std::unique_ptr<ActivityManager> m_activity;
    std::unique_ptr<TasksManager> m_tasks;
    std::unique_ptr<TagsManager> m_tags;
    // 6. Text processing.
    std::unique_ptr<ToolSettingsManager> m_toolSettings;
    std::unique_ptr<OpenAIService> m_chat;
    std::unique_ptr<DictionaryManager> m_dictionary;
    std::unique_ptr<ModeDatabase> m_modeDatabase;
    std::unique_ptr<XdgInstalledApplications> m_installedApplications;
    std::unique_ptr<X11FrontmostApplication> m_frontmostApplication;
    std::unique_ptr<AtspiBrowserAddressReader> m_browserAddresses;
    std::unique_ptr<ContextManager> m_contextManager;
    std::unique_ptr<ModesViewModel> m_modesViewModel;
    std::unique_ptr<AppDetectionService> m_appDetection;
    std::unique_ptr<AppIconService> m_appIcons;
    std::unique_ptr<UnifiedSearchService> m_applicationSearch;
    std::unique_ptr<FaviconService> m_favicons;
    std::unique_ptr<ModeSelectionCoordinator> m_modeSelection;
    std::unique_ptr<TasksAPI> m_modeEdits;
    std::unique_ptr<ModeProcessingService> m_modeProcessing;
    std::unique_ptr<ParserService> m_parser;
    std::unique_ptr<ProviderConnection> m_providerConnection;
    std::unique_ptr<ToolSettingsStore> m_toolSettingsStore;
    mutable std::unique_ptr<MeetingLibrary> m_meetingLibrary;
    mutable std::unique_ptr<MeetingPresentationThemeStore> m_presentationThemes;
    mutable std::unique_ptr<MeetingWorkspaces> m_meetingWorkspaces;
    // 7. Speech recognition.
    std::unique_ptr<ParakeetTranscriptionService> m_parakeet;
    std::unique_ptr<WhisperService> m_whisper;
    std::unique_ptr<ModelBundleManager> m_modelBundles;
    std::unique_ptr<FFmpegService> m_ffmpeg;
    std::unique_ptr<NemoCheckpointImporter> m_checkpointImporter;
    std::unique_ptr<ModelDownloader> m_modelDownloader;
    std::unique_ptr<LocalTranscriptionCoordinator> m_transcriptionCoordinator;
    std::unique_ptr<RecordingTranscriber> m_recordingTranscriber;
    std::unique_ptr<UnifiedModelManager> m_modelManager;
    std::unique_ptr<LocalTranscriptionInitializer> m_transcriptionInitializer;
    // 8. Capture.
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<QtAudioSampleSourceFactory> m_audioSources;
    std::unique_ptr<QtAudioInputDevices> m_audioInputs;
    std::unique_ptr<LogindWakeNotifier> m_wakeNotifier;
    std::unique_ptr<PulseSoundEffectLibrary> m_soundLibrary;
    std::unique_ptr<DesktopSettingsLauncher> m_settingsLauncher;
    std::unique_ptr<AtspiFocusedTextReader> m_accessibility;
    std::unique_ptr<MessageBoxPermissionAlertPresenter> m_permissionAlerts;
    std::unique_ptr<LocalAudioLevelMonitor> m_levelMonitor;
    std::unique_ptr<PermissionService> m_permissions;
    std::unique_ptr<SoundEffectService> m_sounds;
    std::unique_ptr<AudioRecorderService> m_dictationRecorder;
    // 9. Shortcuts and text delivery.
    std::unique_ptr<X11HotKeyGrabber> m_hotKeyGrabber;
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<DesktopUrlOpener> m_urlOpener;
    std::unique_ptr<XTestKeystrokeSender> m_keystrokes;
    std::unique_ptr<KeyboardShortcutService> m_keyboardShortcuts;
    std::unique_ptr<UnifiedRecordingIndicatorWindow> m_recordingIndicator;
    // 10. Application-wide services.
    std::unique_ptr<QuillvoiceTelemetryService> m_telemetry;
    std::unique_ptr<AnalyticsSyncService> m_analyticsSync;
    std::unique_ptr<LaunchAtLoginService> m_launchAtLogin;
    std::unique_ptr<UpdateManager> m_updateManager;
    std::unique_ptr<UpdateAlertPresenter> m_updateAlerts;
    std::unique_ptr<APIService> m_apiService;
    std::unique_ptr<AuthService> m_account;
    // 11. Onboarding.
    std::unique_ptr<DemoDataManager> m_demoData;
    std::unique_ptr<OnboardingManager> m_onboarding;
    // 12. The dictation.
    std::unique_ptr<UnifiedRecordingCoordinator> m_recordingState;
    std::unique_ptr<ClipboardService> m_clipboard;
    std::unique_ptr<ClipboardAccessibilityAlert> m_clipboardAlert;
    std::unique_ptr<TranscriptionService> m_selectionCapture;
    std::unique_ptr<AudioRecorderDictationRecorder> m_recorderAdapter;
    std::unique_ptr<MessageBoxDictationAlertPresenter> m_dictationAlerts;
    std::unique_ptr<InterruptedDictationRecovery> m_dictationRecovery;
    std::unique_ptr<AppCoordinator> m_coordinator;
};
