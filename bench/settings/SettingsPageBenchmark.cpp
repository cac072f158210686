// The Settings page of the main window: how long the main thread is held while it opens for the
// first time in a process (the providers tab in front, as the page starts), while each tab is
// chosen in turn from the sidebar and the page of the tab is built and fades in, and while the
// page opens a second time.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop (a timer of
// zero interval ticks whenever the loop is free). Per phase the program prints the number of
// stretches and the slowest in wall-clock and in the main thread's CPU time, in milliseconds.
// The privacy and updates tabs are left out: their pages are put together by the application.
//
//   bash scripts/test-session.sh build/release/bench/settings/qv_settings_page_benchmark
#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"

#include "help/account/APIService.h"
#include "help/account/AuthService.h"
#include "library/views/DictionaryView.h"
#include "library/views/VocabularyReplacementsView.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/InMemorySecretStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "settings/ToolSettingsStore.h"
#include "settings/pages/PreferencesViewModel.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/providers/ProviderConnection.h"
#include "settings/providers/views/ProviderPageServices.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/views/PreferencesSettingsView.h"
#include "settings/views/SettingsView.h"
#include "storage/KeychainManager.h"
#include "ui/kit/LoftSidebarCard.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

using benchframes::Frames;
using benchframes::settle;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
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

    for (const SettingsTab tab : {SettingsTab::preferences, SettingsTab::providers, SettingsTab::preferences}) {
        LoftSidebarCard* card = view->card(tab);
        if (!card)
            continue;
        frames.reset();
        QTest::mouseClick(card, Qt::LeftButton);
        settle(SettingsView::cardFadeMs + 300);
        frames.report(QStringLiteral("tab ") + SettingsTabs::rawValue(tab));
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
    return 0;
}
