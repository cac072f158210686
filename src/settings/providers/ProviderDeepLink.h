#pragma once

#include <QString>

class NotificationCenter;
class UserDefaults;

// Sends the user to a provider's page in the settings: writes "providers" into
// pendingSettingsTab and the provider id into pendingProviderSelection, then posts "NavigateToTab"
// with the sidebar page that shows the settings. The settings then show the providers page, which
// opens the provider's detail page.
namespace ProviderDeepLink {

void openProviderSettings(UserDefaults& defaults, NotificationCenter& notifications, const QString& providerId);

} // namespace ProviderDeepLink
