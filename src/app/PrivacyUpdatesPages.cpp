/*
 * Builds the Privacy and storage and the Updates settings pages. Each is a view over a view-model
 * made here, and the model is parented to its page so the two are deleted together.
 */
#include "app/PrivacyUpdatesPages.h"

#include "app/AppServices.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "platform/SettingsLauncher.h"
#include "settings/pages/PrivacyStorageViewModel.h"
#include "settings/pages/UpdatesViewModel.h"
#include "settings/views/PrivacyStorageSettingsView.h"
#include "settings/views/UpdatesSettingsView.h"

QWidget* makePrivacyStoragePage(AppServices& services)
{
    QuillvoiceTelemetryService* telemetry = &services.telemetry();
    // The first callback discards the result of the installation report. The second captures
    // services by reference, so AppServices must outlive the page.
    PrivacyStorageViewModel::StatsReporting reporting{[telemetry] { (void)telemetry->reportInstallationIfNeeded(); },
                                                      [&services] { services.startUsageSync(); }};
    auto* model = new PrivacyStorageViewModel(services.userDefaults(), services.permissions(), services.settingsLauncher(),
                                              services.scheduler(), services.launchAtLogin(), services.keychain(), services.localStorage(),
                                              services.transcriptionDatabase(), std::move(reporting));
    auto* page = new PrivacyStorageSettingsView(*model);
    model->setParent(page);
    return page;
}

QWidget* makeUpdatesPage(AppServices& services)
{
    // The view-model works directly on the shared update manager, so the page shows and changes
    // its state.
    auto* model = new UpdatesViewModel(services.updateManager());
    auto* page = new UpdatesSettingsView(*model);
    model->setParent(page);
    return page;
}
