// The settings content's tabs and pending tab, the Preferences page's settings, and the Privacy
// and storage page over a real database, recordings folder and autostart folder.
#include "SettingsPagesFixture.h"

#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "settings/pages/PreferencesViewModel.h"
#include "appcore/RecordingRetention.h"
#include "settings/pages/SettingsTab.h"
#include "settings/pages/SettingsViewModel.h"
#include "storage/SqlStatement.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using settingstest::SettingsPagesFixture;
using testsupport::awaitTask;

namespace {

// The key under which a tab name waits for the settings content to select it.
const QString pendingKey = QLatin1String(UserDefaultsKeys::pendingSettingsTab);

} // namespace

TEST(SettingsContent, PendingTabSelectsAndIsConsumed)
{
    // Aliases map onto tabs ("models" to providers, "settings" to preferences, "permissions" to
    // privacyStorage). Unknown texts, wrong case and enum names leave the initial tab.
    struct Case {
        const char* pending;
        SettingsTab expected;
    };
    // Starting from the updates tab, so "stays" is visible.
    const Case cases[] = {
        {"models", SettingsTab::providers},
        {"providers", SettingsTab::providers},
        {"settings", SettingsTab::preferences},
        {"preferences", SettingsTab::preferences},
        {"vocabulary", SettingsTab::vocabulary},
        {"dictionary", SettingsTab::dictionary},
        {"permissions", SettingsTab::privacyStorage},
        {"privacyStorage", SettingsTab::updates}, // the case name is not a stored text
        {"Preferences", SettingsTab::updates},
        {"update", SettingsTab::updates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        // A new environment for each case, so the pending key starts unset every time.
        SettingsPagesFixture env;
        env.defaults.setString(pendingKey, QLatin1String(c.pending));
        SettingsViewModel model(env.defaults, env.notifications, SettingsTab::updates);
        model.appear();
        EXPECT_EQ(model.selectedTab(), c.expected);
        // A consumed request leaves an empty string stored rather than removing the key.
        EXPECT_EQ(env.defaults.stringValue(pendingKey), std::optional<QString>(QString()));
    }

    // Nothing pending: the initial tab, and the key is not written.
    SettingsPagesFixture env;
    SettingsViewModel model(env.defaults, env.notifications, SettingsTab::settings);
    model.appear();
    EXPECT_EQ(model.selectedTab(), SettingsTab::preferences) << "settings is shown as preferences";
    // With nothing pending, appearing does not write the key at all.
    EXPECT_FALSE(env.defaults.hasStoredValue(pendingKey));
}

TEST(SettingsContent, PendingTabWrittenWhileOnScreenSwitchesAtOnce)
{
    SettingsPagesFixture env;
    SettingsViewModel model(env.defaults, env.notifications);
    QSignalSpy changes(&model, &SettingsViewModel::selectedTabChanged);

    // Not on screen yet: the request waits for the appearance.
    env.defaults.setString(pendingKey, QStringLiteral("updates"));
    env.notifications.post(QLatin1String(NotificationNames::navigateToTab));
    // The default initial tab is providers, and a notification before appear() changes nothing.
    EXPECT_EQ(model.selectedTab(), SettingsTab::providers);
    model.appear();
    EXPECT_EQ(model.selectedTab(), SettingsTab::updates);

    env.defaults.setString(pendingKey, QStringLiteral("dictionary"));
    // Once the page has appeared, a showSettings notification reads and consumes the pending key
    // at once.
    env.notifications.post(QLatin1String(NotificationNames::showSettings));
    EXPECT_EQ(model.selectedTab(), SettingsTab::dictionary);
    EXPECT_EQ(env.defaults.stringValue(pendingKey), std::optional<QString>(QString()));
    // One signal for the switch to updates at appear() and one for dictionary.
    EXPECT_EQ(changes.count(), 2);

    // A card leaves a page that has no card.
    model.selectTab(SettingsTab::preferences);
    EXPECT_EQ(model.selectedTab(), SettingsTab::preferences);
    // allCases lists four tabs only; vocabulary and dictionary are reachable through a pending key
    // but are not among them.
    EXPECT_EQ(SettingsTabs::allCases(), (QList<SettingsTab>{SettingsTab::providers, SettingsTab::preferences,
                                                             SettingsTab::privacyStorage, SettingsTab::updates}));
}

TEST(PreferencesPage, ControlsWriteTheirSettingsAndTheTaskbarChoiceAppliesAtOnce)
{
    SettingsPagesFixture env;
    QList<bool> applied;
    // The callback records the value stored at each application, so the list proves it runs after
    // the setter writes.
    PreferencesViewModel model(env.defaults, [&] { applied.append(env.defaults.boolValue(QLatin1String(UserDefaultsKeys::hideDockIcon))); });

    // Defaults before any write: "es" and three false flags; reading them stores nothing.
    EXPECT_EQ(model.secondaryLanguage(), QStringLiteral("es"));
    EXPECT_FALSE(model.alsoKeepOnClipboard());
    EXPECT_FALSE(model.cleanUpDictation());
    EXPECT_FALSE(model.hideDockIcon());
    EXPECT_FALSE(env.defaults.hasStoredValue(QLatin1String(UserDefaultsKeys::localTranscriptionSecondaryLanguage)));

    model.setSecondaryLanguage(QStringLiteral("de"));
    model.setAlsoKeepOnClipboard(true);
    model.setCleanUpDictation(true);
    model.setHideDockIcon(true);
    model.setHideDockIcon(false);
    EXPECT_EQ(env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionSecondaryLanguage)), QStringLiteral("de"));
    EXPECT_TRUE(env.defaults.boolValue(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard)));
    EXPECT_TRUE(env.defaults.boolValue(QLatin1String(UserDefaultsKeys::cleanUpDictation)));
    // Only setHideDockIcon triggers the callback, once per call: two calls give {true, false}.
    EXPECT_EQ(applied, (QList<bool>{true, false})) << "applied after the value was stored";

    const QStringList codes = PreferencesViewModel::secondaryLanguageCodes();
    EXPECT_EQ(codes.size(), 20);
    EXPECT_EQ(PreferencesViewModel::languageName(QStringLiteral("de")), QStringLiteral("German"));
    // An unknown code is returned unchanged as its own name.
    EXPECT_EQ(PreferencesViewModel::languageName(QStringLiteral("xx")), QStringLiteral("xx"));
}

