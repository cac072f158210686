#pragma once

#include "storage/ProviderType.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class NotificationCenter;
class ProviderConnection;
class UserDefaults;

// The state of the providers page of the settings: whether OpenAI counts as configured, the
// navigation to its detail page, the deep link that opens that page, and the restore of a key left
// in the vault.
//
// "Configured" needs the verified flag and a key in the vault: a flag left behind by a key removed
// outside the application does not count.
//
// The deep link: a feature writes a provider id into pendingProviderSelection and has the settings
// show this page; the page opens that provider's detail page when it is next shown, or at once
// when it is showing (the writer posts "NavigateToTab" after writing, and the page looks again
// then), and always empties the key. Only the exact id "openai" opens anything.
//
// Main thread only.
class ProviderSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNavigating READ isNavigating WRITE setNavigating NOTIFY isNavigatingChanged)

public:
    ProviderSettingsViewModel(ProviderConnection& connection, UserDefaults& defaults, NotificationCenter& notifications,
                              QObject* parent = nullptr);

    // False until the first refresh has finished.
    bool isConfigured(ProviderType provider) const;
    std::optional<ProviderType> selectedProvider() const { return m_selectedProvider; }
    bool isNavigating() const { return m_isNavigating; }

    // The page was shown: keeps the preferred provider at "openai", switches the retired
    // web-search tool off, refreshes the status and then handles a waiting deep link.
    QCoro::Task<> appear();
    void disappear() { m_isShowing = false; }
    // The card was clicked.
    void openDetail(ProviderType provider);
    // False when the detail page was left: the status is refreshed.
    void setNavigating(bool navigating);

    QCoro::Task<> refreshProviderStatuses();
    void handlePendingProviderSelection();
    // "Restore OpenAI Key": a key found in the vault (or moved there from the older item) counts
    // as configured without a test request.
    QCoro::Task<> restoreOpenAIKey();

signals:
    void statusesChanged();
    void isNavigatingChanged(bool navigating);

private:
    void setConfigured(bool configured);

    ProviderConnection& m_connection;
    UserDefaults& m_defaults;
    // The status map of the page; empty until the first refresh.
    std::optional<bool> m_openAIConfigured;
    std::optional<ProviderType> m_selectedProvider;
    bool m_isNavigating = false;
    bool m_isShowing = false;
};
