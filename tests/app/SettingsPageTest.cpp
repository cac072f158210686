// The Settings page of the real application: the application menu's Preferences... opens it on
// the tab a screen left in the pending tab, the Preferences page writes the settings the program
// reads, and the older navigation with "models" and the provider deep link lead to the AI provider
// page and its detail page.
#include "DemoApplication.h"
#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "app/AppScreens.h"
#include "app/AppServices.h"
#include "app/MainSceneWindow.h"
#include "app/QuillvoiceApp.h"
#include "platform/AppPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "names/UserDefaultsKeys.h"
#include "settings/providers/ProviderDeepLink.h"
#include "settings/providers/views/ProviderDetailView.h"
#include "settings/providers/views/ProviderRow.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/providers/views/SettingsToolsView.h"
#include "settings/views/PreferencesSettingsView.h"
#include "settings/views/PrivacyStorageSettingsView.h"
#include "settings/views/UpdatesSettingsView.h"
#include "settings/pages/UpdatesViewModel.h"
#include "appcore/RecordingRetention.h"
#include "settings/views/SettingsToggle.h"
#include "storage/LocalStorageManager.h"
#include "settings/views/SettingsView.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/shell/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

TEST(SettingsPage, OpensOnTheAskedTabAndItsPagesWorkOverTheRealServices)
{
    // Another screen asked for the preferences.
    SettingsApplication started(QStringLiteral("preferences"));
    AppServices& services = started.services;
    QuillvoiceApp& app = started.app;
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    const auto settingsView = [&] { return qobject_cast<SettingsView*>(shell->currentPage()); };

    app.delegate().showPreferences();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settingsView() != nullptr; }, 5000));
    EXPECT_EQ(shell->selection(), QuillvoiceDestination::settings);
    EXPECT_EQ(settingsView()->selectedTab(), SettingsTab::preferences);
    UserDefaults& defaults = services.userDefaults();
    EXPECT_EQ(defaults.stringValue(key(UserDefaultsKeys::pendingSettingsTab)), std::optional<QString>(QString()));

    auto* preferences = qobject_cast<PreferencesSettingsView*>(settingsView()->currentPage());
    ASSERT_NE(preferences, nullptr);
    QTest::mouseClick(preferences->cleanUpToggle()->toggle(), Qt::LeftButton);
    QTest::mouseClick(preferences->hideFromTaskbarToggle()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(defaults.boolValue(key(UserDefaultsKeys::cleanUpDictation)));
    EXPECT_TRUE(defaults.boolValue(key(UserDefaultsKeys::hideDockIcon)));
    QTest::mouseClick(preferences->hideFromTaskbarToggle()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(defaults.boolValue(key(UserDefaultsKeys::hideDockIcon)));

    // The Talvo Edit set-up's way: the tools tab of the older navigation keeps the page shown.
    services.notificationCenter().post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::tools));
    EXPECT_EQ(settingsView()->selectedTab(), SettingsTab::preferences);

    // The Import page's "View Models": the AI provider page, and from its card the detail page.
    defaults.setString(key(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("models"));
    services.notificationCenter().post(QLatin1String(NotificationNames::navigateToTab),
                                       QVariant::fromValue(SidebarTab::localTranscription));
    auto* providers = qobject_cast<ProviderSettingsView*>(settingsView()->currentPage());
    ASSERT_NE(providers, nullptr);
    ASSERT_NE(providers->tools(), nullptr) << "the AI Edit switch is on the provider page";
    EXPECT_EQ(&providers->tools()->authService(), &services.account());
    QTest::mouseClick(providers->openAIRow(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return providers->detail() != nullptr && providers->detail()->isVisible(); }, 5000));

    // A feature without a verified key sends the user to OpenAI's detail page from another tab.
    QTest::mouseClick(settingsView()->card(SettingsTab::preferences), Qt::LeftButton);
    ASSERT_NE(qobject_cast<PreferencesSettingsView*>(settingsView()->currentPage()), nullptr);
    ProviderDeepLink::openProviderSettings(defaults, services.notificationCenter(), QStringLiteral("openai"));
    providers = qobject_cast<ProviderSettingsView*>(settingsView()->currentPage());
    ASSERT_NE(providers, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return providers->detail() != nullptr && providers->detail()->isVisible(); }, 5000));
    EXPECT_EQ(defaults.stringValue(key(UserDefaultsKeys::pendingProviderSelection)), std::optional<QString>(QString()));

    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    EXPECT_TRUE(app.scene().grab().save(QStringLiteral(QV_ARTEFACT_DIR "/app-settings-provider-detail.png")));
}

