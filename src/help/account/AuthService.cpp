#include "help/account/AuthService.h"

#include "help/account/AccountLog.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QString tokenAccount()
{
    return QLatin1String(KeychainManager::authTokenAccount);
}

} // namespace

// Counts a coroutine of the service in one of its counters while its frame lives.
struct AuthService::PendingWork {
    explicit PendingWork(AuthService* service, int AuthService::*counter = &AuthService::m_pendingWork)
        : service(service)
        , counter(counter)
    {
        ++(service->*counter);
    }
    ~PendingWork()
    {
        if (service)
            --(service.data()->*counter);
    }
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    QPointer<AuthService> service;
    int AuthService::*counter;
};

AuthService::AuthService(KeychainManager& keychain, UserDefaults& defaults, NotificationCenter& notifications, Scheduler& scheduler,
                         APIService& api, std::function<bool()> isLocalModeEnabled, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_scheduler(scheduler)
    , m_api(api)
    , m_isLocalModeEnabled(std::move(isLocalModeEnabled))
{
    m_keyring.setMaxThreadCount(1);
    m_loginObserver = m_notifications.addObserver(QLatin1String(NotificationNames::userDidLogin), this,
                                                  [this](const Notification&) { handleUserDidLogin(); });
    // The stored state is read once the event loop runs, so that whoever made the service has
    // connected to it before its first change; until then that counts as pending work.
    ++m_pendingWork;
    QMetaObject::invokeMethod(
        this,
        [this] {
            --m_pendingWork;
            (void)restoreSignedInState();
        },
        Qt::QueuedConnection);
}

AuthService::~AuthService()
{
    m_notifications.removeObserver(m_loginObserver);
    // The vault jobs use the service's references; they end before anything else goes.
    m_keyring.waitForDone();
}

bool AuthService::hasPendingWork() const
{
    return m_pendingWork > 0 || m_keyring.activeThreadCount() > 0;
}

std::optional<QString> AuthService::storedAuthToken()
{
    const bool preferred = m_keychain.isICloudSyncEnabled();
    QString failure;
    for (const bool bucket : {preferred, !preferred}) {
        if (std::optional<QString> token = m_keychain.readItem(tokenAccount(), bucket, &failure))
            return token;
    }
    // A bucket that could not be read may hold a token, which a legacy one must not replace.
    if (!failure.isEmpty()) {
        qCWarning(lcAccount).noquote() << "The account token could not be read:" << failure;
        return std::nullopt;
    }

    for (const char* key : {UserDefaultsKeys::authToken, UserDefaultsKeys::token}) {
        const QString name = QLatin1String(key);
        const std::optional<QString> legacy = m_defaults.stringValue(name);
        if (!legacy)
            continue;
        QString writeError;
        if (!m_keychain.saveItem(tokenAccount(), *legacy, preferred, &writeError)) {
            qCWarning(lcAccount).noquote() << "The account token kept in the settings under" << name
                                           << "could not be moved into the vault; it stays there:" << writeError;
            return std::nullopt;
        }
        m_defaults.remove(name);
        qCInfo(lcAccount).noquote() << "Moved the account token kept in the settings under" << name << "into the vault";
        return legacy;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthService::readStoredAuthToken()
{
    PendingWork work(this);
    QFuture<std::optional<QString>> reading = QtConcurrent::run(&m_keyring, [this] { return storedAuthToken(); });
    co_return co_await reading;
}

QCoro::Task<> AuthService::restoreSignedInState()
{
    PendingWork work(this);
    QPointer<AuthService> self(this);
    const std::optional<QString> token = co_await readStoredAuthToken();
    // A logout while the vault was read has deleted the token.
    if (!self || m_signedOut)
        co_return;
    setLoggedIn(token.has_value());
    if (!m_isLoggedIn)
        co_return;
    qCInfo(lcAccount) << "An account token is stored: signed in";
    fetchUserProfile();
    startProfileRefresh();
}

void AuthService::fetchUserProfile()
{
    if (QThread::currentThread() == thread()) {
        (void)runFetchUserProfile();
        return;
    }
    QMetaObject::invokeMethod(this, [this] { (void)runFetchUserProfile(); }, Qt::QueuedConnection);
}

QCoro::Task<> AuthService::runFetchUserProfile()
{
    PendingWork work(this);
    PendingWork fetching(this, &AuthService::m_fetchesRunning);
    QPointer<AuthService> self(this);
    const std::optional<QString> token = co_await readStoredAuthToken();
    if (!self)
        co_return;
    if (!token) {
        setError(QLatin1String(noTokenError));
        co_return;
    }
    if (isLocalModeOn())
        co_return;
    setLoading(true);
    const APIError failure = requestUserProfile();
    setLoading(false);
    setError(QLatin1String(fetchFailedPrefix) + failure.localizedDescription());
    qCWarning(lcAccount).noquote() << "The profile could not be fetched; signing out:" << failure.localizedDescription();
    logout();
}

QCoro::Task<> AuthService::refreshProfileIfSignedIn()
{
    PendingWork work(this);
    QPointer<AuthService> self(this);
    const std::optional<QString> token = co_await readStoredAuthToken();
    if (!self || !token || isLocalModeOn())
        co_return;
    // This look changes nothing, whatever the answer.
    (void)requestUserProfile();
}

void AuthService::logout()
{
    m_signedOut = true;
    KeychainManager* keychain = &m_keychain;
    // The outcome does not matter: a token that stays is found and fails again at the next fetch.
    (void)QtConcurrent::run(&m_keyring, [keychain] {
        keychain->deleteItem(tokenAccount(), true);
        keychain->deleteItem(tokenAccount(), false);
    });
    m_defaults.remove(QLatin1String(UserDefaultsKeys::authToken));
    QMetaObject::invokeMethod(
        this,
        [this] {
            setLoggedIn(false);
            setUserProfile(std::nullopt);
        },
        Qt::QueuedConnection);
    m_notifications.post(QLatin1String(NotificationNames::userDidLogout));
    qCInfo(lcAccount) << "Signed out";
}

void AuthService::startProfileRefresh()
{
    const quint64 cycle = ++m_refreshCycle;
    refreshProfileIfNeeded();
    scheduleRefresh(cycle);
}

void AuthService::scheduleRefresh(quint64 cycle)
{
    m_scheduler.callAfter(profileRefreshIntervalMs, this, [this, cycle] {
        if (cycle != m_refreshCycle)
            return;
        refreshProfileIfNeeded();
        scheduleRefresh(cycle);
    });
}

void AuthService::refreshProfileIfNeeded()
{
    // A fetch under way decides by itself; its failure signs the user out.
    if (!isSignedIn() || m_fetchesRunning > 0)
        return;
    (void)runRefreshProfileIfNeeded();
}

QCoro::Task<> AuthService::runRefreshProfileIfNeeded()
{
    PendingWork work(this);
    QPointer<AuthService> self(this);
    const std::optional<QString> token = co_await readStoredAuthToken();
    // A token read before a logout deleted it does not count. The vault's answers may come back
    // in another order than they were asked for, so a fetch started meanwhile also decides.
    if (!self || !token || !isSignedIn() || m_fetchesRunning > 0 || isLocalModeOn())
        co_return;
    fetchUserProfile();
}

void AuthService::handleUserDidLogin()
{
    startProfileRefresh();
}

APIError AuthService::requestUserProfile()
{
    // The request would go through m_api's session; the account API has no address here.
    return APIError::unknownError();
}

bool AuthService::isSignedIn() const
{
    return m_isLoggedIn && !m_signedOut;
}

bool AuthService::isLocalModeOn() const
{
    return m_isLocalModeEnabled && m_isLocalModeEnabled();
}

void AuthService::setLoggedIn(bool loggedIn)
{
    if (m_isLoggedIn == loggedIn)
        return;
    m_isLoggedIn = loggedIn;
    emit changed();
}

void AuthService::setUserProfile(const std::optional<UserProfile>& profile)
{
    if (m_userProfile == profile)
        return;
    m_userProfile = profile;
    emit changed();
}

void AuthService::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
}

void AuthService::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit changed();
}

#include "moc_AuthService.cpp"
