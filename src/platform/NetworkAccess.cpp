/*
 * Every manager handed out is a DemoBlockingNetworkAccessManager owned by `parent`.
 */
#include "platform/NetworkAccess.h"

#include "platform/DemoBlockingNetworkAccessManager.h"

QNetworkAccessManager* NetworkAccess::createManager(QObject* parent)
{
    return new DemoBlockingNetworkAccessManager(parent);
}
