#pragma once

// The start-up step of demo mode. Every request of the application goes through the managers of
// NetworkAccess, which fail web requests while AppEnvironment::isDemoMode() holds; activation
// announces the mode once in the log, with the home folder the process works in.
class DemoNetworkBlocker {
public:
    // Called once, early during start-up. Answers whether demo mode is on; the line is written
    // only by the first call that finds it on.
    static bool activateIfDemoMode();
    // Whether an activation has run in this process.
    static bool isActive();
};
