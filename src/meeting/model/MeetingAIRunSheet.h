#pragma once

#include <QList>
#include <QString>

#include <optional>

// The decoded reply of one discussion-plan preparation request. The meeting intelligence decodes
// the chat model's reply strictly into these values (meeting/intelligence); the preparation
// batches merge them. Plain values.

// A citation as the model writes it; verified against the documents before it is kept.
struct MeetingAIReference {
    QString documentID; // meant to be a document's UUID as sent in the prompt
    std::optional<int> page;
    QString excerpt; // meant to be a short verbatim quote

    bool operator==(const MeetingAIReference&) const = default;
};

struct MeetingAIRunSheet {
    // One proposed discussion point.
    struct Topic {
        QString title;
        QString question;
        QString detail; // public discussion context
        std::optional<QList<MeetingAIReference>> references;

        bool operator==(const Topic&) const = default;
    };

    QList<Topic> topics; // in the order of the reply
    QString guidance;

    bool operator==(const MeetingAIRunSheet&) const = default;
};
