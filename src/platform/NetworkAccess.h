#pragma once

class QNetworkAccessManager;
class QObject;

// The one factory for network access managers: every request of the application is made through
// a manager from here, so demo mode can block them all.
class NetworkAccess {
public:
    static QNetworkAccessManager* createManager(QObject* parent = nullptr);
};
