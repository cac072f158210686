/*
 * Keeps the providers page's configured status and its navigation to the detail page. appear()
 * pins the preferred provider to OpenAI, turns the web-search tool off, awaits the connection's
 * verified check and then consumes a waiting deep link. Leaving the detail page and every
 * verifiedFlagChanged signal refresh the status again. Each coroutine holds a QPointer to itself
 * across its await and drops the result if the view model was destroyed in the meantime. The
 * pending-selection key is emptied before its id is parsed, so a link is acted on once.
 */
#include "settings/providers/ProviderSettingsViewModel.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "settings/providers/ProviderConnection.h"

#include <QPointer>

ProviderSettingsViewModel::ProviderSettingsViewModel(ProviderConnection& connection, UserDefaults& defaults,
                                                     NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_defaults(defaults)
{
    // The writer of a deep link posts "NavigateToTab" after writing it; user defaults announce no
    // changes here, so this is when a showing page looks again.
    notifications.addObserver(QLatin1String(NotificationNames::navigateToTab), this, [this](const Notification&) {
        if (m_isShowing)
            handlePendingProviderSelection();
    });
    // A key saved, verified or removed anywhere shows on the card.
    connect(&m_connection, &ProviderConnection::verifiedFlagChanged, this, [this] { refreshProviderStatuses(); });
}

bool ProviderSettingsViewModel::isConfigured(ProviderType) const
{
    // The provider argument is not used, since only OpenAI has a status; an unset optional, before
    // the first refresh has finished, reads as false.
    return m_openAIConfigured.value_or(false);
}

void ProviderSettingsViewModel::setConfigured(bool configured)
{
    m_openAIConfigured = configured;
    emit statusesChanged();
}

QCoro::Task<> ProviderSettingsViewModel::appear()
{
    m_isShowing = true;
    const QString preferredKey = QLatin1String(UserDefaultsKeys::quillvoicePreferredLlmProvider);
    const std::optional<QString> preferred = m_defaults.stringValue(preferredKey);
    // Only a value that exists and differs is rewritten; an absent key stays absent.
    if (preferred && *preferred != QLatin1String(ProviderConnection::providerId))
        m_defaults.setString(preferredKey, QLatin1String(ProviderConnection::providerId));
    m_defaults.setBool(QLatin1String(UserDefaultsKeys::toolPerplexityEnabled), false);

    QPointer<ProviderSettingsViewModel> self(this);
    // The view model may be destroyed while this is suspended; the QPointer turns null and the
    // deep link is skipped.
    co_await refreshProviderStatuses();
    if (self)
        handlePendingProviderSelection();
}

QCoro::Task<> ProviderSettingsViewModel::refreshProviderStatuses()
{
    QPointer<ProviderSettingsViewModel> self(this);
    const bool verified = co_await m_connection.isProviderVerified();
    if (self)
        setConfigured(verified);
}

void ProviderSettingsViewModel::openDetail(ProviderType provider)
{
    m_selectedProvider = provider;
    setNavigating(true);
}

void ProviderSettingsViewModel::setNavigating(bool navigating)
{
    // Setting the same value returns early, so a repeated false neither emits again nor starts
    // another refresh.
    if (navigating == m_isNavigating)
        return;
    m_isNavigating = navigating;
    emit isNavigatingChanged(navigating);
    if (!navigating)
        refreshProviderStatuses();
}

void ProviderSettingsViewModel::handlePendingProviderSelection()
{
    const QString key = QLatin1String(UserDefaultsKeys::pendingProviderSelection);
    const QString pending = m_defaults.stringValue(key).value_or(QString());
    if (pending.isEmpty())
        return;
    // Emptied before parsing, so an unknown id is not looked at again and a known one opens the
    // page only once.
    m_defaults.setString(key, QString());
    if (const std::optional<ProviderType> provider = providerTypeFromRawValue(pending))
        openDetail(*provider);
}

QCoro::Task<> ProviderSettingsViewModel::restoreOpenAIKey()
{
    QPointer<ProviderSettingsViewModel> self(this);
    const bool found = co_await m_connection.restoreKey();
    // A key that is not found leaves the current status as it was rather than setting it to false.
    if (self && found)
        setConfigured(true);
}

#include "moc_ProviderSettingsViewModel.cpp"
