#pragma once

#include <optional>

// Process-wide flags read from the environment once, on first use.
class AppEnvironment {
public:
    // QUILLVOICE_DEMO_MODE == "1": every network request is blocked, no shortcuts, no update
    // checks, no statistics upload, onboarding counted complete.
    static bool isDemoMode();
    // Set by the test runner (QUILLVOICE_RUNNING_UNIT_TESTS): secrets stay in memory and no usage
    // sync is started.
    static bool isRunningUnitTests();
    // QUILLVOICE_TESTS_FULL_APP == "1": full start-up even inside a test host.
    static bool isFullAppInTests();

    // Tests flip demo mode for one scenario; std::nullopt returns to the environment's value.
    static void setDemoModeOverride(std::optional<bool> value);
};
