#pragma once

#include "platform/FocusedTextReader.h"

#include <QFuture>

// A focused element that tests set by hand; answers at once.
class InMemoryFocusedTextReader : public FocusedTextReader {
public:
    QFuture<bool> isTrusted() override { return QtFuture::makeReadyFuture(trusted); }
    QFuture<std::optional<FocusedTextElement>> focusedElement() override
    {
        ++reads;
        return QtFuture::makeReadyFuture(element);
    }

    bool trusted = true;
    std::optional<FocusedTextElement> element;
    int reads = 0;
};
