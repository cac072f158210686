/*
 * Builds each error kind through a named factory and derives the user-facing text from the kind
 * alone. Only responseStructure inserts the description it was given into that text.
 */
#include "meeting/intelligence/MeetingIntelligenceError.h"

// Members initialise in declaration order, so m_kind and m_structureDescription are set before
// localizedDescription() is called for m_utf8. Caching the UTF-8 bytes gives what() a pointer that
// lives as long as the error object.
MeetingIntelligenceError::MeetingIntelligenceError(Kind kind, const QString& structureDescription)
    : m_kind(kind)
    , m_structureDescription(structureDescription)
    , m_utf8(localizedDescription().toUtf8())
{
}

MeetingIntelligenceError MeetingIntelligenceError::responseStructure(const QString& description)
{
    return MeetingIntelligenceError(Kind::responseStructure, description);
}

MeetingIntelligenceError MeetingIntelligenceError::cloudDisabled()
{
    return MeetingIntelligenceError(Kind::cloudDisabled);
}

MeetingIntelligenceError MeetingIntelligenceError::invalidResponse()
{
    return MeetingIntelligenceError(Kind::invalidResponse);
}

MeetingIntelligenceError MeetingIntelligenceError::noTranscript()
{
    return MeetingIntelligenceError(Kind::noTranscript);
}

MeetingIntelligenceError MeetingIntelligenceError::emptyRunSheet()
{
    return MeetingIntelligenceError(Kind::emptyRunSheet);
}

QString MeetingIntelligenceError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::responseStructure:
        return QStringLiteral("OpenAI returned an unexpected meeting response (") + m_structureDescription
            + QStringLiteral("). Your meeting is saved; try again.");
    case Kind::cloudDisabled:
        return QStringLiteral("Switch on cloud guidance for this meeting to use OpenAI. Audio stays on this computer; transcript text, "
                              "document excerpts and each point's private notes are sent for these requests.");
    case Kind::invalidResponse:
        return QStringLiteral("OpenAI returned an incomplete meeting response. Your meeting is saved; try again.");
    case Kind::noTranscript:
        return QStringLiteral("Record a meeting before creating its final document.");
    case Kind::emptyRunSheet:
        return QStringLiteral("OpenAI returned no usable discussion points. Your meeting is saved; try preparing the run sheet again.");
    }
    // Reached only for a Kind value outside the enumerators, such as one cast from an integer; the
    // text is then empty.
    return QString();
}
