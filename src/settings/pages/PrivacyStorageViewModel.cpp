/*
 * Implements the Privacy and storage page. Slow work (the keyring vault move, measuring the
 * storage folders and deleting all recordings) runs on QtConcurrent threads; each coroutine awaits
 * its future, checks through a QPointer that the page still exists, and only then updates its
 * members and emits. The flags m_movingVault and m_deletingAudio stop a second run from starting
 * while one is in flight, and every future is also added to m_background so destruction waits for
 * it.
 */
#include "settings/pages/PrivacyStorageViewModel.h"

#include "appcore/LaunchAtLoginService.h"
#include "appcore/RecordingRetention.h"
#include "capture/PermissionService.h"
#include "platform/AppEnvironment.h"
#include "platform/Scheduler.h"
#include "platform/SettingsLauncher.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {

// The user-defaults key that records which keyring bucket holds the vault.
QString syncKey()
{
    return QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled);
}

// The worker thread's result: whether migrateVault succeeded, and the error text it filled in, if
// any.
struct VaultMove {
    bool moved = false;
    QString error;
};

} // namespace

PrivacyStorageViewModel::PrivacyStorageViewModel(UserDefaults& defaults, PermissionService& permissions, SettingsLauncher& settingsLauncher,
                                                 Scheduler& scheduler, LaunchAtLoginService& launchAtLogin, KeychainManager& keychain,
                                                 LocalStorageManager& storage, LocalTranscriptionDatabase& database, StatsReporting stats,
                                                 QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_permissions(permissions)
    , m_settingsLauncher(settingsLauncher)
    , m_scheduler(scheduler)
    , m_launchAtLogin(launchAtLogin)
    , m_keychain(keychain)
    , m_storageManager(storage)
    , m_database(database)
    , m_stats(std::move(stats))
{
    // Forwards the service's signal so the switch follows changes made outside this page.
    connect(&m_launchAtLogin, &LaunchAtLoginService::isEnabledChanged, this, &PrivacyStorageViewModel::launchAtLoginChanged);
    // Another screen that changes the recordings (a deleted history entry) refreshes the figures.
    connect(&m_storageManager, &LocalStorageManager::changed, this, [this] { refreshStorage(); });
}

QCoro::Task<> PrivacyStorageViewModel::refreshPermissions()
{
    // The awaits below may outlast the page; each resumption returns early once the QPointer has
    // gone null.
    QPointer<PrivacyStorageViewModel> self(this);
    const bool microphone = co_await m_permissions.refreshMicrophonePermission();
    if (!self)
        co_return;
    m_microphoneGranted = microphone;
    emit permissionsChanged();
    // Asked only after the microphone answer was stored and announced, so a view can briefly show
    // the new microphone state beside the old accessibility one.
    const bool accessibility = co_await m_permissions.refreshAccessibilityPermission();
    if (!self)
        co_return;
    m_accessibilityGranted = accessibility;
    emit permissionsChanged();
}

void PrivacyStorageViewModel::openMicrophoneSettings()
{
    m_settingsLauncher.open(SettingsLauncher::Page::Sound);
}

void PrivacyStorageViewModel::openAccessibilitySettings()
{
    m_settingsLauncher.open(SettingsLauncher::Page::Accessibility);
    m_scheduler.callAfter(accessibilityRecheckDelayMs, this, [this] { refreshPermissions(); });
}

bool PrivacyStorageViewModel::launchAtLogin() const
{
    return m_launchAtLogin.isEnabled();
}

void PrivacyStorageViewModel::setLaunchAtLogin(bool enabled)
{
    if (enabled)
        m_launchAtLogin.enable();
    else
        m_launchAtLogin.disable();
    // The switch follows the service, also when it refused.
    emit launchAtLoginChanged();
}

bool PrivacyStorageViewModel::syncEnabled() const
{
    // A key never written counts as on.
    return m_defaults.optionalBool(syncKey()).value_or(true);
}

void PrivacyStorageViewModel::setSyncEnabled(bool enabled)
{
    // A change refused during a move, or a value equal to the stored one, still emits syncChanged
    // so a toggle that already flipped snaps back to the stored value.
    if (m_movingVault || enabled == syncEnabled()) {
        emit syncChanged();
        return;
    }
    // Turning on moves at once; turning off waits for confirmStopSync or cancelStopSync.
    if (enabled)
        migrateKeychainVault(true);
    else
        emit stopSyncConfirmationRequested();
}

QCoro::Task<> PrivacyStorageViewModel::confirmStopSync()
{
    co_await migrateKeychainVault(false);
}

void PrivacyStorageViewModel::cancelStopSync()
{
    // Nothing was written or moved: the switch shows the stored value again.
    emit syncChanged();
}

QCoro::Task<> PrivacyStorageViewModel::migrateKeychainVault(bool toSync)
{
    // A second call while a move runs returns at once; setSyncEnabled never reaches here in that
    // case, but confirmStopSync can.
    if (m_movingVault)
        co_return;
    QPointer<PrivacyStorageViewModel> self(this);
    m_movingVault = true;
    m_syncMigrationError.clear();
    emit syncChanged();
    // The lambda captures a raw pointer rather than this, so the worker thread never touches the
    // view model itself.
    KeychainManager* keychain = &m_keychain;
    // The Secret Service may take up to its time-out to answer: never on the main thread.
    QFuture<VaultMove> moving = QtConcurrent::run([keychain, toSync] {
        VaultMove move;
        move.moved = keychain->migrateVault(toSync, &move.error);
        return move;
    });
    // Converting to QFuture<void> lets the synchronizer wait on it whatever its result type.
    m_background.addFuture(QFuture<void>(moving));
    const VaultMove result = co_await moving;
    if (!self)
        co_return;
    m_movingVault = false;
    // The setting is written only after a successful move; on failure the stored value, and so
    // syncEnabled(), stays as before, and the message wraps the keychain's error or a fallback
    // text when it gave none.
    if (result.moved) {
        m_defaults.setBool(syncKey(), toSync);
    } else {
        QString reason = result.error.isEmpty() ? QStringLiteral("the keyring did not accept the change") : result.error;
        m_syncMigrationError =
            QStringLiteral("Could not move API keys between keyring collections (%1). Check that the keyring is unlocked and try again.")
                .arg(reason);
    }
    emit syncChanged();
}

QString PrivacyStorageViewModel::formattedTotalSize() const
{
    // SI units with one decimal, so 1,500,000 bytes reads as 1.5 MB.
    return QLocale().formattedDataSize(m_storage.totalSize, 1, QLocale::DataSizeSIFormat);
}

// Overlapping runs are not prevented: each finished measurement replaces m_storage, so the last
// one to finish is what the page shows.
QCoro::Task<> PrivacyStorageViewModel::refreshStorage()
{
    QPointer<PrivacyStorageViewModel> self(this);
    LocalStorageManager* storage = &m_storageManager;
    QFuture<LocalStorageManager::StorageReport> measuring = QtConcurrent::run([storage] { return storage->calculateStorageSize(); });
    m_background.addFuture(QFuture<void>(measuring));
    const LocalStorageManager::StorageReport report = co_await measuring;
    if (!self)
        co_return;
    m_storage = report;
    emit storageChanged();
}

bool PrivacyStorageViewModel::autoDeleteOldRecordings() const
{
    return m_defaults.boolValue(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings));
}

