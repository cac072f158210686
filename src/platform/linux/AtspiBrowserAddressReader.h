#pragma once

#include "platform/BrowserAddressReader.h"

// The address of the page a browser shows in front, over the AT-SPI accessibility bus: the
// document of the browser's active window that is showing, and its URL attribute ("DocURL" in
// Gecko browsers, "URI" in Chromium ones). Best effort: a browser publishes its documents only
// while the desktop's accessibility is switched on.
class AtspiBrowserAddressReader : public BrowserAddressReader {
public:
    AtspiBrowserAddressReader() = default;
    ~AtspiBrowserAddressReader() override;

    QFuture<QString> frontDocumentAddress(qint64 processId) override;
};
