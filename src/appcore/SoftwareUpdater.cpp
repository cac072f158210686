/*
 * Runs update checks as single GET requests of the feed, at most one at a time, and turns each
 * finished reply into one outcome signal. startUpdater arms a one-shot timer through
 * scheduleNextCheck; when it fires, checkForUpdatesInBackground starts a quiet check, and each
 * successful check stores its time and arms the timer again. A user check that arrives while a
 * request runs joins it by widening the userInitiated and wantsAlert flags. finishCheck copies
 * those flags into m_outcomeWantsAlert only while it emits.
 */
#include "appcore/SoftwareUpdater.h"

#include "appcore/AppCoreLog.h"
#include "appcore/AppcastFeed.h"
#include "platform/AppLog.h"
#include "platform/IsoDate.h"
#include "platform/OneShotTimer.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopedValueRollback>
#include <QNetworkRequest>

namespace {

// The feed is small; anything much larger is not a feed.
constexpr qint64 maximumFeedBytes = 4 * 1024 * 1024;

} // namespace

SoftwareUpdater::SoftwareUpdater(UserDefaults& defaults, Configuration configuration, NetworkFactory network,
                                 std::unique_ptr<OneShotTimer> scheduleTimer, Clock clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_configuration(std::move(configuration))
    , m_network(std::move(network))
    , m_scheduleTimer(std::move(scheduleTimer))
    , m_clock(clock ? std::move(clock) : systemClock())
{
}

SoftwareUpdater::~SoftwareUpdater()
{
    if (m_reply)
        m_reply->abort();
    m_scheduleTimer->stop();
}

void SoftwareUpdater::startUpdater()
{
    // A second call has no effect.
    if (m_started)
        return;
    m_started = true;
    scheduleNextCheck();
}

bool SoftwareUpdater::hasAutomaticChecksChoice() const
{
    // A stored value tells "chose off" apart from "never chose"; with no choice, automatic checks
    // read as off.
    return m_defaults.hasStoredValue(QLatin1String(automaticChecksKey));
}

bool SoftwareUpdater::automaticallyChecksForUpdates() const
{
    return m_defaults.optionalBool(QLatin1String(automaticChecksKey)).value_or(false);
}

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    // A first choice counts as a change even when it equals the default: setting false with
    // nothing stored still emits the signal.
    const bool changed = !hasAutomaticChecksChoice() || automaticallyChecksForUpdates() != enabled;
    m_defaults.setBool(QLatin1String(automaticChecksKey), enabled);
    // Rescheduling arms the timer when checks are turned on and leaves it stopped when they are
    // turned off.
    scheduleNextCheck();
    if (changed)
        emit automaticallyChecksForUpdatesChanged(enabled);
}

void SoftwareUpdater::checkForUpdates(Requester requester)
{
    const bool wantsAlert = requester == Requester::menu;
    if (!m_started) {
        // m_outcomeWantsAlert holds the requester's wish only while checkFailed is emitted, then
        // returns to its earlier value.
        const QScopedValueRollback outcome(m_outcomeWantsAlert, wantsAlert);
        emit checkFailed(QStringLiteral("Software updates are not available right now."), true);
        return;
    }
    startCheck(true, wantsAlert);
}

void SoftwareUpdater::checkForUpdatesInBackground()
{
    if (!m_started || !automaticallyChecksForUpdates())
        return;
    startCheck(false, false);
}

void SoftwareUpdater::scheduleNextCheck()
{
    m_scheduleTimer->stop();
    if (!m_started || !automaticallyChecksForUpdates())
        return;
    // With a 24-hour interval, a last check 20 hours ago gives a 4-hour delay and one 30 hours ago
    // gives 0; a missing or unparsable time keeps the full interval.
    auto delay = m_configuration.checkInterval;
    if (const std::optional<QString> text = m_defaults.stringValue(QLatin1String(lastCheckKey))) {
        if (const std::optional<QDateTime> last = IsoDate::parse(*text)) {
            const qint64 sinceMs = last->msecsTo(m_clock());
            // A last check in the future (the clock was set back) counts as just now.
            if (sinceMs >= 0)
                delay = std::max(std::chrono::milliseconds(0), m_configuration.checkInterval - std::chrono::milliseconds(sinceMs));
        }
    }
    // The background check tests the started state and the switch again when it fires, since
    // either may change while the timer waits.
    m_scheduleTimer->start(delay, [this] { checkForUpdatesInBackground(); });
}

