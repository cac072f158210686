#pragma once

#include <QNetworkReply>

// A reply that fails at once without touching the network, as a request fails on a computer that
// is not connected: demo mode answers every web request with one.
class BlockedNetworkReply : public QNetworkReply {
    Q_OBJECT
public:
    static constexpr const char* offlineMessage = "The Internet connection appears to be offline (network access is blocked in demo mode).";

    BlockedNetworkReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
};
