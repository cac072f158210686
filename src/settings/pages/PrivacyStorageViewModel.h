#pragma once

#include "storage/LocalStorageManager.h"

#include <QFutureSynchronizer>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class KeychainManager;
class LaunchAtLoginService;
class LocalTranscriptionDatabase;
class PermissionService;
class Scheduler;
class SettingsLauncher;
class UserDefaults;

// The Privacy and storage page's state and actions: the two permissions, the login item, where
// the vault of API keys is kept, the storage figures with the automatic deletion of old
// recordings and the deletion of all audio, and the anonymous statistics switch.
//
// The vault move, the storage walk and the deletion run off the main thread; their results land
// on the main thread. Key synchronisation is written only once the vault has moved, so the
// setting always names the bucket that holds the vault.
class PrivacyStorageViewModel : public QObject {
    Q_OBJECT

public:
    // Called when the statistics switch is turned on: the installation report, and the usage
    // sync (not started in demo mode or under the unit tests).
    struct StatsReporting {
        std::function<void()> reportInstallation;
        std::function<void()> syncUsage;
    };

    static constexpr int accessibilityRecheckDelayMs = 2000;

    PrivacyStorageViewModel(UserDefaults& defaults, PermissionService& permissions, SettingsLauncher& settingsLauncher,
                            Scheduler& scheduler, LaunchAtLoginService& launchAtLogin, KeychainManager& keychain,
                            LocalStorageManager& storage, LocalTranscriptionDatabase& database, StatsReporting stats = {},
                            QObject* parent = nullptr);

    // Permissions: false until the first refresh has answered.
    bool microphoneGranted() const { return m_microphoneGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // Checks both again (microphone first); each state changes as soon as its check answered.
    QCoro::Task<> refreshPermissions();
    void openMicrophoneSettings();
    // The accessibility helper's "Open System Settings": opens the desktop's accessibility
    // settings and checks the permissions again two seconds later.
    void openAccessibilitySettings();

    // The login item.
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool enabled);

    // Where the vault lives: the synchronised bucket unless switched off.
    bool syncEnabled() const;
    bool isMovingVault() const { return m_movingVault; }
    // The message of the last failed vault move; empty once a new move starts.
    QString syncMigrationError() const { return m_syncMigrationError; }
    // On: moves the vault into the synchronised bucket. Off: asks for confirmation first
    // (stopSyncConfirmationRequested); nothing moves or is written until confirmStopSync().
    void setSyncEnabled(bool enabled);
    QCoro::Task<> confirmStopSync();
    void cancelStopSync();
    // Moves the vault and, when that worked, writes the setting; a failure keeps both and says so.
    QCoro::Task<> migrateKeychainVault(bool toSync);

    // Storage figures, computed again by refreshStorage().
    LocalStorageManager::StorageReport storageReport() const { return m_storage; }
    QString formattedTotalSize() const;
    QCoro::Task<> refreshStorage();

    // Automatic deletion of old recordings.
    bool autoDeleteOldRecordings() const;
    void setAutoDeleteOldRecordings(bool enabled);
    // The period the page shows and the clean-up at launch applies (30 days when none was
    // picked).
    qint64 retentionDays() const;
    void setRetentionDays(int days);

    // Removes every recording (history entries stay), going on past any that cannot be removed.
    bool isDeletingAudio() const { return m_deletingAudio; }
    // What the last deletion left behind; empty when everything went.
    QString deleteAudioMessage() const { return m_deleteAudioMessage; }
    QCoro::Task<> deleteAllAudio();

    // Anonymous statistics, read from the database each time.
    bool statsEnabled() const;
    void setStatsEnabled(bool enabled);

signals:
    void permissionsChanged();
    void launchAtLoginChanged();
    void syncChanged();
    void stopSyncConfirmationRequested();
    void storageChanged();
    void retentionChanged();
    void statsChanged();

private:
    UserDefaults& m_defaults;
    PermissionService& m_permissions;
    SettingsLauncher& m_settingsLauncher;
    Scheduler& m_scheduler;
    LaunchAtLoginService& m_launchAtLogin;
    KeychainManager& m_keychain;
    LocalStorageManager& m_storageManager;
    LocalTranscriptionDatabase& m_database;
    StatsReporting m_stats;

    bool m_microphoneGranted = false;
    bool m_accessibilityGranted = false;
    bool m_movingVault = false;
    QString m_syncMigrationError;
    LocalStorageManager::StorageReport m_storage;
    bool m_deletingAudio = false;
    QString m_deleteAudioMessage;
    // The work started on other threads uses the stores this page was given; destroying the
    // page waits for it, so none of it outlives them. Declared last: it goes first.
    QFutureSynchronizer<void> m_background;
};
