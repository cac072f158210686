#pragma once

#include "settings/pages/SettingsTab.h"

#include <QObject>
#include <QString>

class NotificationCenter;
class UserDefaults;

// The state of the settings content: which tab's page is shown, and the pending tab through which
// other screens open a given page. A screen writes the tab's stored text (or "models" for the AI
// provider page) into `pendingSettingsTab` and then asks the main window for its Settings page
// ("NavigateToTab" or "ShowSettings"); the settings content applies the stored text when it
// appears and on each of those notifications while it is on screen, and clears it to "".
// Main thread only.
class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(SettingsTab selectedTab READ selectedTab NOTIFY selectedTabChanged)

public:
    SettingsViewModel(UserDefaults& defaults, NotificationCenter& notifications, SettingsTab initialTab = SettingsTab::providers,
                      QObject* parent = nullptr);
    ~SettingsViewModel() override;

    SettingsTab selectedTab() const { return m_selectedTab; }

    // A sidebar card was chosen.
    void selectTab(SettingsTab tab);

    // Empty: nothing happens. "models" selects providers; a stored tab text selects that tab;
    // any other text leaves the selection. In every case but the empty one the key is cleared.
    void applyPendingTab(const QString& value);

    // The settings content came on screen (applies the stored pending tab) or left it.
    void appear();
    void disappear();
    bool isOnScreen() const { return m_onScreen; }

signals:
    void selectedTabChanged(SettingsTab tab);

private:
    void applyStoredPendingTab();
    void setSelectedTab(SettingsTab tab);

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    SettingsTab m_selectedTab;
    bool m_onScreen = false;
    quint64 m_navigateObserver = 0;
    quint64 m_showObserver = 0;
};
