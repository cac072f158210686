/*
 * Resolves each service address from its environment variable when that holds a valid http or
 * https URL, and from a built-in or caller-given fallback otherwise.
 */
#include "appcore/ServiceEndpoints.h"

#include <QString>
#include <QtGlobal>

namespace {

QUrl fromEnvironment(const char* name, const QString& fallback)
{
    const QString configured = qEnvironmentVariable(name).trimmed();
    // The value is trimmed and parsed strictly; an empty value, an unparsable one or one with
    // another scheme (for example ftp) falls back.
    const QUrl url(configured, QUrl::StrictMode);
    if (!configured.isEmpty() && url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(fallback);
}

} // namespace

QUrl ServiceEndpoints::updateFeedUrl()
{
    return fromEnvironment("QUILLVOICE_UPDATE_FEED_URL", QStringLiteral("https://updates.quillvoice.app/updates/appcast.xml"));
}

QUrl ServiceEndpoints::apiBaseUrl()
{
    return fromEnvironment("QUILLVOICE_API_BASE_URL", QStringLiteral("https://api.quillvoice.app/"));
}

QUrl ServiceEndpoints::speechModelUrl(const QUrl& published)
{
    // The published address passes through toString and is parsed again as the fallback.
    return fromEnvironment("QUILLVOICE_SPEECH_MODEL_URL", published.toString());
}

QUrl ServiceEndpoints::openAIBaseUrl(const QUrl& fallback)
{
    return fromEnvironment("QUILLVOICE_OPENAI_BASE_URL", fallback.toString());
}

QString ServiceEndpoints::webSiteDomain()
{
    return QStringLiteral("quillvoice.app");
}
