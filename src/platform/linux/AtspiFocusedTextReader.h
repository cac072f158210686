#pragma once

#include "platform/FocusedTextReader.h"

// The focused text element of the application in front, over the AT-SPI accessibility bus
// (libatspi). Every call to libatspi is a blocking message to another process, so all of them run
// on the one accessibility thread (AtspiSupport), never on the main thread; they wait at most one
// second for an answer. The application in front is found as the one with an active window, its
// focused element by walking that window's tree.
class AtspiFocusedTextReader : public FocusedTextReader {
public:
    AtspiFocusedTextReader();
    ~AtspiFocusedTextReader() override;

    QFuture<bool> isTrusted() override;
    QFuture<std::optional<FocusedTextElement>> focusedElement() override;
};