TEST(RecordingRetentionTest, PageAndLaunchCleanUpUseTheSamePeriod)
{
    struct Case {
        std::optional<qint64> stored;
        qint64 effective;
    };
    // Absent, zero or negative periods fall back to 30 days, and positive ones are kept. For
    // example, -4 gives 30.
    const Case cases[] = {{std::nullopt, 30}, {0, 30}, {-4, 30}, {7, 7}, {90, 90}, {45, 45}};
    for (const Case& c : cases) {
        // -999 labels the unset case in the trace.
        SCOPED_TRACE(c.stored.value_or(-999));
        SettingsPagesFixture env;
        if (c.stored)
            env.defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), *c.stored);
        env.page().setAutoDeleteOldRecordings(true);
        EXPECT_EQ(env.page().retentionDays(), c.effective);
        const QDateTime now(QDate(2025, 6, 1), QTime(9, 0));
        // The launch clean-up's cutoff is now minus the page's period: stored 7 gives 2025-05-25
        // 09:00.
        EXPECT_EQ(RecordingRetention::cutoff(env.defaults, now), std::optional<QDateTime>(now.addDays(-c.effective)));
    }

    // Picking a period writes it; switching the deletion off keeps it.
    SettingsPagesFixture env;
    env.page().setAutoDeleteOldRecordings(true);
    env.page().setRetentionDays(14);
    env.page().setAutoDeleteOldRecordings(false);
    EXPECT_EQ(env.defaults.integerValue(QLatin1String(UserDefaultsKeys::recordingRetentionDays)), 14);
    // With automatic deletion off there is no cutoff, though the chosen 14 days stay stored.
    EXPECT_FALSE(RecordingRetention::cutoff(env.defaults, QDateTime::currentDateTime()));
}

