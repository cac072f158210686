#pragma once

#include "meeting/intelligence/MeetingGuidanceContext.h"
#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The private guidance for the current discussion point: the request to the chat model, the
// rendering of its reply as plain text with short headings, and the preparation outline shown
// when no AI guidance applies.
namespace MeetingFacilitatorGuidance {

// ---- The request

// The guidance text for the meeting's current point. Throws MeetingIntelligenceError::cloudDisabled
// when the meeting's AI switch is off (before anything else); returns localGuidance() without
// asking when there is no current point; otherwise sends userPrompt() through `intelligence`
// and renders the reply. The prompt is built and the reply rendered on a worker thread over
// copies, so large documents never hold up the caller. Throws MeetingRequestCancelled when
// `cancelled` is set before sending or when the reply arrives; the chat client's and the
// decoder's errors unchanged.
QCoro::Task<QString> prepare(const MeetingIntelligence& intelligence, MeetingSession session,
                             MeetingIntelligence::Cancellation cancelled = nullptr);

// The user message of the guidance request. Throws MeetingIntelligenceError::invalidResponse
// without a current point.
QString userPrompt(const MeetingSession& session);

// The text as a JSON string value, quotes included.
QString jsonLiteral(const QString& text);

// ---- Rendering

// The guidance text of a decoded reply: what is already known (quotations found in the meeting's
// documents or transcript; only with a meeting), ask next, why, follow-ups, evidence to ask for,
// checks before moving on. With a meeting, the model's own words are checked as
// MeetingCitations::checkedGuidance checks them. Throws MeetingIntelligenceError::invalidResponse
// when the opening is blank or neither a follow-up nor a next question is usable.
QString render(const Reply& reply, const std::optional<MeetingSession>& session);

// The outline for the current point made without the chat model; a fixed invitation without one.
QString localGuidance(const MeetingSession& session);

// The first five items, trimmed and cut to 400 characters, blank ones dropped.
QStringList cleanedItems(const QList<QString>& items);

// At most three display lines for the quotations of the first twelve items that are found word
// for word (ignoring case, punctuation, the kind of apostrophe and spacing) in the cited document
// or transcript passage.
QStringList knownEvidenceLines(const QList<Reply::KnownEvidence>& items, const MeetingSession& session);

} // namespace MeetingFacilitatorGuidance
