/*
 * Constructs the transfer error, keeping the network code beside its message.
 */
#include "processing/NetworkTransferError.h"

NetworkTransferError::NetworkTransferError(QNetworkReply::NetworkError code, const QString& description)
    : ChatRequestError(description)
    , m_code(code)
{
}
