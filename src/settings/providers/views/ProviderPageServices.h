#pragma once

class NotificationCenter;
class ProviderConnection;
class Scheduler;
class ToolSettingsStore;
class UserDefaults;

// What the provider and tool pages work with, handed to them by whoever builds them.
struct ProviderPageServices {
    ProviderConnection& connection;
    ToolSettingsStore& toolSettings;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Scheduler& scheduler;
};
