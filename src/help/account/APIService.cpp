/*
 * Creates the account session through the factory, with the service as its parent.
 */
#include "help/account/APIService.h"

#include <QNetworkAccessManager>

APIService::APIService(const NetworkFactory& network, QObject* parent)
    : QObject(parent)
    , m_session(network(this))
{
    // In milliseconds: 240000.
    m_session->setTransferTimeout(static_cast<int>(requestTimeout.count()));
}

APIService::~APIService() = default;

#include "moc_APIService.cpp"
