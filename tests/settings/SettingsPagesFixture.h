#pragma once

// The settings pages' whole environment made of real parts where the machine has them (a
// database file, a recordings folder, an autostart folder, the user defaults file) and doubles
// for the desktop (permissions, settings program, keyring).

#include "AwaitTask.h"
#include "TestSupport.h"

#include "appcore/LaunchAtLoginService.h"
#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "platform/AudioInputDevices.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsLauncher.h"
#include "platform/UserDefaults.h"
#include "settings/pages/PrivacyStorageViewModel.h"
#include "storage/DatabaseManager.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace settingstest {

// A keyring whose writes into one bucket can be made to fail.
class FlakySecretStore final : public InMemorySecretStore {
public:
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override
    {
        if ((synchronizable && *failSynchronisedWrites) || (!synchronizable && *failLocalWrites)) {
            if (error)
                *error = QStringLiteral("the keyring is locked");
            return false;
        }
        return InMemorySecretStore::write(account, secret, synchronizable, error);
    }
    std::shared_ptr<bool> failSynchronisedWrites = std::make_shared<bool>(false);
    std::shared_ptr<bool> failLocalWrites = std::make_shared<bool>(false);
};

class NoAlerts final : public PermissionAlertPresenter {
public:
    QCoro::Task<bool> present(PermissionAlert) override { co_return false; }
};

inline void writeFile(const QString& path, const QByteArray& content = "audio")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

struct SettingsPagesFixture {
    SettingsPagesFixture()
    {
        auto flaky = std::make_unique<FlakySecretStore>();
        failSynchronisedWrites = flaky->failSynchronisedWrites;
        failLocalWrites = flaky->failLocalWrites;
        secrets = flaky.get();
        keychain = std::make_unique<KeychainManager>(defaults, std::move(flaky));
        LocalStorageConfiguration configuration(folder.filePath(QStringLiteral("recordings")), folder.filePath(QStringLiteral("models")));
        configuration.autoCleanup = false;
        storage = std::make_unique<LocalStorageManager>(store, configuration);
    }

    PrivacyStorageViewModel& page()
    {
        if (!privacy) {
            privacy = std::make_unique<PrivacyStorageViewModel>(
                defaults, permissions, launcher, scheduler, launchAtLogin, *keychain, *storage, store,
                PrivacyStorageViewModel::StatsReporting{[this] { ++installationReports; }, [this] { ++usageSyncs; }});
        }
        return *privacy;
    }

    QString recordings() const { return folder.filePath(QStringLiteral("recordings")); }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    DatabaseManager database{folder.filePath(QStringLiteral("data"))};
    LocalTranscriptionDatabase store{database};
    ManualScheduler scheduler;
    FixedAudioInputDevices inputs;
    InMemoryFocusedTextReader accessibility;
    RecordingSettingsLauncher launcher;
    NoAlerts alerts;
    PermissionService permissions{inputs, accessibility, launcher, alerts, scheduler};
    LaunchAtLoginService launchAtLogin{folder.filePath(QStringLiteral("autostart")), QStringLiteral("/opt/quill voice/bin/quillvoice")};
    FlakySecretStore* secrets = nullptr;
    std::shared_ptr<bool> failSynchronisedWrites;
    std::shared_ptr<bool> failLocalWrites;
    std::unique_ptr<KeychainManager> keychain;
    std::unique_ptr<LocalStorageManager> storage;
    int installationReports = 0;
    int usageSyncs = 0;
    std::unique_ptr<PrivacyStorageViewModel> privacy;
};

} // namespace settingstest
