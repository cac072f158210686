#pragma once

#include <QNetworkAccessManager>
#include <QUrl>

// The network access manager every request of the application goes through. While demo mode is
// on, each http, https, ws and wss request (the scheme in any letter case) fails at once with a
// BlockedNetworkReply; other schemes (file, data, qrc) load as usual.
class DemoBlockingNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit DemoBlockingNetworkAccessManager(QObject* parent = nullptr);

    // Whether demo mode claims a request for this address.
    static bool isBlockedScheme(const QUrl& url);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
