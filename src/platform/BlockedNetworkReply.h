#pragma once

#include <QNetworkReply>

// A reply that fails at once without touching the network; demo mode answers every HTTP(S)
// request with one.
class BlockedNetworkReply : public QNetworkReply {
    Q_OBJECT
public:
    BlockedNetworkReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
};
