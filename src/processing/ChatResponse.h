#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The part of a chat-completions reply the client reads; every other member is ignored.
// `choices` is required, each choice needs a `message`, and each message a string `content`
// (null or missing is a failure).
struct ChatResponse {
    struct Message {
        QString content;
    };
    struct Choice {
        Message message;
    };

    QList<Choice> choices;

    // Throws ChatReplyDecodingError when the body is not such a reply.
    static ChatResponse decode(const QByteArray& body);
};
