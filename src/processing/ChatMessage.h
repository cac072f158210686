#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One message of a chat request: a string-to-string object, normally with "role" ("system",
// "user", "assistant") and "content". Sent exactly as given.
using ChatMessage = QMap<QString, QString>;

inline ChatMessage makeChatMessage(const QString& role, const QString& content)
{
    return ChatMessage{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}
