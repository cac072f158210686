/*
 * Writes both pending keys first and then posts the navigation request, because an open settings
 * page reads the pending tab in its handler for that request.
 */
#include "settings/providers/ProviderDeepLink.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "names/UserDefaultsKeys.h"

#include <QVariant>

void ProviderDeepLink::openProviderSettings(UserDefaults& defaults, NotificationCenter& notifications, const QString& providerId)
{
    defaults.setString(QLatin1String(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("providers"));
    defaults.setString(QLatin1String(UserDefaultsKeys::pendingProviderSelection), providerId);
    notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
}
