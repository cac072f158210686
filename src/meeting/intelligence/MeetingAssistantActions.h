#pragma once

#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QString>

#include <optional>

// What the facilitator's own words in the private chat ask for, decided locally with fixed
// patterns over a normalised form of the text: an explicit request to edit the plan (and which
// kind), a plain yes to a change the assistant proposed, or neither. An edit the chat model
// proposes is applied only when these tests say the facilitator asked for that kind of edit.
// Pure functions; the patterns see lower-case words of letters and digits separated by single
// blanks.
namespace MeetingAssistantActions {

// Case and diacritics folded, the runs of letters, marks and digits joined by single blanks
// ("Don't change the plan!" gives "don t change the plan").
QString normalizedText(const QString& text);

// Whether the message explicitly asks for a change to the plan (not a question, not a
// suggestion only, not a "don't change anything").
bool isEditRequest(const QString& message);

// Whether one of the terms (an alternation such as "add|create") occurs without a negation (not,
// dont, don t, never, without, avoid) at most two words before it within the four words before it.
// False when the alternation does not compile.
bool containsUnnegatedTerm(const QString& text, const QString& terms);

// Whether the message asks to remove whole points ("remove 3", "remove the pricing slide"), as
// opposed to removing words from them ("remove the jargon from the slides").
bool isRemovalRequest(const QString& message);

// Whether the message asks to change every point ("shorten every question").
bool isAllPointsUpdateRequest(const QString& message);

// Whether an assistant answer proposes a plan change and waits for the facilitator's yes.
bool isEditProposal(const QString& answer);

// The request to send in place of a plain yes ("Yes, please.") to a proposal waiting for it: the
// fixed confirmation text followed by the proposal as stored. Nothing for any other message or
// when the proposal is not an edit proposal.
std::optional<QString> confirmedProposalRequest(const QString& message, const QString& proposal);

// Whether a chat request's edits still fit the meeting: same identity, brief, documents,
// transcript and editComparableTopics(). Saved guidance and a point moving between pending and
// in progress do not count.
bool hasSameEditContext(const MeetingSession& left, const MeetingSession& right);

// Copies of the points without their saved guidance, in-progress points shown as pending.
QList<MeetingTopic> editComparableTopics(const QList<MeetingTopic>& topics);

} // namespace MeetingAssistantActions
