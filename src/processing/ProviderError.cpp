/*
 * Builds the typed errors of the provider requests. Each factory fixes a Kind and a user-facing
 * description, which goes to the ChatRequestError base. Where they are known, it also stores the
 * HTTP status and the provider's own message. runAIEditRequest reads kind() and statusCode() and
 * turns a 401 API error, an unauthorized error or a missing key into one missing-key message.
 * Factories without a status leave it at the constructor's default.
 */
#include "processing/ProviderError.h"

#include <QJsonDocument>
#include <QJsonObject>

ProviderError::ProviderError(Kind kind, const QString& description, int statusCode, const QString& message, ProviderType provider)
    : ChatRequestError(description)
    , m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(message)
    , m_provider(provider)
{
}

ProviderError ProviderError::apiError(int statusCode, const QString& message)
{
    return ProviderError(Kind::apiError, QStringLiteral("API Error (%1): %2").arg(statusCode).arg(message), statusCode, message);
}

// The body is parsed as JSON, and "error.message" is used only when the body is an object and that
// value is a string. For example, status 400 with body {"error":{"message":"bad model"}} gives
// "API Error (400): bad model". Any other body gives "API Error (400): API Error".
ProviderError ProviderError::fromErrorReply(int statusCode, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue message = document.object().value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    if (document.isObject() && message.isString())
        return apiError(statusCode, message.toString());
    return apiError(statusCode, QStringLiteral("API Error"));
}

// Status 0 marks a failure that got no HTTP reply. The underlying text is kept both in the
// description and as the message.
ProviderError ProviderError::networkError(const QString& underlyingDescription)
{
    return ProviderError(Kind::networkError, QStringLiteral("Network error: ") + underlyingDescription, 0, underlyingDescription);
}

ProviderError ProviderError::invalidAudioFile()
{
    return ProviderError(Kind::invalidAudioFile, QStringLiteral("Invalid audio file path."));
}

ProviderError ProviderError::authenticationFailed()
{
    return ProviderError(Kind::authenticationFailed, QStringLiteral("Authentication failed."));
}

ProviderError ProviderError::unauthorized()
{
    return ProviderError(Kind::unauthorized, QStringLiteral("Unauthorized access. Check the OpenAI key in Settings."));
}

ProviderError ProviderError::missingAPIKey(ProviderType provider)
{
    // There is one provider, so the text always names OpenAI.
    return ProviderError(Kind::missingAPIKey, QStringLiteral("Missing OpenAI API key. Please add it in Settings."), 0, QString(), provider);
}
