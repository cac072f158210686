#pragma once

#include "help/account/APIError.h"
#include "help/account/UserProfile.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <optional>

class APIService;
class KeychainManager;
class NotificationCenter;
class Scheduler;
class UserDefaults;

// The state of the user's optional account, for the screens to observe: whether the user counts
// as signed in, the profile, whether a profile request is running and the last failure text.
//
// The account token lives in the vault as the item "authToken" (the preferred bucket first, then
// the other); a token that earlier versions kept in the user defaults ("authToken", else "token")
// moves into the vault when it is first looked for, and its default goes only once it is stored.
// The user counts as signed in when a token was stored when the service was made; nothing here
// signs anyone in. The account API has no server in this build: a profile request fails at once
// with APIError::unknownError, and a failed profile fetch signs the user out, deleting the token.
// While local transcription is on, profile requests are skipped and nothing changes.
//
// The vault may take until the key-ring's time-out to answer, so the service reads and deletes
// the token on a worker of its own, one job after the other, and never on the main thread. Making
// the service starts that first look: the signed-in state is known when it answers (changed()).
// Published fields change on the main thread only; fetchUserProfile() and logout() may be called
// from any thread.
class AuthService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
public:
    static constexpr qint64 profileRefreshIntervalMs = 3600 * 1000;
    static constexpr char noTokenError[] = "No authentication token found";
    static constexpr char fetchFailedPrefix[] = "Failed to fetch profile: ";

    // `isLocalModeEnabled` answers whether local transcription mode is on (main thread).
    AuthService(KeychainManager& keychain, UserDefaults& defaults, NotificationCenter& notifications, Scheduler& scheduler,
                APIService& api, std::function<bool()> isLocalModeEnabled, QObject* parent = nullptr);
    ~AuthService() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static AuthService& shared();

    bool isLoggedIn() const { return m_isLoggedIn; }
    const std::optional<UserProfile>& userProfile() const { return m_userProfile; }
    bool isLoading() const { return m_isLoading; }
    // The last failure; never cleared.
    const std::optional<QString>& error() const { return m_error; }

    // The stored token, moving a legacy one into the vault on the way; nothing when there is none
    // or the vault could not be read or written. Waits for the vault: not for the main thread.
    std::optional<QString> storedAuthToken();
    // storedAuthToken() on the service's worker, after the vault work started before it.
    QCoro::Task<std::optional<QString>> readStoredAuthToken();

    // Returns at once. Without a stored token: error becomes noTokenError. With local
    // transcription on: nothing. Otherwise the profile request runs (isLoading meanwhile); its
    // failure sets the error and signs the user out.
    void fetchUserProfile();
    // With a stored token and local transcription off, asks for the profile; a failure is
    // dropped, so nothing changes. Otherwise does nothing.
    QCoro::Task<> refreshProfileIfSignedIn();
    // Deletes the token from both buckets of the vault and the legacy default "authToken" (not
    // "token"), posts "UserDidLogout" at once, and then, on the main thread, clears the signed-in
    // flag and the profile.
    void logout();
    // Runs refreshProfileIfNeeded() now and every hour after while the service lives; a later call
    // starts the hourly cycle again instead of adding a second one.
    void startProfileRefresh();
    // Fetches the profile when signed in, a token is stored and local transcription is off.
    void refreshProfileIfNeeded();
    // "UserDidLogin": the hourly refresh starts.
    void handleUserDidLogin();

    // Whether vault or profile work of the service is still under way.
    bool hasPendingWork() const;

signals:
    // A published field (isLoggedIn, userProfile, isLoading, error) changed.
    void changed();

private:
    QCoro::Task<> restoreSignedInState();
    QCoro::Task<> runFetchUserProfile();
    QCoro::Task<> runRefreshProfileIfNeeded();
    // The profile request. The account API has no server in this build: it fails at once.
    APIError requestUserProfile();
    void scheduleRefresh(quint64 cycle);
    bool isLocalModeOn() const;
    // Signed in and no logout asked for since.
    bool isSignedIn() const;

    void setLoggedIn(bool loggedIn);
    void setUserProfile(const std::optional<UserProfile>& profile);
    void setLoading(bool loading);
    void setError(const QString& error);

    struct PendingWork;

    KeychainManager& m_keychain;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    Scheduler& m_scheduler;
    APIService& m_api;
    std::function<bool()> m_isLocalModeEnabled;

    bool m_isLoggedIn = false;
    std::optional<UserProfile> m_userProfile;
    bool m_isLoading = false;
    std::optional<QString> m_error;

    // One thread: the vault's reads, moves and deletions happen in the order they were asked for.
    QThreadPool m_keyring;
    quint64 m_loginObserver = 0;
    quint64 m_refreshCycle = 0;
    // Set by logout() at once, on any thread; isLoggedIn follows on the main thread. Nothing signs
    // the user in again, so a refresh after a logout never fetches.
    std::atomic<bool> m_signedOut{false};
    int m_pendingWork = 0;
    // Profile fetches under way; while one runs, the refresh leaves the decision to it.
    int m_fetchesRunning = 0;
};
