#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

// The client of the account API: the HTTP session that account requests would use. A transfer
// that stays silent for the request time-out fails, and a request is given the resource time-out
// in all. The account API has no address in this build, so the session makes no request.
class APIService : public QObject {
    Q_OBJECT
public:
    using NetworkFactory = std::function<QNetworkAccessManager*(QObject* parent)>;

    static constexpr std::chrono::milliseconds requestTimeout{std::chrono::seconds(240)};
    static constexpr std::chrono::milliseconds resourceTimeout{std::chrono::seconds(2400)};

    // `network` makes the session (the application passes NetworkAccess::createManager, so demo
    // mode blocks it like every other request).
    explicit APIService(const NetworkFactory& network, QObject* parent = nullptr);
    ~APIService() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static APIService& shared();

    QNetworkAccessManager& session() const { return *m_session; }

private:
    QNetworkAccessManager* m_session;
};
