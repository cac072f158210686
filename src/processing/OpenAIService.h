#pragma once

#include "processing/ChatMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class KeychainManager;
class UserDefaults;

// The one chat-completions client: every language-model request of the application goes through
// chat(). It sends one request and returns the text of the first answer; it knows nothing of
// prompts or screens, checks no verified flag and shows nothing. The API key is read at the moment
// of each call, and nothing else is kept between calls, so a key or model changed in the provider
// settings applies to the next call at once.
//
// Errors (thrown into the awaiting coroutine):
//   ProviderError::missingAPIKey   no key stored; nothing is sent
//   ChatRequestError               the key could not be read (for instance "the keyring is locked");
//                                  nothing is sent
//   ProviderError::apiError        HTTP status >= 400 (the server's message or "API Error"), or
//                                  (-1, "Invalid OpenAI endpoint") when no address can be formed
//   ProviderError::networkError    the answer was not an HTTP answer
//   NetworkTransferError           the transfer failed, timed out or was blocked (demo mode)
//   ChatReplyDecodingError         a success status with a body that is not a chat reply
//
// chat() runs on the calling thread's event loop (normally the main thread) and never blocks it;
// any number of calls may run at once.
class OpenAIService {
public:
    // Answers the API key stored for a provider id ("openai"), or nothing; throws ChatRequestError
    // with the reason when the key cannot be read. Called on a worker thread, never the caller's.
    using ApiKeySource = std::function<std::optional<QString>(const QString& providerId)>;

    static constexpr std::chrono::milliseconds defaultTransferTimeout{180000};

    OpenAIService(UserDefaults& defaults, ApiKeySource keySource, const QUrl& baseUrl = defaultBaseUrl());

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static OpenAIService& shared();
    // The keys of the credential vault, with its failure to read one as ChatRequestError.
    static ApiKeySource vaultKeySource(KeychainManager& vault);

    // https://api.openai.com
    static QUrl defaultBaseUrl();

    // Sends `messages` unchanged. `model`: used when given and not empty, else the stored choice.
    // `jsonMode`: absent sends no response_format, true {"type":"json_object"}, false
    // {"type":"text"}. Answers the first choice's content exactly as received ("" when there is
    // no choice).
    QCoro::Task<QString> chat(QList<ChatMessage> messages, std::optional<QString> model = std::nullopt,
                              std::optional<bool> jsonMode = std::nullopt) const;

    // The model a call would use: the caller's when not empty, else the one stored under
    // quillvoice_provider_model_openai when not empty, else "gpt-4o".
    QString chooseModel(const std::optional<QString>& model) const;

    // The base address plus /v1/chat/completions; absent when the base is not an http(s) address.
    std::optional<QUrl> endpoint() const;

    static QByteArray requestBody(const QString& model, const QList<ChatMessage>& messages, std::optional<bool> jsonMode);

    // The inactivity limit of one transfer (180 seconds unless changed).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

private:
    UserDefaults& m_defaults;
    ApiKeySource m_keySource;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;
};