void PrivacyStorageViewModel::setAutoDeleteOldRecordings(bool enabled)
{
    m_defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), enabled);
    emit retentionChanged();
}

qint64 PrivacyStorageViewModel::retentionDays() const
{
    return RecordingRetention::effectiveDays(m_defaults);
}

void PrivacyStorageViewModel::setRetentionDays(int days)
{
    m_defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), days);
    emit retentionChanged();
}

QCoro::Task<> PrivacyStorageViewModel::deleteAllAudio()
{
    if (m_deletingAudio)
        co_return;
    QPointer<PrivacyStorageViewModel> self(this);
    m_deletingAudio = true;
    m_deleteAudioMessage.clear();
    // Emitted so a view sees isDeletingAudio() turn true and the old message disappear before the
    // work starts.
    emit storageChanged();
    LocalStorageManager* storage = &m_storageManager;
    QFuture<LocalStorageManager::RemovalReport> deleting = QtConcurrent::run([storage] { return storage->deleteAllRecordings(); });
    m_background.addFuture(QFuture<void>(deleting));
    const LocalStorageManager::RemovalReport report = co_await deleting;
    if (!self)
        co_return;
    m_deletingAudio = false;
    // An unreadable folder takes precedence over a partial result; with 3 names left and
    // removedCount 7 the message reads "3 of 10 recordings could not be deleted…". A full success
    // leaves the message empty.
    if (!report.folderReadable) {
        m_deleteAudioMessage = QStringLiteral("The recordings folder could not be read, so no audio was deleted.");
    } else if (!report.remainingNames.isEmpty()) {
        const qsizetype left = report.remainingNames.size();
        m_deleteAudioMessage = QStringLiteral("%1 of %2 recordings could not be deleted and are still on disk: %3")
                                   .arg(left)
                                   .arg(left + report.removedCount)
                                   .arg(report.remainingNames.join(QStringLiteral(", ")));
    }
    // Observers (and this page) measure the folders again.
    m_storageManager.notifyChanged();
}

bool PrivacyStorageViewModel::statsEnabled() const
{
    return m_database.isStatsEnabled();
}

// The database is written and statsChanged emitted before any report, and switching off sends
// nothing; each hook is called only when it was set, and syncUsage is also skipped in demo mode
// and under the unit tests.
void PrivacyStorageViewModel::setStatsEnabled(bool enabled)
{
    m_database.setStatsEnabled(enabled);
    emit statsChanged();
    if (!enabled)
        return;
    if (m_stats.reportInstallation)
        m_stats.reportInstallation();
    if (!AppEnvironment::isDemoMode() && !AppEnvironment::isRunningUnitTests() && m_stats.syncUsage)
        m_stats.syncUsage();
}

#include "moc_PrivacyStorageViewModel.cpp"
