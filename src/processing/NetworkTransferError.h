#pragma once

#include "processing/ChatRequestError.h"

#include <QNetworkReply>

// A transfer that failed before any HTTP answer came: no connection, unknown host, the time-out,
// a blocked request in demo mode, cancellation. Carries the network layer's code and text.
class NetworkTransferError : public ChatRequestError {
public:
    NetworkTransferError(QNetworkReply::NetworkError code, const QString& description);

    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};
