#pragma once

#include <QNetworkAccessManager>

// The network access manager every request of the application goes through. While demo mode is
// on, each http and https request fails at once with a BlockedNetworkReply.
class DemoBlockingNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit DemoBlockingNetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
