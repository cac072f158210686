#pragma once

#include "meeting/model/MeetingAIRunSheet.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The JSON replies the chat model gives to the meeting requests, as typed values. The discussion
// plan's reply (MeetingAIRunSheet) lives with the preparation batches that merge it
// (meeting/model). MeetingStrictDecoder reads all of them; an optional field is absent when its
// key is missing or null, and an empty text stays an empty text.

// One change to the plan proposed in a chat reply.
struct MeetingAssistantEdit {
    QString operation; // "update", "add" or "remove" as the prompt asks; any text is read
    std::optional<QString> topicID;
    std::optional<QString> title;
    std::optional<QString> question;
    std::optional<QString> detail;

    bool operator==(const MeetingAssistantEdit&) const = default;
};

// The private chat's reply.
struct MeetingChatResponse {
    QString answer;
    std::optional<QString> action;
    std::optional<QString> topicID;
    std::optional<QString> title;
    std::optional<QString> question;
    std::optional<QString> guidance;
    std::optional<QList<MeetingAssistantEdit>> edits;
    std::optional<QList<QString>> order;

    bool operator==(const MeetingChatResponse&) const = default;
};

namespace MeetingFacilitatorGuidance {

// The guidance request's reply for the current discussion point.
struct Reply {
    struct NextQuestion {
        QString question;
        QString why;
        bool operator==(const NextQuestion&) const = default;
    };
    struct KnownEvidence {
        QString sourceID; // a document's or a transcript passage's id
        std::optional<int> page;
        QString quote;
        bool operator==(const KnownEvidence&) const = default;
    };

    QString opening;
    QList<QString> followUps;
    QList<QString> evidenceToRequest;
    QList<QString> beforeMovingOn;
    std::optional<QList<KnownEvidence>> knownEvidence;
    std::optional<QString> whyThisMatters;
    std::optional<QList<NextQuestion>> nextQuestions;

    bool operator==(const Reply&) const = default;
};

} // namespace MeetingFacilitatorGuidance

// The evidence-extraction reply for one transcript part of the final document.
struct MeetingReportExtraction {
    struct Fact {
        QString category; // "process", "system", "pain", "volume" or "decision" as asked; any text is read
        QString segmentID;
        QString quote;
        bool operator==(const Fact&) const = default;
    };
    struct Action {
        QString segmentID;
        QString quote;
        std::optional<QString> owner;
        std::optional<QString> ownerSegmentID;
        std::optional<QString> ownerQuote;
        std::optional<QString> dueDate;
        std::optional<QString> dateSegmentID;
        std::optional<QString> dateQuote;
        bool operator==(const Action&) const = default;
    };
    struct Suggestion {
        QString question;
        QString segmentID;
        QString quote;
        bool operator==(const Suggestion&) const = default;
    };

    QList<Fact> facts; // a missing or null key reads as empty
    QList<Action> actions;
    QList<Suggestion> suggestions;

    bool operator==(const MeetingReportExtraction&) const = default;
    // The three arrays always; an action's absent optional fields left out.
    QJsonObject toJson() const;
};
