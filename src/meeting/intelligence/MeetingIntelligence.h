#pragma once

#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/model/MeetingDocumentExcerpt.h"
#include "meeting/model/MeetingRecords.h"
#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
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
    QCoro::Task<MeetingFacilitatorGuidance::Reply> requestGuidanceReply(QString prompt, Cancellation cancelled = nullptr) const;

    // The citation as a verified reference, or nothing: its document must be one of the meeting's,
    // and its trimmed excerpt (at least 8 characters) must occur on the cited page, or on any page
    // when none is cited, ignoring case, punctuation, the kind of apostrophe or quotation mark and
    // spacing (MeetingQuoteSearch), and have a letter or digit. The reference keeps the page of
    // PDF documents only and the first 1,200 characters of the excerpt.
    static std::optional<MeetingReference> verifiedReference(const MeetingAIReference& citation, const QList<MeetingDocument>& documents);

    // ---- Transcript evidence for prompts

    // Words never used to pick transcript passages ("what", "when", "about", "said", ...).
    static const QStringList& evidenceStopWords();
    // "[mm:ss] <speaker>; segmentID: <ID>" for a passage starting at `startTime` seconds (whole
    // seconds, minutes uncapped; below one second, not finite or out of range as 00:00).
    static QString transcriptSegmentLine(const MeetingTranscriptSegment& segment);
    // "mm:ss" of a start time, as the evidence lines print it.
    static QString minutesAndSeconds(double startTime);
    // The transcript as evidence within `limit` characters: all of it in time order when it fits,
    // otherwise a labelled selection of the newest passages (up to a third of the budget, at most
    // 5000 characters) and then the passages sharing the most words with the query.
    static QString transcriptEvidence(const QList<MeetingTranscriptSegment>& segments, const QString& query, int limit);
    // The document passage blocks of the excerpts, joined by blank lines.
    static QString documentPassages(const QList<MeetingDocumentExcerpt>& excerpts);

    // ---- Navigation asked for in the private chat

    // "first" to "twentieth".
    static const QStringList& navigationOrdinals();
    // Case and diacritics folded, "&" read as "and", apostrophes dropped, words joined by single
    // blanks.
    static QString navigationKey(const QString& text);
    // The point a message such as "go to budget", "switch to the next topic please" or "go to
    // the 3rd point" asks for; nothing when it asks for none, an ambiguous title or a point out of
    // range.
    static std::optional<QUuid> navigationTarget(const QString& message, const MeetingSession& session);

    // ---- The private chat

    // The model's reply to a facilitator's chat message, decoded and returned as it came; the
    // meeting is only read. Throws as the runner does (MeetingRequestCancelled when `cancelled` is
    // set before sending or when the reply arrives). The prompt is built on a worker thread.
    QCoro::Task<MeetingChatResponse> answerChat(QString message, MeetingSession session, Cancellation cancelled = nullptr) const;
    // The user message of that request.
    static QString chatPrompt(const QString& message, const MeetingSession& session);
    // The meeting as the chat prompt shows it: company, date (UTC, whole seconds, "Z"), objective,
    // title.
    static QMap<QString, QString> meetingSummary(const MeetingSession& session);
    // One point of the plan as the chat prompt remembers it; `index` counts from 0.
    static QMap<QString, QString> topicMemoryEntry(int index, const MeetingTopic& topic);

    // ---- Preparing the discussion plan

    // Proposals for the meeting's plan from its brief, transcript and every readable document
    // page: the pages in batches of at most 24,000 characters (at most 48 batches; one empty batch
    // without any), one request per batch strictly in turn, each seeing the proposals collected
    // so far. All or nothing: throws MeetingDocumentPreparation::PreparationError (too much
    // source, more than 100 points), MeetingRequestCancelled, or the runner's errors. The
    // returned run sheet holds the collected proposals and an empty guidance.
    QCoro::Task<MeetingAIRunSheet> prepareRunSheet(MeetingSession session, Cancellation cancelled = nullptr) const;
    // New pending points from the first 100 proposals; proposals without a title are left out.
    static QList<MeetingTopic> topics(const QList<MeetingAIRunSheet::Topic>& proposals, const QList<MeetingDocument>& documents);
    // One proposal as a new point (title 180, question 1800, detail 2400 characters; the first six
    // references that verify), or nothing when its title is blank.
    static std::optional<MeetingTopic> topic(const MeetingAIRunSheet::Topic& proposal, const QList<MeetingDocument>& documents);

    // What the final document reads of the meeting that is open while it is written, afresh at
    // every part boundary: whether it is closing, and whether its cloud guidance is still on.
    struct LiveMeeting {
        std::function<bool()> isClosing;
        std::function<bool()> cloudGuidanceEnabled;
    };

    // The final document of `meeting` in Markdown: its transcript in start-time order, cut into
    // parts of at most 18,000 characters, each sent for verbatim evidence in turn; the replies
    // grounded against the transcript and rendered. Throws MeetingIntelligenceError::noTranscript
    // for a meeting without segments; MeetingRequestCancelled when `cancelled` is set or the
    // meeting closes, and cloudDisabled when its cloud guidance is switched off, both tested
    // before each request and after each reply; and whatever a request throws. Any failure
    // discards every reply; nothing is written anywhere.
    QCoro::Task<QString> makeFinalDocument(MeetingSession meeting, LiveMeeting live, Cancellation cancelled = nullptr) const;

    // The transcript cut for the evidence requests: sorted by start time (stable), each segment's
    // text in trimmed pieces of at most 16,000 characters, the pieces gathered into parts of at
    // most 18,000 characters without splitting a piece. Blank segments add nothing.
    static QList<QList<MeetingTranscriptSegment>> finalDocumentParts(const QList<MeetingTranscriptSegment>& transcript);
    // The user message asking for the evidence of part `number` of `count`.
    static QString reportExtractionPrompt(int number, int count, const QList<MeetingTranscriptSegment>& part);

private:
    template<typename Reply>
    QCoro::Task<Reply> request(QString prompt, Cancellation cancelled) const;

    OpenAIService& m_chat;
};
