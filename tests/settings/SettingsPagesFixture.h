/*
 * Assembles every dependency of PrivacyStorageViewModel. Real files live under one TempFolder,
 * while test doubles stand in for the keyring, permission alerts, input devices and the scheduler.
 * The constructor moves a FlakySecretStore into KeychainManager, keeping a raw pointer and the
 * shared failure switches so tests can read the store and make writes fail later. The page is
 * built lazily by page(), so tests can first adjust defaults and doubles. Teardown destroys the
 * page, then waits for the global thread pool, before the folders and stores go.
 */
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
#include <QThreadPool>

#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace settingstest {

// A keyring whose writes into one bucket can be made to fail.
class FlakySecretStore final : public InMemorySecretStore {
public:
    // Fails according to the bucket being written: synchronisable writes obey one switch, local
    // writes the other. Reads and removals are never affected.
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override
    {
        if ((synchronizable && *failSynchronisedWrites) || (!synchronizable && *failLocalWrites)) {
            if (error)
                *error = QStringLiteral("the keyring is locked");
            return false;
        }
        return InMemorySecretStore::write(account, secret, synchronizable, error);
    }
    // Held by shared_ptr so the fixture keeps a handle to each switch after the store itself has
    // been moved into KeychainManager.
    std::shared_ptr<bool> failSynchronisedWrites = std::make_shared<bool>(false);
    std::shared_ptr<bool> failLocalWrites = std::make_shared<bool>(false);
};

class NoAlerts final : public PermissionAlertPresenter {
public:
    // Every permission alert is answered with false and nothing is shown.
    QCoro::Task<bool> present(PermissionAlert) override { co_return false; }
};

inline void writeFile(const QString& path, const QByteArray& content = "audio")
{
    // Parent folders are created first so nested paths such as z/audio.wav work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Makes a folder that this process cannot empty: immutable for root (who may remove anything
// else), read-only otherwise. Undone when it goes.
class UndeletableFolder {
public:
    explicit UndeletableFolder(const QString& path)
        : m_path(path)
    {
        // A file inside gives a deletion something that must fail.
        writeFile(path + QStringLiteral("/audio.wav"));
        // Root bypasses permission bits, so only the immutable attribute stops it from emptying
        // the folder.
        if (geteuid() == 0) {
            m_immutable = setImmutable(true);
        } else {
            // Without write permission on the folder, a non-root process cannot remove the entries
            // inside it.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_readOnly = true;
        }
    }
    ~UndeletableFolder()
    {
        // Undoes only what the constructor managed, so the TempFolder can remove the folder
        // afterwards.
        if (m_immutable)
            setImmutable(false);
        if (m_readOnly)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // False when root could not set the attribute, for example on a file system without it; the
    // test then skips.
    bool ready() const { return m_immutable || m_readOnly; }

private:
    bool setImmutable(bool on)
    {
        // The attribute ioctls need a descriptor on the directory itself.
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Read-modify-write keeps every other attribute flag and toggles only FS_IMMUTABLE_FL.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        // True only when both ioctls succeeded; the descriptor is closed in every case.
        return done;
    }

    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
};

struct SettingsPagesFixture {
    SettingsPagesFixture()
    {
        auto flaky = std::make_unique<FlakySecretStore>();
        failSynchronisedWrites = flaky->failSynchronisedWrites;
        failLocalWrites = flaky->failLocalWrites;
        // Non-owning; it stays valid as long as keychain owns the store.
        secrets = flaky.get();
        keychain = std::make_unique<KeychainManager>(defaults, std::move(flaky));
        LocalStorageConfiguration configuration(folder.filePath(QStringLiteral("recordings")), folder.filePath(QStringLiteral("models")));
        configuration.autoCleanup = false;
        storage = std::make_unique<LocalStorageManager>(store, configuration);
    }

    // Work the page sent to the thread pool (measuring, deleting, moving the vault) ends before
    // the folders and stores it uses go.
    ~SettingsPagesFixture()
    {
        // The page goes first, while the stores it uses still exist; then its pool work drains.
        privacy.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    PrivacyStorageViewModel& page()
    {
        // Built on first use, and the same instance is returned afterwards, so setup done before
        // the first call is what the page reads.
        if (!privacy) {
            privacy = std::make_unique<PrivacyStorageViewModel>(
                defaults, permissions, launcher, scheduler, launchAtLogin, *keychain, *storage, store,
                PrivacyStorageViewModel::StatsReporting{[this] { ++installationReports; }, [this] { ++usageSyncs; }});
        }
        return *privacy;
    }

    QString recordings() const { return folder.filePath(QStringLiteral("recordings")); }

    // Declared first, so it is built before and destroyed after every member whose path lies
    // inside it. Later members rely on declaration order too: store needs database, and
    // permissions needs inputs, accessibility, launcher, alerts and scheduler.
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
