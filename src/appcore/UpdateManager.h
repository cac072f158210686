#pragma once

#include "appcore/SoftwareUpdater.h"

#include <QObject>

#include <functional>
#include <memory>

// Owns the application's updater: starts it (except in demo mode), switches automatic checks on
// when the user never chose, checks quietly at every start, and checks on the user's request
// (the menu's "Check for Updates..." and the updates settings page). After each check it starts
// the usage sync, except in demo mode and inside a test host. The updates settings page and the
// welcome screen bind their automatic-updates switch to updaterController().
class UpdateManager : public QObject {
    Q_OBJECT
public:
    struct RunMode {
        bool demoMode = false;
        bool testHost = false;
    };

    // `startUsageSync` starts the usage sync without waiting for it.
    UpdateManager(std::unique_ptr<SoftwareUpdater> updater, RunMode mode, std::function<void()> startUsageSync, QObject* parent = nullptr);
    ~UpdateManager() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static UpdateManager& shared();

    SoftwareUpdater* updaterController() const { return m_updaterController.get(); }

    // A check the user asked for; a menu's check reports its outcome in an alert, a page's check
    // only to the page.
    void checkForUpdates(SoftwareUpdater::Requester requester = SoftwareUpdater::Requester::menu);
    void checkForUpdatesInBackground();

private:
    void startUsageSyncUnlessQuiet();

    std::unique_ptr<SoftwareUpdater> m_updaterController;
    RunMode m_mode;
    std::function<void()> m_startUsageSync;
};
