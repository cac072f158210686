#include "platform/DemoBlockingNetworkAccessManager.h"

#include "platform/AppEnvironment.h"
#include "platform/BlockedNetworkReply.h"

DemoBlockingNetworkAccessManager::DemoBlockingNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply* DemoBlockingNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (AppEnvironment::isDemoMode() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return new BlockedNetworkReply(operation, request, this);
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}
