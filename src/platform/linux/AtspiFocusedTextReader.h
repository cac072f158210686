#pragma once

#include "platform/FocusedTextReader.h"

#include <chrono>

// The focused text element of the application in front, over the AT-SPI accessibility bus
// (libatspi). Every call to libatspi is a blocking message to another process, so all of them run
// on the one accessibility thread (AtspiSupport), never on the main thread; in the application
// they wait at most one second for an answer (a test on a loaded machine may give the applications
// it reads longer). The application in front is found as the one with an active window, its
// focused element by walking that window's tree.
class AtspiFocusedTextReader : public FocusedTextReader {
public:
    AtspiFocusedTextReader();
    explicit AtspiFocusedTextReader(std::chrono::milliseconds callTimeout);
    ~AtspiFocusedTextReader() override;

    QFuture<bool> isTrusted() override;
    QFuture<std::optional<FocusedTextElement>> focusedElement() override;

private:
    std::chrono::milliseconds m_callTimeout;
};