TEST(PrivacyStoragePage, DeleteAllAudioGoesOnPastAnUndeletableItemAndSaysWhatIsLeft)
{
    SettingsPagesFixture env;
    // Three recordings in all: a.wav, z/audio.wav and m/audio.wav, of which only m's cannot be
    // removed.
    settingstest::writeFile(env.recordings() + QStringLiteral("/a.wav"), QByteArray(10, 'a'));
    settingstest::writeFile(env.recordings() + QStringLiteral("/z/audio.wav"), QByteArray(10, 'z'));
    settingstest::UndeletableFolder stuck(env.recordings() + QStringLiteral("/m"));
    if (!stuck.ready())
        GTEST_SKIP() << "this file system cannot make a folder undeletable";

    PrivacyStorageViewModel& page = env.page();
    awaitTask(page.refreshStorage());
    EXPECT_EQ(page.storageReport().recordingCount, 3);

    awaitTask(page.deleteAllAudio());
    // The report may be refreshed after the task returns, so it is polled.
    EXPECT_TRUE(testsupport::waitUntil([&] { return page.storageReport().recordingCount == 1; }));
    // z comes after m in name order, yet was removed: deletion continues past a failure.
    EXPECT_EQ(QDir(env.recordings()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("m")})
        << "the items after the stuck one went too";
    // The message gives the failed count, the total and the names left on disk.
    EXPECT_EQ(page.deleteAudioMessage(), QStringLiteral("1 of 3 recordings could not be deleted and are still on disk: m"));
}

TEST(PrivacyStoragePage, DeleteAllAudioOnAnEmptyFolderSaysNothing)
{
    SettingsPagesFixture env;
    PrivacyStorageViewModel& page = env.page();
    awaitTask(page.deleteAllAudio());
    // With no recordings there is no failure to report, so the message stays empty.
    EXPECT_TRUE(page.deleteAudioMessage().isEmpty());
    EXPECT_EQ(page.storageReport().recordingCount, 0);
}

TEST(PrivacyStoragePage, KeySyncIsWrittenOnlyAfterTheVaultMoved)
{
    const QString syncKey = QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled);
    const QString vault = QLatin1String(KeychainManager::vaultAccount);
    SettingsPagesFixture env;
    // With the vault in the synchronised bucket and no stored setting, the page starts with sync
    // on.
    ASSERT_TRUE(env.secrets->write(vault, QStringLiteral("{\"openai\":\"sk-1\"}"), true));
    PrivacyStorageViewModel& page = env.page();
    QSignalSpy confirmations(&page, &PrivacyStorageViewModel::stopSyncConfirmationRequested);
    EXPECT_TRUE(page.syncEnabled());

    // Off asks first; nothing is written or moved, and "Cancel" leaves it so.
    page.setSyncEnabled(false);
    EXPECT_EQ(confirmations.count(), 1);
    EXPECT_FALSE(env.defaults.hasStoredValue(syncKey));
    page.cancelStopSync();
    EXPECT_TRUE(page.syncEnabled());
    EXPECT_TRUE(env.secrets->read(vault, true).has_value());

    // "Stop Syncing" with a keyring that refuses the write: the setting still names the bucket
    // that holds the vault, and the page says why.
    *env.failLocalWrites = true;
    // The local write fails, so the vault stays synchronised and the setting is not written; the
    // store's error text reaches the page.
    awaitTask(page.confirmStopSync());
    EXPECT_TRUE(page.syncEnabled());
    EXPECT_FALSE(env.defaults.hasStoredValue(syncKey));
    EXPECT_TRUE(env.secrets->read(vault, true).has_value());
    EXPECT_TRUE(page.syncMigrationError().contains(QStringLiteral("the keyring is locked"))) << page.syncMigrationError().toStdString();

    // A new attempt clears the message; this time the vault moves, then the setting follows.
    *env.failLocalWrites = false;
    // This time the vault is written locally and its synchronised copy removed, and only then is
    // false stored.
    awaitTask(page.confirmStopSync());
    EXPECT_TRUE(page.syncMigrationError().isEmpty());
    EXPECT_EQ(env.defaults.optionalBool(syncKey), std::optional<bool>(false));
    EXPECT_FALSE(env.secrets->read(vault, true).has_value());
    EXPECT_EQ(env.secrets->read(vault, false), std::optional<QString>(QStringLiteral("{\"openai\":\"sk-1\"}")));

    // On again, failing: off stays.
    *env.failSynchronisedWrites = true;
    *env.failLocalWrites = true;
    // Switching on moves the vault in the background; once the move ends, the failure leaves sync
    // off with an error.
    page.setSyncEnabled(true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !page.isMovingVault(); }));
    EXPECT_FALSE(page.syncEnabled());
    EXPECT_FALSE(page.syncMigrationError().isEmpty());
}

