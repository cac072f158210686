#pragma once

#include "processing/ChatRequestError.h"
#include "storage/ProviderType.h"

#include <QByteArray>
#include <QString>

// The chat client's own errors, one user text per case. The client raises apiError, networkError
// and missingAPIKey; the other cases belong to the type for the features that report them.
class ProviderError : public ChatRequestError {
public:
    enum class Kind {
        apiError,
        networkError,
        invalidAudioFile,
        authenticationFailed,
        unauthorized,
        missingAPIKey,
    };

    // "API Error (<code>): <message>"
    static ProviderError apiError(int statusCode, const QString& message);
    // apiError for a reply of an unsuccessful status: the message of the body's
    // {"error": {"message": ...}}, or "API Error" when the body carries none (an HTML page, say).
    static ProviderError fromErrorReply(int statusCode, const QByteArray& body);
    // "Network error: <underlying description>"
    static ProviderError networkError(const QString& underlyingDescription);
    static ProviderError invalidAudioFile();
    static ProviderError authenticationFailed();
    static ProviderError unauthorized();
    static ProviderError missingAPIKey(ProviderType provider);

    Kind kind() const { return m_kind; }
    // The HTTP status of apiError (-1 when no request could be formed); 0 for the other cases.
    int statusCode() const { return m_statusCode; }
    // The server's message of apiError, the underlying description of networkError.
    QString message() const { return m_message; }
    ProviderType provider() const { return m_provider; }

    QString errorDescription() const { return localizedDescription(); }

private:
    ProviderError(Kind kind, const QString& description, int statusCode = 0, const QString& message = QString(),
                  ProviderType provider = ProviderType::openAI);

    Kind m_kind;
    int m_statusCode;
    QString m_message;
    ProviderType m_provider;
};
