#pragma once

#include "meeting/model/MeetingSession.h"

#include <QString>

#include <optional>

// The private chat's answer made without the chat model to "which discussion point are we on?",
// optionally followed by "and what do the documents say about it?": the current point's position,
// title and question, and up to three quoted passages of the background files that share the
// most words with the point. Nothing for any other message, so that the chat model answers it.
// Pure; reads only its arguments.
std::optional<QString> localMeetingAnswer(const QString& question, const MeetingSession& session);