void SoftwareUpdater::startCheck(bool userInitiated, bool wantsAlert)
{
    if (m_reply) {
        // A check runs already: its outcome now also answers the user.
        m_userInitiated = m_userInitiated || userInitiated;
        m_wantsAlert = m_wantsAlert || wantsAlert;
        return;
    }
    m_userInitiated = userInitiated;
    m_wantsAlert = wantsAlert;
    // The size flag is reset for each new request, so an earlier oversized feed does not fail this
    // one.
    m_feedTooLarge = false;
    // The manager is made once, parented to the updater, and reused for later checks.
    if (!m_manager)
        m_manager = m_network(this);
    QNetworkRequest request(m_configuration.feedUrl);
    request.setTransferTimeout(static_cast<int>(m_configuration.transferTimeout.count()));
    // Always going to the network keeps a cached copy of the feed from hiding a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Aborting ends the reply, which leads to finishCheck, and the flag makes it report the
        // size rather than the abort.
        if (received > maximumFeedBytes && m_reply) {
            m_feedTooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &SoftwareUpdater::finishCheck);
    emit isCheckingChanged(true);
}

void SoftwareUpdater::finishCheck()
{
    // Clearing m_reply first makes isChecking false during the outcome signals, so a check started
    // from a handler begins a new request.
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    if (!reply)
        return;
    // The reply is deleted later because it is still delivering its finished signal.
    reply->deleteLater();
    const bool userInitiated = m_userInitiated;
    m_userInitiated = false;
    const QScopedValueRollback outcome(m_outcomeWantsAlert, m_wantsAlert);
    m_wantsAlert = false;
    emit isCheckingChanged(false);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    QString failure;
    // Size is tested first, then an HTTP error status, then a network error or a missing status: a
    // 404 reports its status, and a timeout with status 0 reports that the server could not be
    // reached.
    if (m_feedTooLarge || body.size() > maximumFeedBytes)
        failure = QStringLiteral("The update feed is too large.");
    else if (status != 0 && (status < 200 || status > 299))
        failure = QStringLiteral("The update server answered with status %1.").arg(status);
    else if (reply->error() != QNetworkReply::NoError || status == 0)
        failure = QStringLiteral("The update server could not be reached: %1").arg(reply->errorString());

    std::optional<QList<AppcastItem>> items;
    if (failure.isEmpty()) {
        // The parser may fill in its own failure text; a parse that fails without one gets the
        // generic message.
        items = AppcastFeed::parse(body, &failure);
        if (!items && failure.isEmpty())
            failure = QStringLiteral("The update feed could not be read.");
    }
    // A failed check leaves the last-check time unchanged, and only a user-initiated one reports
    // its failure.
    if (!items) {
        AppLog::write(lcAppCore(), "checkForUpdates()", QStringLiteral("Update check failed: %1").arg(failure));
        if (userInitiated)
            emit checkFailed(failure, true);
        return;
    }

    // Storing the time before rescheduling makes the next check wait the full interval from now.
    m_defaults.setString(QLatin1String(lastCheckKey), IsoDate::format(m_clock()));
    scheduleNextCheck();
    // A found release is reported for background checks too, while "no update" is reported only to
    // a user who asked.
    if (const std::optional<AppcastItem> update = AppcastFeed::newestUpdate(*items, m_configuration.currentVersion)) {
        AppLog::write(lcAppCore(), "checkForUpdates()", QStringLiteral("Update available: %1").arg(update->displayVersion));
        emit updateFound(*update, userInitiated);
    } else {
        if (userInitiated)
            emit noUpdateFound(m_configuration.currentVersion, true);
    }
}

#include "moc_SoftwareUpdater.cpp"
