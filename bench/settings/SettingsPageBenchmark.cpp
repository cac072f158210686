// The Settings page of the main window: how long the main thread is held while it opens for the
// first time in a process (the providers tab in front, as the page starts), while each tab is
// chosen in turn (first the cards of the sidebar, then the vocabulary and dictionary tabs that are
// reached through the pending tab, over 200 rules and 200 words), while each is chosen a second
// time, and while the page opens a second time. A tab's page is built afresh each time it is
// chosen; the first time also pays for what a process loads once (fonts, styles, symbols).
//
// A "frame" is one stretch the main thread spends between two turns of its event loop (a timer of
// zero interval ticks whenever the loop is free). Per phase the program prints the number of
// stretches and the slowest in wall-clock and in the main thread's CPU time, in milliseconds.
//
//   bash scripts/test-session.sh build/release/bench/settings/qv_settings_page_benchmark
#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"

#include "appcore/LaunchAtLoginService.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"
#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "library/views/DictionaryView.h"
#include "library/views/VocabularyReplacementsView.h"
#include "names/UserDefaultsKeys.h"
#include "platform/AudioInputDevices.h"
#include "platform/Clock.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/InMemorySecretStore.h"
#include "platform/NetworkAccess.h"
#include "platform/NotificationCenter.h"
#include "platform/QtOneShotTimer.h"
#include "platform/Scheduler.h"
#include "platform/SettingsLauncher.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "settings/ToolSettingsStore.h"
#include "settings/pages/PreferencesViewModel.h"
#include "settings/pages/PrivacyStorageViewModel.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/pages/UpdatesViewModel.h"
#include "settings/providers/ProviderConnection.h"
#include "settings/providers/views/ProviderPageServices.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/views/PreferencesSettingsView.h"
#include "settings/views/PrivacyStorageSettingsView.h"
#include "settings/views/SettingsView.h"
#include "settings/views/UpdatesSettingsView.h"
#include "storage/DatabaseManager.h"
#include "storage/DictionaryWord.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/VocabularyReplacement.h"
#include "ui/kit/LoftSidebarCard.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

using benchframes::Frames;
using benchframes::settle;

