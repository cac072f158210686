#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// What the accessibility service tells of the focused text element of the application in front.
struct FocusedTextElement {
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
    };
    // The selected text, as the element reports it.
    std::optional<QString> selectedText;
    // The element's whole text, and the selection in it counted in UTF-16 units.
    std::optional<QString> value;
    std::optional<Range> selectedRange;
};

// The accessibility service of the desktop (the AT-SPI bus on Linux). Its calls are messages to
// other processes, so they answer later, off the main thread.
class FocusedTextReader {
public:
    virtual ~FocusedTextReader() = default;

    // Whether this process may read other applications: the accessibility bus answers and the
    // desktop has toolkit accessibility switched on.
    virtual QFuture<bool> isTrusted() = 0;
    // The focused element of the application in front; nothing when none is found.
    virtual QFuture<std::optional<FocusedTextElement>> focusedElement() = 0;
};
