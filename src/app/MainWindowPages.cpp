/*
 * Registers, for each destination of the main window, a factory that builds its page from
 * AppServices whenever the shell asks. makeMainWindowContent puts a ContentView over these pages
 * inside a RootView. Most factories capture `services` by reference, so the services must outlive
 * the ShellPages. HistoryPages and SettingsPages are shared pointers captured by value: one
 * HistoryPages serves both the history and the import factories, and each lives as long as the
 * factories that hold it.
 */
#include "app/MainWindowPages.h"

#include "activity/DashboardViewModel.h"
#include "activity/statistics/ActivityViewModel.h"
#include "activity/views/ActivityView.h"
#include "app/AppServices.h"
#include "app/HelpPage.h"
#include "app/HistoryPages.h"
#include "app/MeetingsPage.h"
#include "app/NotesPage.h"
#include "app/SettingsPages.h"
#include "app/StylesPage.h"
#include "app/TasksPage.h"
#include "help/account/AuthService.h"
#include "library/views/DictionaryView.h"
#include "library/views/VocabularyReplacementsView.h"
#include "storage/LocalTranscriptionManager.h"
#include "ui/shell/ContentView.h"
#include "activity/views/QuillvoiceDashboard.h"
#include "ui/shell/RootView.h"

#include <memory>

ShellPages mainWindowPages(AppServices& services, std::function<void()> applyDockVisibility)
{
    ShellPages pages;
    // The dashboard takes ownership of its view model. Of its three callbacks the first selects
    // History; the second and third both select Settings.
    pages.setPage(QuillvoiceDestination::activity, [&services](ContentView& shell) -> QWidget* {
        auto model = std::make_unique<DashboardViewModel>(services.activity(), services.databaseWorker(), services.notificationCenter());
        return new QuillvoiceDashboard(
            std::move(model), [&shell] { shell.select(QuillvoiceDestination::history); },
            [&shell] { shell.select(QuillvoiceDestination::settings); }, [&shell] { shell.select(QuillvoiceDestination::settings); });
    });
    // The statistics screen lives in the legacy sheet of the older Activity tab (More → Activity);
    // the Activity destination keeps the dashboard.
    pages.setLegacyPage(SidebarTab::activity, [&services](ContentView&) -> QWidget* {
        // The account and the history manager are looked up once, when the page is built, and the
        // view model's refresh callbacks capture them by reference. The profile refresh's result
        // is discarded.
        AuthService& account = services.account();
        LocalTranscriptionManager& history = services.transcriptionManager();
        auto model = std::make_unique<ActivityViewModel>(
            services.activity(), services.notes(), services.tasks(), services.localStorage(), services.databaseWorker(),
            services.notificationCenter(), [&account] { (void)account.refreshProfileIfSignedIn(); },
            [&history] { history.loadTranscriptions(); });
        return new ActivityView(std::move(model));
    });
    // Built once, here, rather than per page, so the history and the import pages come from the
    // same object.
    auto history = std::make_shared<HistoryPages>(services);
    pages.setPage(QuillvoiceDestination::history, [history](ContentView&) { return history->makeHistoryPage(nullptr); });
    pages.setPage(QuillvoiceDestination::importFile, [history](ContentView&) { return history->makeImportPage(nullptr); });
    pages.setPage(QuillvoiceDestination::meetings, [&services](ContentView& shell) { return makeMeetingsPage(services, shell); });
    pages.setPage(QuillvoiceDestination::notes, [&services](ContentView&) { return makeNotesPage(services); });
    pages.setPage(QuillvoiceDestination::styles, [&services](ContentView&) { return makeStylesPage(services); });
    pages.setPage(QuillvoiceDestination::dictionary,
                  [&services](ContentView&) { return new DictionaryView(services.userDefaults(), services.notificationCenter()); });
    pages.setPage(QuillvoiceDestination::wordReplacements, [&services](ContentView&) {
        return new VocabularyReplacementsView(services.userDefaults(), services.notificationCenter());
    });
    // The taskbar callback moves into SettingsPages, which lives as long as the settings factory
    // holds it.
    auto settings = std::make_shared<SettingsPages>(services, std::move(applyDockVisibility));
    pages.setPage(QuillvoiceDestination::settings, [settings](ContentView&) { return settings->makeSettingsView(nullptr); });
    pages.setLegacyPage(SidebarTab::help, [&services](ContentView&) { return makeHelpPage(services); });
    // Unlike the pages, the share button's factory is given the widget that will hold it.
    pages.setShareButton([&services](QWidget* parent) { return makeShareButton(services, parent); });
    pages.setLegacyPage(SidebarTab::tasks, [&services](ContentView&) { return makeTasksPage(services); });
    return pages;
}

QWidget* makeMainWindowContent(AppServices& services, std::function<void()> applyDockVisibility)
{
    // The ContentView takes the whole page table by value and sits inside the RootView.
    return new RootView(
        new ContentView(mainWindowPages(services, std::move(applyDockVisibility)), services.userDefaults(), services.notificationCenter()));
}