namespace {

// The microphone alerts are never answered here: the page only shows the permissions.
class SettingsBenchNoAlerts final : public PermissionAlertPresenter {
public:
    QCoro::Task<bool> present(PermissionAlert) override { co_return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    constexpr int entries = 200;

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    QList<VocabularyReplacement> rules;
    QList<DictionaryWord> words;
    for (int i = 0; i < entries; ++i) {
        rules.append(VocabularyReplacement{QUuid::createUuid(), QStringLiteral("short %1").arg(i), benchframes::sampleText(i, 2, 14)});
        words.append(DictionaryWord{QUuid::createUuid(), QStringLiteral("Term%1").arg(i)});
    }
    defaults.setData(QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(rules));
    defaults.setData(QString::fromLatin1(UserDefaultsKeys::localDictionaryWords), DictionaryWord::encodeList(words));

    NotificationCenter notifications;
    SystemScheduler scheduler;
    KeychainManager keychain(defaults, std::make_unique<InMemorySecretStore>());
    // Nothing answers there: the page makes no request while it is only looked at.
    OpenAIService chat(defaults, OpenAIService::vaultKeySource(keychain), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    ProviderConnection connection(defaults, notifications, keychain, chat);
    ToolSettingsStore tools(defaults);
    APIService api([](QObject* parent) { return new QNetworkAccessManager(parent); });
    AuthService account(keychain, defaults, notifications, scheduler, api, [] { return true; });
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys(defaults, grabber);

    DatabaseManager database(home.filePath(QStringLiteral("store")));
    LocalTranscriptionDatabase store(database);
    LocalStorageConfiguration storageFolders(home.filePath(QStringLiteral("recordings")), home.filePath(QStringLiteral("models")));
    storageFolders.autoCleanup = false;
    LocalStorageManager storage(store, storageFolders);
    FixedAudioInputDevices inputs;
    InMemoryFocusedTextReader focusedText;
    RecordingSettingsLauncher launcher;
    SettingsBenchNoAlerts alerts;
    PermissionService permissions(inputs, focusedText, launcher, alerts, scheduler);
    LaunchAtLoginService launchAtLogin(home.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/quillvoice"));
    // The update check the page starts on showing finds nothing there.
    SoftwareUpdater::Configuration feed;
    feed.feedUrl = QUrl(QStringLiteral("http://127.0.0.1:9/appcast.xml"));
    feed.currentVersion = QStringLiteral("1.0");
    UpdateManager updates(std::make_unique<SoftwareUpdater>(defaults, feed, &NetworkAccess::createManager, std::make_unique<QtOneShotTimer>(),
                                                            systemClock()),
                          UpdateManager::RunMode{false, true}, [] {});

    SettingsView::Pages pages;
    pages.insert(SettingsTab::providers, [&]() -> QWidget* {
        return new ProviderSettingsView(ProviderPageServices{connection, tools, defaults, notifications, scheduler}, account);
    });
    pages.insert(SettingsTab::preferences, [&]() -> QWidget* {
        auto* viewModel = new PreferencesViewModel(defaults, [] {});
        auto* page = new PreferencesSettingsView(*viewModel, hotKeys);
        viewModel->setParent(page);
        return page;
    });
    pages.insert(SettingsTab::privacyStorage, [&]() -> QWidget* {
        auto* model = new PrivacyStorageViewModel(defaults, permissions, launcher, scheduler, launchAtLogin, keychain, storage, store,
                                                  PrivacyStorageViewModel::StatsReporting{[] {}, [] {}});
        auto* page = new PrivacyStorageSettingsView(*model);
        model->setParent(page);
        return page;
    });
    pages.insert(SettingsTab::updates, [&]() -> QWidget* {
        auto* model = new UpdatesViewModel(updates);
        auto* page = new UpdatesSettingsView(*model);
        model->setParent(page);
        return page;
    });
    pages.insert(SettingsTab::vocabulary, [&]() -> QWidget* { return new VocabularyReplacementsView(defaults, notifications); });
    pages.insert(SettingsTab::dictionary, [&]() -> QWidget* { return new DictionaryView(defaults, notifications); });

    benchframes::warmAsMainWindow();
    QWidget window;
    window.resize(1020, 720);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    settle(300);

    Frames frames;
    frames.reset();
    SettingsViewModel model(defaults, notifications, SettingsTab::providers);
    auto* view = new SettingsView(model, pages, &window);
    column->addWidget(view);
    view->show();
    settle(600);
    frames.report(QStringLiteral("open"));
    double slowest = frames.slowest();

    // Each tab twice: the first time in the process, then again. The tabs with a card are chosen
    // with a click on it (the page fades in), the others as another screen asks for them.
    const QList<SettingsTab> visits{SettingsTab::preferences, SettingsTab::privacyStorage, SettingsTab::updates, SettingsTab::vocabulary,
                                    SettingsTab::dictionary,  SettingsTab::providers,      SettingsTab::preferences, SettingsTab::privacyStorage,
                                    SettingsTab::updates,     SettingsTab::vocabulary,     SettingsTab::dictionary};
    QList<SettingsTab> visited{SettingsTab::providers};
    for (const SettingsTab tab : visits) {
        const bool first = !visited.contains(tab);
        visited.append(tab);
        frames.reset();
        if (LoftSidebarCard* card = view->card(tab))
            QTest::mouseClick(card, Qt::LeftButton);
        else
            model.selectTab(tab);
        settle(SettingsView::cardFadeMs + 300);
        frames.report(QStringLiteral("tab ") + SettingsTabs::rawValue(tab) + (first ? QString() : QStringLiteral(" again")));
        slowest = std::max(slowest, frames.slowest());
    }

    // The page is built afresh each time the Settings destination is entered.
    delete view;
    settle(300);
    frames.reset();
    SettingsViewModel again(defaults, notifications, SettingsTab::providers);
    view = new SettingsView(again, pages, &window);
    column->addWidget(view);
    view->show();
    settle(600);
    frames.report(QStringLiteral("open again"));
    slowest = std::max(slowest, frames.slowest());
    std::printf("slowest main-thread frame overall: %.2f ms\n", slowest);
    delete view;
    // Work the privacy page sent to the thread pool (measuring the folders) ends before they go.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
