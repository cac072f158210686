#include "app/AppServices.h"

#include "app/AppCoordinator.h"
#include "app/AudioRecorderDictationRecorder.h"
#include "app/InterruptedDictationRecovery.h"
#include "app/MessageBoxDictationAlertPresenter.h"
#include "capture/ClipboardService.h"
#include "capture/TranscriptionService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/ClipboardAccessibilityAlert.h"
#include "help/account/APIService.h"
#include "help/account/AuthService.h"

#include "capture/AudioFileRecorder.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "platform/Clock.h"
#include "platform/HotKeyCenter.h"
#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/AtspiBrowserAddressReader.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XdgInstalledApplications.h"
#include "platform/linux/X11HotKeyGrabber.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "activity/ActivityManager.h"
#include "capture/AudioRecorderService.h"
#include "capture/PermissionService.h"
#include "capture/RecordingsFolder.h"
#include "capture/SoundEffectService.h"
#include "capture/views/MessageBoxPermissionAlertPresenter.h"
#include "app/ApplicationLog.h"
#include "app/MeetingPanels.h"
#include "appcore/AnalyticsSyncService.h"
#include "appcore/LaunchAtLoginService.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "appcore/RecordingRetention.h"
#include "appcore/ServiceEndpoints.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"
#include "appcore/views/UpdateAlertPresenter.h"
#include "app/LogMessageHandler.h"
#include "app/OldLoggingService.h"
#include "library/TagsManager.h"
#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingRetranscription.h"
#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/intelligence/MeetingFacilitatorGuidance.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "modes/AppDetectionService.h"
#include "modes/AppIconService.h"
#include "modes/ContextManager.h"
#include "modes/FaviconService.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "modes/UnifiedSearchService.h"
#include "notes/NotesManager.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/DemoDataManager.h"
#include "onboarding/OnboardingManager.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/AppPaths.h"
#include "platform/DemoNetworkBlocker.h"
#include "platform/NetworkAccess.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFiles.h"
#include "platform/QtOneShotTimer.h"
#include "platform/SecretStore.h"
#include "platform/Scheduler.h"
#include "platform/SettingsLauncher.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LogindWakeNotifier.h"
#include "platform/linux/QtAudioInputDevices.h"
#include "platform/linux/QtAudioSampleSource.h"
#include "platform/linux/PulseSoundEffectLibrary.h"
#include "processing/DictionaryManager.h"
#include "processing/ModeProcessingService.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "processing/TasksAPI.h"
#include "processing/ToolSettingsManager.h"
#include "settings/ToolSettingsStore.h"
#include "settings/providers/ProviderConnection.h"
#include "recognition/FFmpegService.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "recognition/ModelBundleManager.h"
#include "recognition/ModelDownloader.h"
#include "recognition/NemoCheckpointImporter.h"
#include "recognition/ParakeetTranscriptionService.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "storage/UnifiedModelRegistry.h"
#include "storage/WhisperModelCatalog.h"
#include "settings/SettingsManager.h"
#include "tasks/TasksManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>

namespace {

AppServices* g_instance = nullptr;

} // namespace

