/*
 * Answers process-wide flags from environment variables. Each variable is read on the first call
 * and cached in a function-local static. For demo mode only, an atomic override set by tests is
 * checked before the cached value.
 */
#include "platform/AppEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

namespace {
// 0 = no override, 1 = off, 2 = on
std::atomic<int> demoOverride{0};
}

bool AppEnvironment::isDemoMode()
{
    // Read on every call, so a test's override takes effect at once; 0 falls through to the
    // environment.
    const int forced = demoOverride.load();
    if (forced != 0)
        return forced == 2;
    static const bool value = qgetenv("QUILLVOICE_DEMO_MODE") == "1";
    return value;
}

bool AppEnvironment::isRunningUnitTests()
{
    static const bool value = qEnvironmentVariableIsSet("QUILLVOICE_RUNNING_UNIT_TESTS");
    return value;
}

bool AppEnvironment::isFullAppInTests()
{
    static const bool value = qgetenv("QUILLVOICE_TESTS_FULL_APP") == "1";
    return value;
}

void AppEnvironment::setDemoModeOverride(std::optional<bool> value)
{
    demoOverride.store(value.has_value() ? (*value ? 2 : 1) : 0);
}
