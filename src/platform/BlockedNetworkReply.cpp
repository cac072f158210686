/*
 * A network reply that is already finished with an error when it is built, and that never carries
 * data.
 */
#include "platform/BlockedNetworkReply.h"

#include <QTimer>

BlockedNetworkReply::BlockedNetworkReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Opened so that readers get a valid device; because bytesAvailable() is 0 and readData()
    // returns -1, every read finds nothing.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setError(QNetworkReply::NetworkSessionFailedError, QString::fromLatin1(offlineMessage));
    setFinished(true);
    // Signals go out from the event loop, after the caller has connected to them.
    QTimer::singleShot(0, this, [this] {
        emit errorOccurred(error());
        emit finished();
    });
}

// There is no transfer to stop.
void BlockedNetworkReply::abort() { }

qint64 BlockedNetworkReply::bytesAvailable() const
{
    return 0;
}

qint64 BlockedNetworkReply::readData(char*, qint64)
{
    return -1;
}

#include "moc_BlockedNetworkReply.cpp"
