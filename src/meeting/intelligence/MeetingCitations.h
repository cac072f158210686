#pragma once

#include "meeting/model/MeetingSession.h"

#include <QString>

// The sources that the chat model names in its own words (a chat answer, guidance it writes)
// checked against the meeting, by the rules the guidance's established evidence follows:
//
// - a file with a page ("[briefing.pdf, p. 7]", "briefing.pdf page 2", "p. 3 of notes.md") or a
//   file in brackets: the file must be one of the meeting's documents and have that page;
// - a transcript time ("[12:34]", "(1:02:03)", "the transcript at 12:34"): a transcript passage
//   must span it;
// - a quotation of at least 8 characters next to such a source ("“…” [briefing.pdf, p. 7]",
//   "Completed recording 00:12 (Me): “…”"), or in a sentence that names a meeting file or the
//   transcript: it must be found on that page, in that file, in a passage spanning that time, or
//   anywhere in the transcript.
//
// Any other quotation of three words or more is a passage the model gives as said or written in
// the meeting: it must be found in the transcript, a document, the meeting's title or objective, a
// point's title, question, detail or notes, or a message of the facilitator. Only an answer that
// proposes changes to the plan leaves these alone (`Quotations::sourced`).
//
// Every quotation is looked for alike (MeetingQuoteSearch): ignoring case, punctuation, the kind
// of apostrophe or quotation mark, and spacing. A quoted question ("Ask: “Who signs the
// invoices?”") is a question to ask, not a quotation, and is left alone.
//
// A source that fails is followed by "(not found in this meeting)"; nothing else changes. Pure
// functions of their arguments.
namespace MeetingCitations {

inline constexpr const char* notFoundMark = " (not found in this meeting)";

// Which quotations are checked besides those given with a source or to the transcript.
enum class Quotations {
    // None: an edit proposal quotes the wording it proposes, which is new by design and is sent
    // back as written once confirmed.
    sourced,
    every, // every other quotation of three words or more
};

// `text` with every source, and every quotation `checking` asks for, that the meeting does not
// back marked as not found.
QString checked(const QString& text, const MeetingSession& meeting, Quotations checking);

// Guidance the chat model wrote itself, whether refreshed or written through the chat: every
// quotation checked, and a heading of its own that reads like the section of checked evidence
// ("What is already known") renamed, so unchecked text never stands under it.
QString checkedGuidance(const QString& text, const MeetingSession& meeting);

} // namespace MeetingCitations
