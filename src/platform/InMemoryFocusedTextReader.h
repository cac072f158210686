#pragma once

#include "platform/FocusedTextReader.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <vector>

// A focused element that tests set by hand; answers at once, or, while `stalls` is set, not until
// the test calls answerStalled() (an application that does not answer the accessibility bus).
class InMemoryFocusedTextReader : public FocusedTextReader {
public:
    ~InMemoryFocusedTextReader() override { answerStalled(); }

    QFuture<bool> isTrusted() override { return QtFuture::makeReadyFuture(trusted); }
    QFuture<std::optional<FocusedTextElement>> focusedElement() override
    {
        ++reads;
        if (!stalls)
            return QtFuture::makeReadyFuture(element);
        auto promise = std::make_shared<QPromise<std::optional<FocusedTextElement>>>();
        promise->start();
        m_stalled.push_back(promise);
        return promise->future();
    }
    // Answers every stalled read with `element`.
    void answerStalled()
    {
        for (const auto& promise : m_stalled) {
            promise->addResult(element);
            promise->finish();
        }
        m_stalled.clear();
    }
    int stalledCount() const { return int(m_stalled.size()); }

    bool trusted = true;
    bool stalls = false;
    std::optional<FocusedTextElement> element;
    int reads = 0;

private:
    std::vector<std::shared_ptr<QPromise<std::optional<FocusedTextElement>>>> m_stalled;
};
