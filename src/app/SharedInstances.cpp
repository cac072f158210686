// The shared accessors of the application's classes, each one line forwarding to the instance
// the composition root built. They are defined here, not beside their classes, so that nothing
// outside src/app/ can reach them: a library or test that calls one does not link.
#include "activity/ActivityManager.h"
#include "app/AppCoordinator.h"
#include "app/AppServices.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionService.h"
#include "capture/SoundEffectService.h"
#include "capture/AudioFileRecorder.h"
#include "capture/KeyboardShortcutService.h"
#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "app/OldLoggingService.h"
#include "appcore/AnalyticsSyncService.h"
#include "appcore/LaunchAtLoginService.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "appcore/UpdateManager.h"
#include "library/TagsManager.h"
#include "meeting/model/MeetingLibrary.h"
#include "modes/AppIconService.h"
#include "modes/ContextManager.h"
#include "modes/FaviconService.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "modes/UnifiedSearchService.h"
#include "notes/NotesManager.h"
#include "onboarding/DemoDataManager.h"
#include "onboarding/OnboardingManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/DictionaryManager.h"
#include "processing/ModeProcessingService.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "processing/ToolSettingsManager.h"
#include "settings/ToolSettingsStore.h"
#include "settings/providers/ProviderConnection.h"
#include "recognition/FFmpegService.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "recognition/ModelBundleManager.h"
#include "recognition/ModelDownloader.h"
#include "recognition/ParakeetTranscriptionService.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "storage/DatabaseManager.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "storage/WhisperModelCatalog.h"
#include "tasks/TasksManager.h"

// Each accessor here forwards to a member accessor of the object that AppServices::instance()
// returns, so the reference is owned there and lives only as long as that object. None of these
// lines builds, caches or checks anything. OldLoggingService is reached through logger(), which
// does not match the class name.
OldLoggingService& OldLoggingService::shared() { return AppServices::instance().logger(); }
// UserDefaults and NotificationCenter keep their own accessor names, standard() and
// defaultCenter(). They still forward exactly like every shared() in this file.
UserDefaults& UserDefaults::standard() { return AppServices::instance().userDefaults(); }
NotificationCenter& NotificationCenter::defaultCenter() { return AppServices::instance().notificationCenter(); }

// These are two separate database objects: database() serves DatabaseManager, and
// transcriptionDatabase() serves LocalTranscriptionDatabase.
DatabaseManager& DatabaseManager::shared() { return AppServices::instance().database(); }
LocalTranscriptionDatabase& LocalTranscriptionDatabase::shared() { return AppServices::instance().transcriptionDatabase(); }

// The storage classes map one to one onto keychain(), localStorage(), transcriptionManager() and
// modelCatalog().
KeychainManager& KeychainManager::shared() { return AppServices::instance().keychain(); }
LocalStorageManager& LocalStorageManager::shared() { return AppServices::instance().localStorage(); }
LocalTranscriptionManager& LocalTranscriptionManager::shared() { return AppServices::instance().transcriptionManager(); }
WhisperModelCatalog& WhisperModelCatalog::shared() { return AppServices::instance().modelCatalog(); }

// The note, activity, task and tag managers map onto notes(), activity(), tasks() and tags(). The
// Tasks page takes tasks() and tags() from its own AppServices parameter instead.
NotesManager& NotesManager::shared() { return AppServices::instance().notes(); }
ActivityManager& ActivityManager::shared() { return AppServices::instance().activity(); }
TasksManager& TasksManager::shared() { return AppServices::instance().tasks(); }
TagsManager& TagsManager::shared() { return AppServices::instance().tags(); }

