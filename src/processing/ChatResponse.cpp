/*
 * Turns a chat-completions reply body into a ChatResponse. It checks the JSON layer by layer and
 * throws ChatReplyDecodingError at the first thing out of place. The message names the place, such
 * as choices[2].message.
 */
#include "processing/ChatResponse.h"

#include "processing/ChatReplyDecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Never returns, so each check in decode ends decoding at the first failure.
[[noreturn]] void fail(const QString& reason)
{
    throw ChatReplyDecodingError(QStringLiteral("The chat reply could not be read: %1.").arg(reason));
}

} // namespace

ChatResponse ChatResponse::decode(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(QStringLiteral("it is not valid JSON (%1)").arg(parseError.errorString()));
    if (!document.isObject())
        fail(QStringLiteral("it is not a JSON object"));

    const QJsonValue choices = document.object().value(QLatin1String("choices"));
    // A missing or null member gets its own wording, apart from one of another type.
    if (!choices.isArray())
        fail(choices.isUndefined() || choices.isNull() ? QStringLiteral("\"choices\" is missing") : QStringLiteral("\"choices\" is not an array"));

    ChatResponse response;
    const QJsonArray array = choices.toArray();
    // An empty array passes and gives a response with no choices.
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString where = QStringLiteral("choices[%1]").arg(index);
        if (!array.at(index).isObject())
            fail(where + QStringLiteral(" is not an object"));
        const QJsonValue message = array.at(index).toObject().value(QLatin1String("message"));
        if (!message.isObject())
            fail(where + QStringLiteral(".message is missing or not an object"));
        const QJsonValue content = message.toObject().value(QLatin1String("content"));
        if (!content.isString())
            fail(where + QStringLiteral(".message.content is missing or not a string"));
        // Choices keep the order they have in the reply.
        response.choices.append(Choice{Message{content.toString()}});
    }
    return response;
}