AppServices::AppServices()
{
    if (g_instance != nullptr) {
        std::fputs("AppServices: a second composition root\n", stderr);
        std::abort();
    }
    g_instance = this;

    // 1. The log, before anything can write to it.
    m_logger = std::make_unique<OldLoggingService>(AppPaths::logFile());
    m_logHandler = std::make_unique<LogMessageHandler>(*m_logger);
    // Demo mode says so in the log before anything could make a request.
    DemoNetworkBlocker::activateIfDemoMode();

    // 2. Process-wide platform state.
    m_userDefaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
    m_notificationCenter = std::make_unique<NotificationCenter>();
    m_scheduler = std::make_unique<SystemScheduler>();

    // 3. The database, opened at start even before a store needs it.
    m_database = std::make_unique<DatabaseManager>(AppPaths::dataFolder());
    m_databaseWorker = std::make_unique<DatabaseWorker>();
    m_transcriptionDatabase = std::make_unique<LocalTranscriptionDatabase>(*m_database);
    m_transcriptionDatabase->checkSaving();

    // 4. The vault; the recordings folder with its hourly clean-up, the history list, and the
    // model table brought in line with the built-in model list.
    m_keychain = std::make_unique<KeychainManager>(
        *m_userDefaults, KeychainManager::makeStore(QLatin1String(KeychainManager::service), AppEnvironment::isDemoMode(),
                                                    AppEnvironment::isRunningUnitTests()));
    // Both clean-ups of old recordings, hourly and at launch, follow the privacy settings.
    m_localStorage = std::make_unique<LocalStorageManager>(*m_transcriptionDatabase, LocalStorageConfiguration(), Clock{},
                                                           RecordingRetention::rule(*m_userDefaults));
    // The meeting library is read when its page first opens, but the meetings' folders and the
    // files in them (an older version left them open to others) are made the user's alone now. A
    // link there is left as it is. Hundreds of meetings take a while, so it runs in the background,
    // as for the recordings; the pool is waited for before the services end.
    (void)QtConcurrent::run([folder = MeetingLibrary::defaultRootDirectory()] { PrivateFiles::tightenTree(folder); });
    m_transcriptionManager = std::make_unique<LocalTranscriptionManager>(*m_transcriptionDatabase, *m_localStorage, *m_databaseWorker);
    m_modelCatalog = std::make_unique<WhisperModelCatalog>(*m_transcriptionDatabase, AppPaths::resourcesFolder());
    WhisperModelCatalog::logModelSources();
    m_modelCatalog->updateBundledModelAvailability();

    // 5. The stores of notes, statistics, tasks and tags; the task store also feeds the task
    // figures of the statistics.
    m_notes = std::make_unique<NotesManager>(*m_database, *m_databaseWorker, *m_userDefaults, *m_notificationCenter);
    m_activity = std::make_unique<ActivityManager>(*m_database, *m_databaseWorker, *m_userDefaults, *m_notificationCenter, *m_notes);
    m_tasks = std::make_unique<TasksManager>(*m_database, *m_databaseWorker, *m_userDefaults, *m_notificationCenter, *m_activity);
    m_tags = std::make_unique<TagsManager>(*m_database, *m_userDefaults);

    // 6. The text processing: the chat client reads its key from the vault at each call; the
    // dictionary and the parser keep caches that follow the data-change notifications.
    m_toolSettings = std::make_unique<ToolSettingsManager>(*m_database);
    m_chat = std::make_unique<OpenAIService>(*m_userDefaults, OpenAIService::vaultKeySource(*m_keychain),
                                             ServiceEndpoints::openAIBaseUrl(OpenAIService::defaultBaseUrl()));
    m_dictionary = std::make_unique<DictionaryManager>(*m_userDefaults, *m_notificationCenter);
    // The AI modes: the installed applications from their desktop files, the window in front
    // named by them, and a browser's address from the accessibility bus make the context that
    // the modes list reads every two seconds and the engine at each dictation; the icons of
    // applications and websites serve the modes editor; the engine is the parser's last stage.
    m_modeDatabase = std::make_unique<ModeDatabase>(*m_database, *m_userDefaults);
    m_installedApplications = std::make_unique<XdgInstalledApplications>(QStringList{QIcon::themeName(), QStringLiteral("Adwaita")});
    m_frontmostApplication = std::make_unique<X11FrontmostApplication>(m_installedApplications.get());
    m_browserAddresses = std::make_unique<AtspiBrowserAddressReader>();
    m_contextManager = std::make_unique<ContextManager>(*m_frontmostApplication, *m_browserAddresses);
    m_modesViewModel = std::make_unique<ModesViewModel>(
        *m_modeDatabase, [context = m_contextManager.get()] { return context->getCurrentContext(); }, *m_scheduler);
    m_appDetection = std::make_unique<AppDetectionService>(*m_installedApplications);
    m_appIcons = std::make_unique<AppIconService>(*m_installedApplications);
    m_applicationSearch = std::make_unique<UnifiedSearchService>(*m_appDetection, *m_appIcons);
    m_favicons = std::make_unique<FaviconService>(&NetworkAccess::createManager,
                                                  FaviconService::Configuration{QDir(AppPaths::cacheFolder()).filePath(QStringLiteral("favicons"))});
    m_modeSelection = std::make_unique<ModeSelectionCoordinator>(*m_transcriptionDatabase, *m_modesViewModel, *m_notificationCenter);
    m_modeEdits = std::make_unique<TasksAPI>(*m_chat, *m_userDefaults);
    m_modeProcessing = std::make_unique<ModeProcessingService>(*m_userDefaults, *m_modeSelection, *m_modeEdits);
    m_parser = std::make_unique<ParserService>(*m_database, *m_userDefaults, *m_notificationCenter, *m_chat, *m_notes, *m_tasks, *m_activity);
    m_parser->setModeProcessor([engine = m_modeProcessing.get()](QString text) { return engine->processText(std::move(text)); });
    // The AI provider's connection (its key, test request and verified flag) and the AI Edit switch.
    m_providerConnection = std::make_unique<ProviderConnection>(*m_userDefaults, *m_notificationCenter, *m_keychain, *m_chat);
    m_toolSettingsStore = std::make_unique<ToolSettingsStore>(*m_userDefaults);

    // 7. Speech recognition. The recogniser front restores the chosen speech model and loads it in
    // the background; the downloader is ready for onboarding. The coordinator and the model choice
    // need each other: the coordinator asks for the choice only when it needs it.
    const QString modelsDirectory = m_localStorage->storageConfiguration().modelsDirectory;
    m_defaultSpeechModels = WhisperModelCatalog::defaultModels();
    for (WhisperModel& model : m_defaultSpeechModels)
        model.downloadURL = ServiceEndpoints::speechModelUrl(QUrl(model.downloadURL)).toString();
    m_parakeet = std::make_unique<ParakeetTranscriptionService>(*m_userDefaults, [] { return std::make_unique<ParakeetRecognizer>(); });
    m_whisper = std::make_unique<WhisperService>(*m_parakeet, modelsDirectory, AppPaths::resourcesFolder(), *m_userDefaults, *m_notificationCenter,
                                                 std::make_unique<QtOneShotTimer>(), m_defaultSpeechModels);
    m_modelBundles = std::make_unique<ModelBundleManager>(modelsDirectory, AppPaths::resourcesFolder(), *m_notificationCenter,
                                                          m_defaultSpeechModels);
    m_ffmpeg = std::make_unique<FFmpegService>(AppPaths::resourcesFolder());
    m_checkpointImporter = std::make_unique<NemoCheckpointImporter>();
    ModelDownloader::Configuration downloads;
    downloads.modelsDirectory = modelsDirectory;
    downloads.resourcesFolder = AppPaths::resourcesFolder();
    m_modelDownloader = std::make_unique<ModelDownloader>(*m_whisper, *m_notificationCenter, *m_checkpointImporter, downloads,
                                                          &NetworkAccess::createManager);
    m_transcriptionCoordinator = std::make_unique<LocalTranscriptionCoordinator>(
        *m_transcriptionDatabase, *m_transcriptionManager, *m_localStorage, *m_whisper, *m_activity, *m_userDefaults, *m_notificationCenter,
        [this] { return m_modelManager.get(); }, [this] { startUsageSync(); });
    m_recordingTranscriber = std::make_unique<RecordingTranscriber>(*m_ffmpeg, *m_whisper, *m_transcriptionCoordinator);
    m_modelManager = std::make_unique<UnifiedModelManager>(*m_transcriptionDatabase, *m_whisper, *m_transcriptionCoordinator, *m_keychain,
                                                           *m_userDefaults, *m_notificationCenter, UnifiedModelRegistry::models());
    m_transcriptionInitializer = std::make_unique<LocalTranscriptionInitializer>(*m_transcriptionDatabase, *m_modelCatalog, *m_modelBundles);
    m_whisper->preloadModel();

    // 8. Capture: the sound server's capture streams and devices, the start and stop sounds, the
    // wake signal of logind, and the dictation's recorder, which pre-warms the sound system five
    // seconds from now and records into the user's private recordings folder.
    m_settings = std::make_unique<SettingsManager>(*m_userDefaults);
    m_audioSources = std::make_unique<QtAudioSampleSourceFactory>();
    m_audioInputs = std::make_unique<QtAudioInputDevices>();
    m_wakeNotifier = std::make_unique<LogindWakeNotifier>();
    const QString soundsFolder = QDir(AppPaths::resourcesFolder()).filePath(QStringLiteral("sounds"));
    m_soundLibrary = std::make_unique<PulseSoundEffectLibrary>(soundsFolder);
    m_settingsLauncher = std::make_unique<DesktopSettingsLauncher>();
    m_accessibility = std::make_unique<AtspiFocusedTextReader>();
    m_permissionAlerts = std::make_unique<MessageBoxPermissionAlertPresenter>();
    m_levelMonitor = std::make_unique<LocalAudioLevelMonitor>();
    m_permissions = std::make_unique<PermissionService>(*m_audioInputs, *m_accessibility, *m_settingsLauncher, *m_permissionAlerts, *m_scheduler);
    m_sounds = std::make_unique<SoundEffectService>(*m_userDefaults, *m_soundLibrary, AppPaths::resourcesFolder());
    m_dictationRecorder = std::make_unique<AudioRecorderService>(
        *m_settings, std::nullopt, true,
        AudioRecorderService::Environment{*m_permissions, *m_audioInputs, *m_audioSources, *m_wakeNotifier, *m_levelMonitor, *m_scheduler,
                                          RecordingsFolder::dictationFolder(), QCoreApplication::applicationPid()});

    // 9. Shortcuts and text delivery. Creating the shortcut service gives hold-to-record its
    // first-launch key; the dictation coordinator registers the handlers. The indicator shows
    // the capture's level and is set up at its first show.
    m_hotKeyGrabber = std::make_unique<X11HotKeyGrabber>();
    m_hotKeys = std::make_unique<HotKeyCenter>(*m_userDefaults, *m_hotKeyGrabber);
    m_pasteboard = std::make_unique<QtPasteboard>();
    m_urlOpener = std::make_unique<DesktopUrlOpener>();
    m_keystrokes = std::make_unique<XTestKeystrokeSender>();
    m_keyboardShortcuts = std::make_unique<KeyboardShortcutService>(*m_hotKeys, systemClock());
    m_recordingIndicator = std::make_unique<UnifiedRecordingIndicatorWindow>(*m_keyboardShortcuts, *m_levelMonitor, *m_notificationCenter,
                                                                             *m_scheduler);

    // 10. Application-wide services. The usage reports go out only while statistics sharing is
    // on, never in demo mode or a test host; the statistics store and the history save start the
    // sync too. The updater reads the feed through the network layer (so demo mode blocks it
    // too), is not started in demo mode, and checks quietly now.
    QuillvoiceTelemetryService::Configuration reports;
    reports.baseURL = ServiceEndpoints::apiBaseUrl();
    reports.appVersion = QCoreApplication::applicationVersion();
    m_telemetry = std::make_unique<QuillvoiceTelemetryService>(
        *m_userDefaults, &NetworkAccess::createManager, reports,
        QuillvoiceTelemetryService::enabledRule([db = m_transcriptionDatabase.get()] { return db->isStatsEnabled(); },
                                                AppEnvironment::isRunningUnitTests()));
    m_analyticsSync = std::make_unique<AnalyticsSyncService>(*m_transcriptionDatabase, *m_databaseWorker, *m_userDefaults, *m_telemetry);
    m_activity->setUsageSyncStarter([this] { startUsageSync(); });
    m_launchAtLogin = std::make_unique<LaunchAtLoginService>(LaunchAtLoginService::defaultAutostartFolder(),
                                                             QCoreApplication::applicationFilePath());
    SoftwareUpdater::Configuration updates;
    updates.feedUrl = ServiceEndpoints::updateFeedUrl();
    updates.currentVersion = QCoreApplication::applicationVersion();
    auto updater = std::make_unique<SoftwareUpdater>(*m_userDefaults, updates, &NetworkAccess::createManager, std::make_unique<QtOneShotTimer>(),
                                                     systemClock());
    m_updateAlerts = std::make_unique<UpdateAlertPresenter>(*updater);
    m_updateManager = std::make_unique<UpdateManager>(
        std::move(updater), UpdateManager::RunMode{AppEnvironment::isDemoMode(), AppEnvironment::isRunningUnitTests()}, [this] { startUsageSync(); });
    // The account: the service looks for a stored token in the vault now and, when there is one,
    // fetches the profile (skipped while local transcription is on) and every hour after.
    m_apiService = std::make_unique<APIService>(&NetworkAccess::createManager);
    m_account = std::make_unique<AuthService>(*m_keychain, *m_userDefaults, *m_notificationCenter, *m_scheduler, *m_apiService,
                                              [local = m_transcriptionCoordinator.get()] { return local->isLocalModeEnabled(); });

    // 11. Onboarding: the example content of the first run, and whether onboarding is complete
    // (decided now, from the stored flags and the default speech model on disk).
    m_demoData = std::make_unique<DemoDataManager>(*m_userDefaults, *m_notes, *m_tasks, *m_modeDatabase, *m_modesViewModel, *m_scheduler);
    m_onboarding = std::make_unique<OnboardingManager>(
        *m_userDefaults, DefaultModelCheck(modelsDirectory, AppPaths::resourcesFolder(), m_defaultSpeechModels),
        [models = m_modelManager.get()] { return models->switchToLocalMode(); }, *m_demoData, *m_scheduler);

    // 12. The dictation: what the coordinator stands on. The application delegate has the
    // coordinator itself made (createCoordinator()) once launching has finished.
    m_recordingState = std::make_unique<UnifiedRecordingCoordinator>();
    m_clipboard = std::make_unique<ClipboardService>(*m_settings, *m_userDefaults, *m_pasteboard, *m_keystrokes, *m_frontmostApplication);
    m_clipboardAlert = std::make_unique<ClipboardAccessibilityAlert>(*m_clipboard);
    m_selectionCapture = std::make_unique<TranscriptionService>(*m_pasteboard, *m_keystrokes, *m_accessibility, *m_frontmostApplication);
    m_recorderAdapter = std::make_unique<AudioRecorderDictationRecorder>(*m_dictationRecorder);
    m_dictationAlerts = std::make_unique<MessageBoxDictationAlertPresenter>();
    // Dictations that an earlier process left unfinished go to the history once the model is
    // loaded.
    m_dictationRecovery = std::make_unique<InterruptedDictationRecovery>(*m_whisper, *m_recordingTranscriber, *m_transcriptionCoordinator,
                                                                         m_dictationRecorder->interruptedRecordings());
    m_dictationRecovery->start();
}