TEST(SettingsPage, PrivacyAndUpdatesTabsShowTheirPagesOverTheRealServices)
{
    SettingsApplication started(QStringLiteral("permissions"));
    AppServices& services = started.services;
    QuillvoiceApp& app = started.app;
    ContentView* shell = started.shell();
    ASSERT_NE(shell, nullptr);
    const auto settingsView = [&] { return qobject_cast<SettingsView*>(shell->currentPage()); };
    app.delegate().showPreferences();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settingsView() != nullptr; }, 5000));

    auto* privacy = qobject_cast<PrivacyStorageSettingsView*>(settingsView()->currentPage());
    ASSERT_NE(privacy, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return privacy->isVisible(); }, 5000));
    // The retention the page shows is the one the clean-up at launch applies.
    QTest::mouseClick(privacy->findChild<SettingsToggle*>(QStringLiteral("privacyStorageSettings.autoDelete"))->toggle(), Qt::LeftButton);
    EXPECT_TRUE(services.userDefaults().boolValue(key(UserDefaultsKeys::autoDeleteOldRecordings)));
    EXPECT_EQ(RecordingRetention::effectiveDays(services.userDefaults()), 30);
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    EXPECT_TRUE(app.scene().grab().save(QStringLiteral(QV_ARTEFACT_DIR "/app-settings-privacy.png")));

    // In demo mode the updater does not run: the Updates page says the check could not be made.
    services.userDefaults().setString(key(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("updates"));
    services.notificationCenter().post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
    auto* updates = qobject_cast<UpdatesSettingsView*>(settingsView()->currentPage());
    ASSERT_NE(updates, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return updates->model().hasChecked(); }, 5000)) << "showing the page checks";
    EXPECT_FALSE(updates->model().isCheckingForUpdates());
    EXPECT_FALSE(updates->model().checkError().isEmpty());
    EXPECT_TRUE(updates->findChild<QWidget*>(QStringLiteral("updatesSettings.failureRow"))->isVisibleTo(updates));
    EXPECT_FALSE(updates->findChild<QWidget*>(QStringLiteral("updatesSettings.upToDateRow"))->isVisibleTo(updates));
    // The page says it; no alert repeats it. The menu's check still reports in an alert.
    const auto alertShown = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("updates.alert") && window->isVisible())
                return true;
        return false;
    };
    EXPECT_FALSE(alertShown());
    app.delegate().checkForUpdates();
    EXPECT_TRUE(testsupport::waitUntil(alertShown, 5000));
    EXPECT_TRUE(app.scene().grab().save(QStringLiteral(QV_ARTEFACT_DIR "/app-settings-updates.png")));
}

// The hourly clean-up of the real services follows the privacy page's switch and period, as the
// one at launch does: nothing goes while the switch is off.
TEST(SettingsPage, TheHourlyCleanUpFollowsThePrivacySwitchAndPeriod)
{
    DemoApplicationEnvironment demo;
    AppServices services;
    UserDefaults& defaults = services.userDefaults();
    LocalStorageManager& storage = services.localStorage();
    ASSERT_TRUE(testsupport::waitUntil([&] { return storage.cleanupTimer() != nullptr; }));
    const QDir recordings(storage.storageConfiguration().recordingsDirectory);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    struct Case {
        const char* name;
        std::optional<bool> autoDelete; // absent: never set
        qint64 storedDays;              // 0: never picked, the page's 30 days
        bool tenDaysOldGoes;
        bool fortyDaysOldGoes;
    };
    const Case cases[] = {
        {"never switched on", std::nullopt, 0, false, false},
        {"switched off with a period", false, 7, false, false},
        {"on, period never picked", true, 0, false, true},
        {"on, seven days", true, 7, true, true},
        {"on, ninety days", true, 90, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.autoDelete)
            defaults.setBool(key(UserDefaultsKeys::autoDeleteOldRecordings), *c.autoDelete);
        defaults.setInteger(key(UserDefaultsKeys::recordingRetentionDays), c.storedDays);
        const QString today = recordings.filePath(QStringLiteral("today.wav"));
        const QString tenDays = recordings.filePath(QStringLiteral("ten-days/audio.wav"));
        const QString fortyDays = recordings.filePath(QStringLiteral("forty-days.wav"));
        for (const QString& file : {today, tenDays, fortyDays}) {
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        const auto age = [](const QString& path, const QDateTime& time) {
            const std::chrono::sys_time<std::chrono::milliseconds> at{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
            std::filesystem::last_write_time(path.toStdString(), std::chrono::file_clock::from_sys(at));
        };
        age(recordings.filePath(QStringLiteral("ten-days")), now.addDays(-10));
        age(fortyDays, now.addDays(-40));

        QMetaObject::invokeMethod(storage.cleanupTimer(), "timeout");
        EXPECT_TRUE(QFile::exists(today));
        EXPECT_EQ(QFileInfo::exists(recordings.filePath(QStringLiteral("ten-days"))), !c.tenDaysOldGoes);
        EXPECT_EQ(QFile::exists(fortyDays), !c.fortyDaysOldGoes);
    }
}
