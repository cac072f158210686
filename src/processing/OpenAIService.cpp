/*
 * Sends one chat-completions request per chat() call and turns each outcome into either a result
 * string or a typed exception. chat() first reads the endpoint, time-out and body from the
 * service. It then fetches the API key through the key source on a worker thread, posts with its
 * own network manager, and awaits the reply on the calling thread. endpoint(), chooseModel() and
 * requestBody() are the plain steps it combines. The only state shared between calls is the
 * constructor's defaults, key source and base address, plus the transfer time-out.
 */
#include "processing/OpenAIService.h"

#include "platform/NetworkAccess.h"
#include "platform/UserDefaults.h"
#include "processing/ChatRequestError.h"
#include "processing/ChatResponse.h"
#include "processing/NetworkTransferError.h"
#include "processing/ProviderError.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"
#include "storage/ProviderType.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <exception>

#include <memory>

namespace {

// Used by chooseModel() only when neither the caller nor the stored setting names a non-empty
// model.
const char* const kDefaultModel = "gpt-4o";
const char* const kChatCompletionsPath = "/v1/chat/completions";

// Carries the worker's outcome back to the caller's thread: a key, which may be absent, or the
// exception the key source threw.
struct KeyLookup {
    std::optional<QString> key;
    std::exception_ptr error;
};

// HTTP error answers of the server arrive with a status code; Qt also flags them with a content or
// server error code. Only network- and proxy-level codes mean the transfer itself failed.
bool isTransferFailure(QNetworkReply::NetworkError error)
{
    // Codes below ContentAccessDenied are the connection and proxy ranges. A 404, for example,
    // arrives as ContentNotFoundError, which lies above it, so chat() handles that case by its
    // HTTP status instead.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

OpenAIService::OpenAIService(UserDefaults& defaults, ApiKeySource keySource, const QUrl& baseUrl)
    : m_defaults(defaults)
    , m_keySource(std::move(keySource))
    , m_baseUrl(baseUrl)
{
}

OpenAIService::ApiKeySource OpenAIService::vaultKeySource(KeychainManager& vault)
{
    // The vault is captured by reference, so it must outlive every copy of the returned source,
    // including copies running on worker threads.
    return [&vault](const QString& providerId) {
        QString error;
        std::optional<QString> key = vault.getAPIKey(providerId, &error);
        // A missing key with no error text is an ordinary absence, which chat() reports as
        // missingAPIKey; only a non-empty error text becomes an exception.
        if (!key && !error.isEmpty())
            throw ChatRequestError(error);
        return key;
    };
}

QUrl OpenAIService::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://api.openai.com"));
}

std::optional<QUrl> OpenAIService::endpoint() const
{
    // Rejects bases without a host or with a scheme other than http or https (compared in lower
    // case), so chat() fails with apiError(-1) instead of posting.
    const QString scheme = m_baseUrl.scheme().toLower();
    if (!m_baseUrl.isValid() || m_baseUrl.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    QUrl url = m_baseUrl;
    QString path = url.path();
    // Trailing slashes are dropped before appending, so a base path of "/proxy/" yields
    // "/proxy/v1/chat/completions" rather than a doubled slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String(kChatCompletionsPath));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString OpenAIService::chooseModel(const std::optional<QString>& model) const
{
    // A caller's empty string is treated like no model at all.
    if (model && !model->isEmpty())
        return *model;
    // An empty stored choice would only make the request fail; it counts as no choice.
    const std::optional<QString> stored = m_defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai));
    if (stored && !stored->isEmpty())
        return *stored;
    return QLatin1String(kDefaultModel);
}

QByteArray OpenAIService::requestBody(const QString& model, const QList<ChatMessage>& messages, std::optional<bool> jsonMode)
{
    QJsonArray messageArray;
    for (const ChatMessage& message : messages) {
        QJsonObject object;
        // Each message's entries are copied key by key, so any extra fields in a message are sent
        // as they are.
        for (auto it = message.constBegin(); it != message.constEnd(); ++it)
            object.insert(it.key(), it.value());
        messageArray.append(object);
    }
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"), messageArray},
        {QStringLiteral("temperature"), 0.7},
    };
    // An absent flag leaves response_format out entirely; false still sends it, with the explicit
    // text type.
    if (jsonMode) {
        body.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), *jsonMode ? QStringLiteral("json_object") : QStringLiteral("text")}});
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<QString> OpenAIService::chat(QList<ChatMessage> messages, std::optional<QString> model, std::optional<bool> jsonMode) const
{
    // Everything the request needs of this service is read before the first suspension: the
    // caller may be gone, and this service with it, by the time the key lookup comes back.
    const std::optional<QUrl> url = endpoint();
    // Converted to whole milliseconds for QNetworkRequest; the default gives 180000.
    const auto transferTimeout = static_cast<int>(m_transferTimeout.count());
    const QByteArray body = requestBody(chooseModel(model), messages, jsonMode);

    // The key source may wait for the key-ring (an unlock prompt, up to its time-out): it runs on
    // a worker so that this thread's event loop goes on meanwhile.
    const ApiKeySource source = m_keySource;
    const QString provider = providerTypeRawValue(ProviderType::openAI);
    // Exceptions cannot cross the worker boundary as they are, so the lambda catches everything
    // into an exception_ptr that is rethrown below on this thread. A null source yields no key,
    // and so missingAPIKey.
    const KeyLookup lookup = co_await QtConcurrent::run([source, provider] {
        KeyLookup result;
        try {
            if (source)
                result.key = source(provider);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    if (lookup.error)
        std::rethrow_exception(lookup.error);
    const std::optional<QString> key = lookup.key;
    // The key is checked before the endpoint, so with no key and a bad base address the caller
    // sees missingAPIKey.
    if (!key)
        throw ProviderError::missingAPIKey(ProviderType::openAI);

    if (!url)
        throw ProviderError::apiError(-1, QStringLiteral("Invalid OpenAI endpoint"));

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setTransferTimeout(transferTimeout);

    // The manager lives in the coroutine frame until chat() returns, which keeps the reply it
    // created usable through the reads below.
    std::unique_ptr<QNetworkAccessManager> manager(NetworkAccess::createManager());
    QNetworkReply* reply = manager->post(request, body);
    co_await reply;

    // Order matters: transfer failures are checked first, then a reply without an HTTP status, and
    // only then the status value itself.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransferFailure(reply->error()))
        throw NetworkTransferError(reply->error(), reply->errorString());
    if (!statusAttribute.isValid()) {
        // An error code outside the transfer range, with no status at all, is still reported with
        // the network layer's code and text.
        if (reply->error() != QNetworkReply::NoError)
            throw NetworkTransferError(reply->error(), reply->errorString());
        throw ProviderError::networkError(QStringLiteral("The server returned a bad response."));
    }

    const int status = statusAttribute.toInt();
    const QByteArray data = reply->readAll();
    // Any status from 400 up hands the body to fromErrorReply; lower statuses are decoded as a
    // chat reply.
    if (status >= 400)
        throw ProviderError::fromErrorReply(status, data);

    const ChatResponse response = ChatResponse::decode(data);
    // A reply whose choices list is empty answers an empty string rather than an error.
    if (response.choices.isEmpty())
        co_return QString();
    co_return response.choices.first().message.content;
}
