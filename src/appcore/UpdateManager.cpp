/*
 * Connects the owned updater to the application's start and to the check requests. The constructor
 * starts the updater and runs a quiet check, except in demo mode. Both check methods forward to
 * the updater and then call startUsageSyncUnlessQuiet.
 */
#include "appcore/UpdateManager.h"

UpdateManager::UpdateManager(std::unique_ptr<SoftwareUpdater> updater, RunMode mode, std::function<void()> startUsageSync, QObject* parent)
    : QObject(parent)
    , m_updaterController(std::move(updater))
    , m_mode(mode)
    , m_startUsageSync(std::move(startUsageSync))
{
    // Demo mode leaves the updater unstarted and skips the first check, but the automatic-checks
    // default below is still written.
    if (!m_mode.demoMode)
        m_updaterController->startUpdater();
    // The user's choice, on or off, is never changed here; only a first start switches it on.
    if (!m_updaterController->hasAutomaticChecksChoice())
        m_updaterController->setAutomaticallyChecksForUpdates(true);
    if (!m_mode.demoMode)
        checkForUpdatesInBackground();
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::checkForUpdates(SoftwareUpdater::Requester requester)
{
    m_updaterController->checkForUpdates(requester);
    startUsageSyncUnlessQuiet();
}

void UpdateManager::checkForUpdatesInBackground()
{
    m_updaterController->checkForUpdatesInBackground();
    startUsageSyncUnlessQuiet();
}

void UpdateManager::startUsageSyncUnlessQuiet()
{
    // An empty std::function counts like the quiet modes, so a caller may pass no sync at all.
    if (m_mode.demoMode || m_mode.testHost || !m_startUsageSync)
        return;
    m_startUsageSync();
}

#include "moc_UpdateManager.cpp"
