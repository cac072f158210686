/*
 * Keeps the selected settings tab and turns the pending-tab text stored in user defaults into a
 * selection. The two notification observers and appear() all lead to applyStoredPendingTab, which
 * reads the key and hands the text to applyPendingTab. That method maps the text through
 * SettingsTabs and clears the key. m_onScreen is set by appear and cleared by disappear, and it
 * gates the notification path, so a request made while the page is hidden waits for the next
 * appear.
 */
#include "settings/pages/SettingsViewModel.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

SettingsViewModel::SettingsViewModel(UserDefaults& defaults, NotificationCenter& notifications, SettingsTab initialTab, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_selectedTab(SettingsTabs::selectable(initialTab))
{
    // Another screen asks for the settings page after writing the pending tab; while the page is
    // already on screen that request is the moment the stored text changed.
    const auto onRequest = [this](const Notification&) {
        // While hidden, the text stays stored and appear() applies it later.
        if (m_onScreen)
            applyStoredPendingTab();
    };
    m_navigateObserver = m_notifications.addObserver(QLatin1String(NotificationNames::navigateToTab), this, onRequest);
    m_showObserver = m_notifications.addObserver(QLatin1String(NotificationNames::showSettings), this, onRequest);
}

SettingsViewModel::~SettingsViewModel()
{
    // Both registrations made in the constructor are returned by the ids they gave back.
    m_notifications.removeObserver(m_navigateObserver);
    m_notifications.removeObserver(m_showObserver);
}

void SettingsViewModel::selectTab(SettingsTab tab)
{
    setSelectedTab(SettingsTabs::selectable(tab));
}

void SettingsViewModel::applyPendingTab(const QString& value)
{
    if (value.isEmpty())
        return;
    // "models" is not the stored text of any tab, so it is mapped here before the lookup would
    // drop it.
    if (value == QLatin1String("models"))
        setSelectedTab(SettingsTab::providers);
    else if (const auto tab = SettingsTabs::fromRawValue(value))
        setSelectedTab(SettingsTabs::selectable(*tab));
    // The key is cleared even when the text matched no tab, so an unknown text is not tried again
    // on each appear.
    m_defaults.setString(QLatin1String(UserDefaultsKeys::pendingSettingsTab), QString());
}

void SettingsViewModel::appear()
{
    m_onScreen = true;
    applyStoredPendingTab();
}

void SettingsViewModel::disappear()
{
    m_onScreen = false;
}

void SettingsViewModel::applyStoredPendingTab()
{
    applyPendingTab(m_defaults.stringValue(QLatin1String(UserDefaultsKeys::pendingSettingsTab)).value_or(QString()));
}

void SettingsViewModel::setSelectedTab(SettingsTab tab)
{
    // Selecting the current tab emits nothing.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged(tab);
}

#include "moc_SettingsViewModel.cpp"
