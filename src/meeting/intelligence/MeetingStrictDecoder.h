#pragma once

#include "meeting/intelligence/MeetingReplyContracts.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The one reader of the meeting requests' replies. The reply text is read unchanged (no trimming,
// no code fences removed) as JSON into the contract type; any departure from the contract throws
// MeetingIntelligenceError::responseStructure with a short path description ("missing
// topics.[0].question", "wrong type at response", "invalid JSON at response"), and text that is
// not valid Unicode throws invalidResponse. Synchronous and without side effects.
namespace MeetingStrictDecoder {

// One step of a coding path: a member name, or a zero-based array position.
struct PathKey {
    QString name;
    std::optional<int> index;
    bool operator==(const PathKey&) const = default;
};

// The member names a path description shows by name; every other name prints as "field".
const QSet<QString>& reportableKeys();

// Positions as "[n]", reportable names as themselves, others as "field", joined by "."; an empty
// path is "response".
QString codingPathDescription(const QList<PathKey>& path);

MeetingAIRunSheet decodeRunSheet(const QString& reply);
MeetingChatResponse decodeChatResponse(const QString& reply);
MeetingFacilitatorGuidance::Reply decodeGuidanceReply(const QString& reply);
MeetingReportExtraction decodeReportExtraction(const QString& reply);

// decodeStrict<T>(reply) for the four contract types.
template<typename T>
T decodeStrict(const QString& reply);
template<>
inline MeetingAIRunSheet decodeStrict<MeetingAIRunSheet>(const QString& reply)
{
    return decodeRunSheet(reply);
}
template<>
inline MeetingChatResponse decodeStrict<MeetingChatResponse>(const QString& reply)
{
    return decodeChatResponse(reply);
}
template<>
inline MeetingFacilitatorGuidance::Reply decodeStrict<MeetingFacilitatorGuidance::Reply>(const QString& reply)
{
    return decodeGuidanceReply(reply);
}
template<>
inline MeetingReportExtraction decodeStrict<MeetingReportExtraction>(const QString& reply)
{
    return decodeReportExtraction(reply);
}

} // namespace MeetingStrictDecoder