TEST(PrivacyStoragePage, KeySyncOnWithNothingToMove)
{
    SettingsPagesFixture env;
    // Sync is stored as off and the vault is empty; turning it on succeeds with nothing to move.
    env.defaults.setBool(QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled), false);
    PrivacyStorageViewModel& page = env.page();
    awaitTask(page.migrateKeychainVault(true));
    EXPECT_TRUE(page.syncEnabled());
    EXPECT_TRUE(page.syncMigrationError().isEmpty());
}

TEST(PrivacyStoragePage, StatisticsSwitchStoresInTheDatabase)
{
    SettingsPagesFixture env;
    PrivacyStorageViewModel& page = env.page();
    {
        // The database lock is held only for the statement; the braces release it before the page
        // reads.
        auto lock = env.database.lock();
        SqlStatement(env.database.db(), "DELETE FROM local_settings;").exec();
    }
    // With the row gone, statistics read as on.
    EXPECT_TRUE(page.statsEnabled()) << "no row reads as on";

    page.setStatsEnabled(false);
    EXPECT_FALSE(page.statsEnabled());
    // Switching off reports nothing; switching on reports the installation once and runs no usage
    // sync.
    EXPECT_EQ(env.installationReports, 0);

    page.setStatsEnabled(true);
    EXPECT_TRUE(page.statsEnabled());
    EXPECT_EQ(env.installationReports, 1);
    EXPECT_EQ(env.usageSyncs, 0) << "no usage sync under the unit tests";
}

TEST(PrivacyStoragePage, LaunchAtLoginWritesTheAutostartEntry)
{
    SettingsPagesFixture env;
    PrivacyStorageViewModel& page = env.page();
    EXPECT_FALSE(page.launchAtLogin());
    page.setLaunchAtLogin(true);
    EXPECT_TRUE(page.launchAtLogin());
    QFile entry(env.launchAtLogin.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The entry holds the fixture's executable path, space included.
    EXPECT_TRUE(entry.readAll().contains("/opt/quill voice/bin/quillvoice"));
    // A second service with another executable but the same folder sees the entry, so the state
    // lives in the file.
    EXPECT_TRUE(LaunchAtLoginService(env.folder.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/true")).isEnabled())
        << "read back at the next start";

    page.setLaunchAtLogin(false);
    EXPECT_FALSE(page.launchAtLogin());
    // Switching off removes the entry file.
    EXPECT_FALSE(QFileInfo::exists(env.launchAtLogin.entryPath()));

}

TEST(PrivacyStoragePage, PermissionsRefreshAndTheAccessibilityRecheck)
{
    SettingsPagesFixture env;
    env.inputs.setInputNames({});
    env.accessibility.trusted = true;
    PrivacyStorageViewModel& page = env.page();
    // No input devices and a trusted accessibility reader, yet both read false until
    // refreshPermissions runs.
    EXPECT_FALSE(page.microphoneGranted());
    EXPECT_FALSE(page.accessibilityGranted());
    awaitTask(page.refreshPermissions());
    EXPECT_FALSE(page.microphoneGranted());
    EXPECT_TRUE(page.accessibilityGranted());

    env.inputs.setInputNames({QStringLiteral("USB microphone")});
    // Opening the accessibility settings records the page in the launcher and schedules a recheck
    // on the manual scheduler.
    page.openAccessibilitySettings();
    EXPECT_EQ(env.launcher.opened, std::vector<SettingsLauncher::Page>{SettingsLauncher::Page::Accessibility});
    // One millisecond short of the delay: the recheck has not run, even after pending events are
    // processed.
    env.scheduler.advance(PrivacyStorageViewModel::accessibilityRecheckDelayMs - 1);
    testsupport::processEvents();
    EXPECT_FALSE(page.microphoneGranted());
    env.scheduler.advance(1);
    // The recheck refreshes the microphone too, so the device added meanwhile shows as granted.
    EXPECT_TRUE(testsupport::waitUntil([&] { return page.microphoneGranted(); }));
}
