#pragma once

#include <QFuture>
#include <QString>

// Reads the address of the page a browser shows in front, through the accessibility service
// (the AT-SPI bus on Linux). Its calls are messages to other processes, so they answer later,
// off the main thread.
class BrowserAddressReader {
public:
    virtual ~BrowserAddressReader() = default;

    // The address of the document in the active window of the process `processId` (any process
    // with an active window when it is 0); empty when none can be read.
    virtual QFuture<QString> frontDocumentAddress(qint64 processId) = 0;
};