void AppServices::createCoordinator()
{
    if (m_coordinator)
        return;
    AppCoordinator::Environment dictation;
    dictation.showIndicator = [indicator = m_recordingIndicator.get()](bool isRecording, bool isProcessing,
                                                                     AppCoordinator::TranscriptionMode mode) {
        indicator->showIndicator(isRecording, isProcessing, mode);
    };
    dictation.hideIndicator = [indicator = m_recordingIndicator.get()] { indicator->hideIndicator(); };
    dictation.showIndicatorNotice = [indicator = m_recordingIndicator.get()](const QString& text) { indicator->showNotice(text); };
    // A pasted text the application in front never read stays on the clipboard; the indicator says so.
    QObject::connect(m_clipboard.get(), &ClipboardService::textLeftOnClipboard, m_recordingIndicator.get(),
                     &UnifiedRecordingIndicatorWindow::showNotice);
    dictation.hasCompletedOnboarding = [onboarding = m_onboarding.get()] { return onboarding->hasCompletedOnboarding(); };
    dictation.demoMode = AppEnvironment::isDemoMode();
    m_coordinator = std::make_unique<AppCoordinator>(
        AppCoordinator::Services{*m_userDefaults, *m_notificationCenter, *m_scheduler, *m_settings, *m_recorderAdapter, *m_clipboard,
                                 *m_selectionCapture, *m_keyboardShortcuts, *m_permissions, *m_sounds, *m_recordingState,
                                 *m_transcriptionCoordinator, *m_modelManager, *m_whisper, *m_transcriptionDatabase, *m_parser,
                                 *m_toolSettings, *m_dictationAlerts, *m_recordingTranscriber},
        std::move(dictation));
}

