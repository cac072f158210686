#pragma once

#include "platform/FocusedTextReader.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <vector>

// A focused element that tests set by hand; answers at once, or, while `stalls` is set, not until
// the test calls answerStalled() (an application that does not answer the accessibility bus).
// `trustStalls` does the same for the question whether the bus is reachable at all.
class InMemoryFocusedTextReader : public FocusedTextReader {
public:
    ~InMemoryFocusedTextReader() override { answerStalled(); }

    QFuture<bool> isTrusted() override
    {
        if (!trustStalls)
            return QtFuture::makeReadyFuture(trusted);
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        m_stalledTrust.push_back(promise);
        return promise->future();
    }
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
    // Answers every stalled read with `element`, and every stalled question with `trusted`.
    void answerStalled()
    {
        for (const auto& promise : m_stalled) {
            promise->addResult(element);
            promise->finish();
        }
        m_stalled.clear();
        for (const auto& promise : m_stalledTrust) {
            promise->addResult(trusted);
            promise->finish();
        }
        m_stalledTrust.clear();
    }
    int stalledCount() const { return int(m_stalled.size()); }

    bool trusted = true;
    bool trustStalls = false;
    bool stalls = false;
    std::optional<FocusedTextElement> element;
    int reads = 0;

private:
    std::vector<std::shared_ptr<QPromise<std::optional<FocusedTextElement>>>> m_stalled;
    std::vector<std::shared_ptr<QPromise<bool>>> m_stalledTrust;
};