ToolSettingsManager& ToolSettingsManager::shared() { return AppServices::instance().toolSettings(); }
// OpenAIService is reached through chat(), unlike the class-named accessors around it.
OpenAIService& OpenAIService::shared() { return AppServices::instance().chat(); }
ProviderConnection& ProviderConnection::shared() { return AppServices::instance().providerConnection(); }
ToolSettingsStore& ToolSettingsStore::shared() { return AppServices::instance().toolSettingsStore(); }
MeetingLibrary& MeetingLibrary::shared() { return AppServices::instance().meetingLibrary(); }
DictionaryManager& DictionaryManager::shared() { return AppServices::instance().dictionary(); }
// This line forwards a call rather than an object. The one-argument correctDictionaryWords runs
// the two-argument overload against AppServices' userDefaults(), so its result depends on what
// those defaults hold at the moment of the call.
QString DictionaryManager::correctDictionaryWords(const QString& text) { return correctDictionaryWords(text, AppServices::instance().userDefaults()); }
ModeDatabase& ModeDatabase::shared() { return AppServices::instance().modeDatabase(); }
ModesViewModel& ModesViewModel::shared() { return AppServices::instance().modesViewModel(); }
ContextManager& ContextManager::shared() { return AppServices::instance().contextManager(); }
AppIconService& AppIconService::shared() { return AppServices::instance().appIcons(); }
// UnifiedSearchService is reached through applicationSearch(), the same accessor the Styles page
// passes into ModeDetailView::Services.
UnifiedSearchService& UnifiedSearchService::shared() { return AppServices::instance().applicationSearch(); }
FaviconService& FaviconService::shared() { return AppServices::instance().favicons(); }
ModeSelectionCoordinator& ModeSelectionCoordinator::shared() { return AppServices::instance().modeSelection(); }
ModeProcessingService& ModeProcessingService::shared() { return AppServices::instance().modeProcessing(); }
ParserService& ParserService::shared() { return AppServices::instance().parser(); }

// The recognition group covers the two engines, parakeet() and whisper(), then the bundles,
// FFmpeg, downloader, coordinator, model manager and initializer. main() calls
// transcriptionInitializer().initialize() once the main scene exists, which is the object
// LocalTranscriptionInitializer::shared() reaches.
ParakeetTranscriptionService& ParakeetTranscriptionService::shared() { return AppServices::instance().parakeet(); }
WhisperService& WhisperService::shared() { return AppServices::instance().whisper(); }
ModelBundleManager& ModelBundleManager::shared() { return AppServices::instance().modelBundles(); }
FFmpegService& FFmpegService::shared() { return AppServices::instance().ffmpeg(); }
ModelDownloader& ModelDownloader::shared() { return AppServices::instance().modelDownloader(); }
LocalTranscriptionCoordinator& LocalTranscriptionCoordinator::shared() { return AppServices::instance().transcriptionCoordinator(); }
UnifiedModelManager& UnifiedModelManager::shared() { return AppServices::instance().modelManager(); }
LocalTranscriptionInitializer& LocalTranscriptionInitializer::shared() { return AppServices::instance().transcriptionInitializer(); }

// The capture services forward to levelMonitor(), permissions(), sounds() and keyboardShortcuts().
// The recording indicator window is also owned by AppServices and is reached through
// recordingIndicator().
LocalAudioLevelMonitor& LocalAudioLevelMonitor::shared() { return AppServices::instance().levelMonitor(); }
PermissionService& PermissionService::shared() { return AppServices::instance().permissions(); }
SoundEffectService& SoundEffectService::shared() { return AppServices::instance().sounds(); }
KeyboardShortcutService& KeyboardShortcutService::shared() { return AppServices::instance().keyboardShortcuts(); }
UnifiedRecordingIndicatorWindow& UnifiedRecordingIndicatorWindow::shared() { return AppServices::instance().recordingIndicator(); }

// The application-wide services use these accessors: updates through updateManager(), telemetry
// through telemetry(), usage sync through analyticsSync(), the login item through launchAtLogin(),
// then apiService(), account(), demoData() and onboarding().
UpdateManager& UpdateManager::shared() { return AppServices::instance().updateManager(); }
QuillvoiceTelemetryService& QuillvoiceTelemetryService::shared() { return AppServices::instance().telemetry(); }
AnalyticsSyncService& AnalyticsSyncService::shared() { return AppServices::instance().analyticsSync(); }
LaunchAtLoginService& LaunchAtLoginService::shared() { return AppServices::instance().launchAtLogin(); }
APIService& APIService::shared() { return AppServices::instance().apiService(); }
// AuthService is reached through account(), the same accessor the Tasks page uses for its
// profile-refresh callback.
AuthService& AuthService::shared() { return AppServices::instance().account(); }
DemoDataManager& DemoDataManager::shared() { return AppServices::instance().demoData(); }
OnboardingManager& OnboardingManager::shared() { return AppServices::instance().onboarding(); }
// coordinator() may have nothing to return yet. The Tasks page asks services.hasCoordinator()
// first, and code that can run before the coordinator exists needs the same check before
// AppCoordinator::shared().
AppCoordinator& AppCoordinator::shared() { return AppServices::instance().coordinator(); }
