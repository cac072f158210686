#pragma once

#include "platform/BrowserAddressReader.h"

#include <QFuture>

// A browser address that tests set by hand; it records the processes asked about.
class FixedBrowserAddressReader : public BrowserAddressReader {
public:
    QFuture<QString> frontDocumentAddress(qint64 processId) override
    {
        askedProcesses.append(processId);
        return QtFuture::makeReadyFuture(address);
    }

    QString address;
    QList<qint64> askedProcesses;
};
