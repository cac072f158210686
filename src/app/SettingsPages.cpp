/*
 * Builds the settings content and its page factories. makeSettingsView creates a view-model
 * starting on the providers tab, hands it and the page map to SettingsView, and parents the model
 * to the view. pages() maps each SettingsTab to a lambda that builds a fresh page each time it is
 * called. The lambdas capture AppServices by reference, so it must outlive every page map handed
 * out.
 */
#include "app/SettingsPages.h"

#include "app/AppServices.h"
#include "app/PrivacyUpdatesPages.h"
#include "help/account/AuthService.h"
#include "library/views/DictionaryView.h"
#include "library/views/VocabularyReplacementsView.h"
#include "settings/pages/PreferencesViewModel.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/providers/views/ProviderPageServices.h"
#include "settings/providers/views/ProviderSettingsView.h"
#include "settings/views/PreferencesSettingsView.h"

#include <utility>

SettingsPages::SettingsPages(AppServices& services, std::function<void()> applyDockVisibility)
    : m_services(services)
    , m_applyDockVisibility(std::move(applyDockVisibility))
{
}

QWidget* SettingsPages::makeSettingsView(QWidget* parent) const
{
    auto* viewModel = new SettingsViewModel(m_services.userDefaults(), m_services.notificationCenter(), SettingsTab::providers);
    auto* view = new SettingsView(*viewModel, pages(), m_services.scheduler(), parent);
    viewModel->setParent(view);
    return view;
}

SettingsView::Pages SettingsPages::pages() const
{
    // A reference to AppServices is captured, not `this`, so the lambdas do not depend on this
    // SettingsPages object staying alive.
    AppServices& services = m_services;
    SettingsView::Pages pages;
    // The AI provider page, with the AI Edit switch of the tools embedded and the provider's
    // detail page pushed over it.
    pages.insert(SettingsTab::providers, [&services]() -> QWidget* {
        return new ProviderSettingsView(ProviderPageServices{services.providerConnection(), services.toolSettingsStore(), services.userDefaults(),
                                                             services.notificationCenter(), services.scheduler()},
                                        services.account());
    });
    // The dock callback is copied into the lambda for the same reason; each preferences page gets
    // its own view-model, parented to the page.
    pages.insert(SettingsTab::preferences, [&services, dock = m_applyDockVisibility]() -> QWidget* {
        auto* viewModel = new PreferencesViewModel(services.userDefaults(), dock);
        auto* page = new PreferencesSettingsView(*viewModel, services.hotKeys());
        viewModel->setParent(page);
        return page;
    });
    // Reuses the builders of PrivacyUpdatesPages, which already parent each view-model to its
    // page.
    pages.insert(SettingsTab::privacyStorage, [&services]() -> QWidget* { return makePrivacyStoragePage(services); });
    pages.insert(SettingsTab::updates, [&services]() -> QWidget* { return makeUpdatesPage(services); });
    // The same pages as the main window's Dictionary and Replacements destinations; an edit in
    // one shows in the other.
    pages.insert(SettingsTab::vocabulary,
                 [&services]() -> QWidget* { return new VocabularyReplacementsView(services.userDefaults(), services.notificationCenter()); });
    // Built over the same user defaults and notification center as the vocabulary page, each call
    // making a new view.
    pages.insert(SettingsTab::dictionary,
                 [&services]() -> QWidget* { return new DictionaryView(services.userDefaults(), services.notificationCenter()); });
    return pages;
}