MeetingLibrary& AppServices::meetingLibrary() const
{
    // Hundreds of meetings take longer than a frame to read: the page shows them when they arrive.
    if (!m_meetingLibrary)
        m_meetingLibrary = std::make_unique<MeetingLibrary>(QString(), MeetingLibrary::Reading::inBackground);
    return *m_meetingLibrary;
}

std::unique_ptr<MeetingSessionController> AppServices::makeMeetingController(MeetingSession session, QObject* parent) const
{
    auto audio = std::make_unique<MeetingAudioService>(
        *m_settings, AudioRecorderService::Environment{*m_permissions, *m_audioInputs, *m_audioSources, *m_wakeNotifier, *m_levelMonitor,
                                                       *m_scheduler, RecordingsFolder::dictationFolder(), QCoreApplication::applicationPid()});
    LocalStorageManager* storage = m_localStorage.get();
    auto history = std::make_shared<MeetingRecordingHistory>(*m_localStorage, *m_transcriptionManager);

    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = !AppEnvironment::isRunningUnitTests();
    settings.transcribeRecording = [storage](QString meetingFolder, QStringList names,
                                            MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
        // The models folder is read at each call: the user may move it meanwhile.
        const QString modelFolder = QDir(storage->storageConfiguration().modelsDirectory).filePath(QString::fromUtf8("parakeet-tdt-0.6b-v3-coreml"));
        // A recogniser of its own for this pass. Its load shares the weights of the dictation's
        // model when that folder is loaded already, and its release at the end of the pass leaves
        // them to the dictation.
        auto recognizer = std::make_shared<ParakeetRecognizer>();
        QCoro::Task<QList<MeetingTranscriptSegment>> work =
            MeetingRetranscription::retranscribeSavedMeetingAudio(recognizer, meetingFolder, names, modelFolder, std::move(cancelled));
        co_return co_await work;
    };
    settings.saveHistoryRecording = [history](QUuid id, QString text, QString audioPath, double duration, QString title) -> QCoro::Task<bool> {
        QCoro::Task<bool> saving = history->saveMeetingRecordingToHistory(id, text, audioPath, duration, title);
        co_return co_await saving;
    };
    OpenAIService* chat = m_chat.get();
    settings.prepareFacilitatorGuidance = [chat](MeetingSession meeting, MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QString> {
        const MeetingIntelligence intelligence(*chat);
        QCoro::Task<QString> preparing = MeetingFacilitatorGuidance::prepare(intelligence, std::move(meeting), std::move(cancelled));
        co_return co_await preparing;
    };
    settings.answerMeetingChat = [chat](QString message, MeetingSession meeting, MeetingIntelligence::Cancellation cancelled)
        -> QCoro::Task<MeetingChatResponse> {
        const MeetingIntelligence intelligence(*chat);
        QCoro::Task<MeetingChatResponse> answering = intelligence.answerChat(std::move(message), std::move(meeting), std::move(cancelled));
        co_return co_await answering;
    };
    settings.prepareDiscussionPlan = [chat](MeetingSession meeting, MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<MeetingAIRunSheet> {
        const MeetingIntelligence intelligence(*chat);
        QCoro::Task<MeetingAIRunSheet> preparing = intelligence.prepareRunSheet(std::move(meeting), std::move(cancelled));
        co_return co_await preparing;
    };
    settings.makeFinalDocument = [chat](MeetingSession meeting, MeetingIntelligence::LiveMeeting live,
                                        MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QString> {
        const MeetingIntelligence intelligence(*chat);
        QCoro::Task<QString> writing = intelligence.makeFinalDocument(std::move(meeting), std::move(live), std::move(cancelled));
        co_return co_await writing;
    };
    settings.chooseSaveLocation = meetingpanels::chooseSaveLocation;
    settings.chooseOpenFile = meetingpanels::chooseOpenFile;
    settings.encodePng = meetingpanels::encodePng;
    settings.logoImageSuffixes = meetingpanels::logoImageSuffixes();
    return std::make_unique<MeetingSessionController>(std::move(session), meetingLibrary(), std::move(audio), *m_scheduler, std::move(settings),
                                                      parent);
}

MeetingWorkspaces& AppServices::meetingWorkspaces() const
{
    if (!m_meetingWorkspaces) {
        m_meetingWorkspaces = std::make_unique<MeetingWorkspaces>([this](MeetingSession session) { return makeMeetingController(std::move(session)); });
        // Quitting keeps what the open meetings hold: a run under way is booked and each saved.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_meetingWorkspaces.get(),
                         &MeetingWorkspaces::applicationWillTerminate);
    }
    return *m_meetingWorkspaces;
}

MeetingPresentationThemeStore& AppServices::presentationThemes() const
{
    if (!m_presentationThemes) {
        MeetingPresentationThemeStore::ImageCodec codec;
        codec.readSize = meetingpanels::imageSize;
        codec.encodePng = [](QString path) { return meetingpanels::encodePng(path).png; };
        m_presentationThemes = std::make_unique<MeetingPresentationThemeStore>(QString(), meetingpanels::fontFamilies(), std::move(codec));
    }
    return *m_presentationThemes;
}

AppServices::~AppServices()
{
    // Open meetings first: their recorders stand on the capture and recognition services.
    m_meetingWorkspaces.reset();
    m_presentationThemes.reset();
    // Background jobs (model loading, transcription, store work) hold references to the services
    // and the database. A model installation stops early instead of importing gigabytes first; a
    // key-ring call still waiting (a locked key-ring's unlock prompt) gives up at once.
    m_keychain->stopWaiting();
    m_modelDownloader->shutDown();
    QThreadPool::globalInstance()->waitForDone();
    m_databaseWorker->finish();

    // 12. The dictation.
    m_dictationRecovery.reset();
    m_coordinator.reset();
    m_dictationAlerts.reset();
    m_recorderAdapter.reset();
    m_selectionCapture.reset();
    m_clipboardAlert.reset();
    m_clipboard.reset();
    m_recordingState.reset();

    // 11. Onboarding.
    m_onboarding.reset();
    m_demoData.reset();

    // 10. Application-wide services.
    m_account.reset();
    m_apiService.reset();
    m_updateManager.reset();
    m_updateAlerts.reset();
    m_launchAtLogin.reset();
    m_activity->setUsageSyncStarter({});
    m_analyticsSync.reset();
    m_telemetry.reset();

    // 9. Shortcuts and text delivery.
    m_recordingIndicator.reset();
    m_keyboardShortcuts.reset();
    m_keystrokes.reset();
    m_pasteboard.reset();
    m_hotKeys.reset();
    m_hotKeyGrabber.reset();

    // 8. Capture: the recorder first, so no recording outlives what it stands on. The level
    // monitor stops sampling before: the recorder's stream may run the event loop as it closes,
    // and no sample may reach a recorder that is ending.
    m_levelMonitor->stopMonitoring();
    m_dictationRecorder.reset();
    m_sounds.reset();
    m_permissions.reset();
    m_levelMonitor.reset();
    m_permissionAlerts.reset();
    m_accessibility.reset();
    m_settingsLauncher.reset();
    m_soundLibrary.reset();
    m_wakeNotifier.reset();
    m_audioInputs.reset();
    m_audioSources.reset();
    m_settings.reset();

    // 7. Speech recognition.
    m_transcriptionInitializer.reset();
    m_modelManager.reset();
    m_recordingTranscriber.reset();
    m_transcriptionCoordinator.reset();
    m_modelDownloader.reset();
    m_checkpointImporter.reset();
    m_ffmpeg.reset();
    m_modelBundles.reset();
    m_whisper.reset();
    m_parakeet.reset();
    // 6. Text processing and the meeting library.
    m_meetingLibrary.reset();
    m_toolSettingsStore.reset();
    m_providerConnection.reset();
    m_parser.reset();
    m_modeProcessing.reset();
    m_modeEdits.reset();
    m_modeSelection.reset();
    m_favicons.reset();
    m_applicationSearch.reset();
    m_appIcons.reset();
    m_appDetection.reset();
    m_modesViewModel.reset();
    m_contextManager.reset();
    m_browserAddresses.reset();
    m_frontmostApplication.reset();
    m_installedApplications.reset();
    m_modeDatabase.reset();
    m_dictionary.reset();
    m_chat.reset();
    m_toolSettings.reset();
    // 5. Notes, statistics, tasks and tags.
    m_tags.reset();
    m_tasks.reset();
    m_activity.reset();
    m_notes.reset();
    // 4. The vault and the stores over the history.
    m_modelCatalog.reset();
    m_transcriptionManager.reset();
    m_localStorage.reset();
    m_keychain.reset();
    // 3. The database: the connection closes.
    m_transcriptionDatabase.reset();
    m_databaseWorker.reset();
    m_database.reset();
    // 2. The user defaults are written back.
    m_scheduler.reset();
    m_notificationCenter.reset();
    m_userDefaults.reset();

    // 1. The log last: its final line, then every queued line is written and the file closed.
    AppLog::write(lcApp(), "~AppServices()", QStringLiteral("Application stopped"));
    m_logHandler.reset();
    m_logger->flush();
    m_logger.reset();

    g_instance = nullptr;
}

void AppServices::startUsageSync()
{
    if (m_analyticsSync)
        (void)m_analyticsSync->syncIfNeeded();
}

Scheduler& AppServices::scheduler() const
{
    return *m_scheduler;
}

AppServices& AppServices::instance()
{
    if (g_instance == nullptr) {
        std::fputs("AppServices: a shared instance was asked for outside the application's lifetime\n", stderr);
        std::abort();
    }
    return *g_instance;
}
