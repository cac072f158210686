/*
 * Records that demo mode was activated in this process and writes the log line for it once.
 */
#include "platform/DemoNetworkBlocker.h"

#include "platform/AppEnvironment.h"
#include "platform/PlatformLog.h"

#include <QDir>

#include <atomic>

namespace {
std::atomic<bool> activated{false};
}

bool DemoNetworkBlocker::activateIfDemoMode()
{
    if (!AppEnvironment::isDemoMode())
        return false;
    // exchange sets the flag and returns its old value in one step, so when calls overlap only one
    // of them writes the line.
    if (activated.exchange(true))
        return true;
    qCInfo(lcPlatform).noquote() << QStringLiteral("QUILLVOICE_DEMO_MODE active home=%1").arg(QDir::homePath());
    return true;
}

bool DemoNetworkBlocker::isActive()
{
    return activated.load();
}
