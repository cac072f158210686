#pragma once

#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/model/MeetingRecords.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class OpenAIService;

// The meeting assistant's way to the chat model: every meeting request sends the one system
// message and the caller's prompt, asks for a JSON object, and decodes the reply strictly into its
// contract type (MeetingStrictDecoder). Nothing is repaired or retried. It also checks the
// document citations the model writes against the meeting's documents. Keeps no state.
class MeetingIntelligence {
public:
    // Set by the caller to give up on a request; tested before sending and after the reply.
    using Cancellation = std::shared_ptr<std::atomic<bool>>;

    explicit MeetingIntelligence(OpenAIService& chat);

    // The system message of every meeting request (1,106 characters).
    static QString systemMessage();

    // One request each, on the calling thread's event loop. Throw MeetingRequestCancelled when
    // `cancelled` is set before sending (nothing is sent) or when the reply arrives (it is
    // dropped); the chat client's own errors unchanged; MeetingIntelligenceError for a reply that
    // does not decode.
    QCoro::Task<MeetingAIRunSheet> requestRunSheet(QString prompt, Cancellation cancelled = nullptr) const;
    QCoro::Task<MeetingChatResponse> requestChatResponse(QString prompt, Cancellation cancelled = nullptr) const;
    QCoro::Task<MeetingReportExtraction> requestReportExtraction(QString prompt, Cancellation cancelled = nullptr) const;

    // The citation as a verified reference, or nothing: its document must be one of the meeting's,
    // and its trimmed excerpt (at least 8 characters) must occur on the cited page, or on any page
    // when none is cited, ignoring case and runs of white space. The reference keeps the page of
    // PDF documents only and the first 1,200 characters of the excerpt.
    static std::optional<MeetingReference> verifiedReference(const MeetingAIReference& citation, const QList<MeetingDocument>& documents);

private:
    template<typename Reply>
    QCoro::Task<Reply> request(QString prompt, Cancellation cancelled) const;

    OpenAIService& m_chat;
};
