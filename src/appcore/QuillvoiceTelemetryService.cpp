/*
 * Sends anonymous installation pings and usage batches as compact JSON POSTs under a base URL; an
 * answer counts only with a 2xx status and a body that acknowledges this application's slug.
 * sendUsage first awaits reportInstallationIfNeeded, which posts the ping once and records its
 * acknowledgement in the user defaults, while callers arriving during a ping wait on
 * installationPingFinished. The enabled rule is asked again before posting and after awaits, and a
 * QPointer guards each resumption against the service being destroyed meanwhile.
 * installationFingerprint creates and stores on first use the random identifier that every body
 * carries.
 */
#include "appcore/QuillvoiceTelemetryService.h"

#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/UserDefaultsKeys.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

// The acknowledgement: a JSON object with the string members "status" and "appSlug".
bool isAcknowledged(const QByteArray& body)
{
    // Anything other than an object whose status is "ok" and whose appSlug is ours is not an
    // acknowledgement; for example {"status":"ok"} with no appSlug gives false.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject reply = document.object();
    const QJsonValue status = reply.value(QLatin1String("status"));
    const QJsonValue slug = reply.value(QLatin1String("appSlug"));
    if (!status.isString() || !slug.isString())
        return false;
    return status.toString() == QLatin1String("ok") && slug.toString() == QLatin1String(QuillvoiceTelemetryService::appSlug);
}

QUrl withTrailingSlash(QUrl url)
{
    // Without a trailing slash, resolved() would replace the base's last path segment: a base path
    // "/v1" with "api/device/anonymous/ping" would resolve to "/api/...", while "/v1/" gives
    // "/v1/api/...".
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        url.setPath(path + QLatin1Char('/'));
    return url;
}

} // namespace

QuillvoiceTelemetryService::QuillvoiceTelemetryService(UserDefaults& defaults, NetworkFactory network, Configuration configuration,
                                                       std::function<bool()> isEnabled, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_network(std::move(network))
    , m_baseURL(withTrailingSlash(configuration.baseURL))
    , m_appVersion((configuration.appVersion.isEmpty() ? QStringLiteral("unknown") : configuration.appVersion).left(64))
    , m_timeout(configuration.timeout)
    , m_isEnabled(std::move(isEnabled))
{
}

QuillvoiceTelemetryService::~QuillvoiceTelemetryService() = default;

std::function<bool()> QuillvoiceTelemetryService::enabledRule(std::function<bool()> statsEnabled, bool testHost)
{
    // Demo mode and statsEnabled are asked on every call, so switching sharing off takes effect at
    // the next use; testHost is fixed when the rule is built.
    return [statsEnabled = std::move(statsEnabled), testHost] { return !AppEnvironment::isDemoMode() && !testHost && statsEnabled(); };
}

QString QuillvoiceTelemetryService::installationReportedKey()
{
    return QLatin1String(UserDefaultsKeys::telemetryInstallationReportedPrefix) + QLatin1String(appSlug);
}

QCoro::Task<bool> QuillvoiceTelemetryService::reportInstallationIfNeeded()
{
    if (!isEnabled())
        co_return false;
    // An earlier acknowledged ping answers true with no network traffic.
    if (m_defaults.boolValue(installationReportedKey()))
        co_return true;
    if (m_installationPingRunning) {
        // One ping at a time: this caller waits for the running one's answer.
        const bool reported = co_await qCoro(this, &QuillvoiceTelemetryService::installationPingFinished);
        co_return reported;
    }
    // The flag is set before the first await, so a second caller arriving while the post runs
    // waits instead of posting again.
    m_installationPingRunning = true;
    QPointer<QuillvoiceTelemetryService> self(this);
    const bool reported = co_await performInstallationPing();
    // If the service was destroyed during the post, no member is touched and the answer is false.
    if (!self)
        co_return false;
    m_installationPingRunning = false;
    emit installationPingFinished(reported);
    co_return reported;
}

QCoro::Task<bool> QuillvoiceTelemetryService::performInstallationPing()
{
    if (!isEnabled())
        co_return false;
    const QJsonObject body{
        {QStringLiteral("appSlug"), QLatin1String(appSlug)},
        {QStringLiteral("fingerprint"), installationFingerprint()},
        {QStringLiteral("statsEnabled"), true},
        {QStringLiteral("os"), QStringLiteral("Linux")},
        {QStringLiteral("appVersion"), m_appVersion},
    };
    QPointer<QuillvoiceTelemetryService> self(this);
    const bool acknowledged = co_await postJSON(QLatin1String(pingPath), body);
    if (!self)
        co_return false;
    if (acknowledged)
        m_defaults.setBool(installationReportedKey(), true);
    co_return acknowledged;
}

QCoro::Task<bool> QuillvoiceTelemetryService::sendUsage(qint64 wordCount, qint64 transcriptionCount, QUuid batchID)
{
    // For example 0 words over 1 dictation passes, while 0 dictations or a negative word count
    // answers false without sending.
    if (!isEnabled() || wordCount < 0 || wordCount > maximumWordCount || transcriptionCount < 1 || transcriptionCount > maximumTranscriptionCount)
        co_return false;
    QPointer<QuillvoiceTelemetryService> self(this);
    const bool installed = co_await reportInstallationIfNeeded();
    // The rule is asked again because the ping may have taken a while, during which sharing could
    // have been switched off.
    if (!self || !installed || !isEnabled())
        co_return false;
    const QJsonObject body{
        {QStringLiteral("appSlug"), QLatin1String(appSlug)},
        {QStringLiteral("fingerprint"), installationFingerprint()},
        {QStringLiteral("statsEnabled"), true},
        {QStringLiteral("wordCount"), wordCount},
        {QStringLiteral("transcriptionCount"), transcriptionCount},
        {QStringLiteral("batchID"), UuidText::upper(batchID)},
        {QStringLiteral("appVersion"), m_appVersion},
    };
    const bool acknowledged = co_await postJSON(QLatin1String(usagePath), body);
    co_return acknowledged;
}

QString QuillvoiceTelemetryService::installationFingerprint()
{
    // A stored value that does not parse as a UUID is replaced by a fresh one; a valid one is
    // returned in upper case whatever case it was stored in.
    if (const std::optional<QString> stored = m_defaults.stringValue(QLatin1String(installationIDKey))) {
        if (const std::optional<QUuid> id = UuidText::parse(*stored))
            return UuidText::upper(*id);
    }
    const QString made = UuidText::makeUpper();
    m_defaults.setString(QLatin1String(installationIDKey), made);
    return made;
}

QCoro::Task<bool> QuillvoiceTelemetryService::postJSON(QString path, QJsonObject body)
{
    if (!isEnabled())
        co_return false;
    QNetworkRequest request(m_baseURL.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // The transfer timeout takes milliseconds as an int.
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);

    // The manager belongs to this request, so the reply outlives nothing it needs.
    std::unique_ptr<QNetworkAccessManager> manager(m_network(nullptr));
    // The reply is declared after the manager, so it is destroyed first, before the manager that
    // created it.
    std::unique_ptr<QNetworkReply> reply(manager->post(request, data));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0, where no HTTP answer arrived (for example a timeout or a network error), also
    // lands here and answers false.
    if (status < 200 || status > 299)
        co_return false;
    co_return isAcknowledged(reply->readAll());
}

#include "moc_QuillvoiceTelemetryService.cpp"
