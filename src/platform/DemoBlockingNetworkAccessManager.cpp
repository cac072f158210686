/*
 * Hands every request to Qt's own manager except web requests made while demo mode is on, which
 * get a reply that has already failed.
 */
#include "platform/DemoBlockingNetworkAccessManager.h"

#include "platform/AppEnvironment.h"
#include "platform/BlockedNetworkReply.h"

DemoBlockingNetworkAccessManager::DemoBlockingNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

bool DemoBlockingNetworkAccessManager::isBlockedScheme(const QUrl& url)
{
    // Lowercased first, so "HTTPS" matches; a URL with no scheme gives an empty string and passes
    // through.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ws")
        || scheme == QLatin1String("wss");
}

QNetworkReply* DemoBlockingNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData)
{
    // Demo mode is checked for each request, so a test's override applies to every request made
    // after it.
    if (AppEnvironment::isDemoMode() && isBlockedScheme(request.url()))
        return new BlockedNetworkReply(operation, request, this);
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

#include "moc_DemoBlockingNetworkAccessManager.cpp"
