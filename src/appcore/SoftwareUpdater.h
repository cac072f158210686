#pragma once

#include "appcore/AppcastItem.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class OneShotTimer;
class QNetworkAccessManager;
class QNetworkReply;
class UserDefaults;

// The application's updater: reads the update feed through the application's network layer,
// compares the newest release with the running version and reports what it found. It installs
// nothing; the screens offer the found release's download page.
//
// Once started, it checks in the background every `checkInterval` while automatic checks are on
// (the next check counted from the last completed one, which the user defaults keep). A check on
// the user's request reports every outcome; a background check reports only a found release.
//
// Main thread only.
class SoftwareUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
public:
    // The user's automatic-checks choice and the time of the last completed check.
    static constexpr char automaticChecksKey[] = "quillvoice.updates.automaticChecks";
    static constexpr char lastCheckKey[] = "quillvoice.updates.lastCheckTime";

    struct Configuration {
        QUrl feedUrl;
        QString currentVersion;
        std::chrono::milliseconds checkInterval = std::chrono::hours(24);
        std::chrono::milliseconds transferTimeout = std::chrono::seconds(30);
    };

    using NetworkFactory = std::function<QNetworkAccessManager*(QObject* parent)>;

    SoftwareUpdater(UserDefaults& defaults, Configuration configuration, NetworkFactory network, std::unique_ptr<OneShotTimer> scheduleTimer,
                    Clock clock, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    // Starts the scheduled background checks. Until then no check runs by itself, and a check on
    // the user's request fails with a message.
    void startUpdater();
    bool isStarted() const { return m_started; }

    // Whether the user ever chose (a stored value, on or off).
    bool hasAutomaticChecksChoice() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);

    bool isChecking() const { return !m_reply.isNull(); }
    const Configuration& configuration() const { return m_configuration; }

    // Who asked for a check: the user from a menu (the outcome shows in an alert) or a screen that
    // reports the outcome itself (the Updates page).
    enum class Requester { menu, page };

    // A check the user asked for: its outcome is reported whatever it is.
    void checkForUpdates(Requester requester = Requester::menu);
    // While an outcome signal is delivered: whether a menu asked for that check, so its outcome
    // belongs in an alert; false when only a screen or the schedule asked.
    bool outcomeWantsAlert() const { return m_outcomeWantsAlert; }
    // A quiet check: runs only while the updater is started and automatic checks are on, and
    // reports only a found release.
    void checkForUpdatesInBackground();

signals:
    void updateFound(const AppcastItem& item, bool userInitiated);
    void noUpdateFound(const QString& currentVersion, bool userInitiated);
    void checkFailed(const QString& message, bool userInitiated);
    void automaticallyChecksForUpdatesChanged(bool enabled);
    void isCheckingChanged(bool checking);

private:
    void startCheck(bool userInitiated, bool wantsAlert);
    void finishCheck();
    void scheduleNextCheck();

    UserDefaults& m_defaults;
    Configuration m_configuration;
    NetworkFactory m_network;
    std::unique_ptr<OneShotTimer> m_scheduleTimer;
    Clock m_clock;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_started = false;
    bool m_userInitiated = false;
    bool m_wantsAlert = false;
    bool m_outcomeWantsAlert = false;
    bool m_feedTooLarge = false;
};
