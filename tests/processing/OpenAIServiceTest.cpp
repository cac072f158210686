/*
 * Tests OpenAIService's chat call against a FakeChatServer. They cover key lookup on every call
 * and failures before any traffic, the request's headers and body, the choice of model and
 * response format, decoding of the reply, error statuses, timeout, parallel calls, a key saved in
 * the keychain, the thread the key is read on, demo mode and a bad base address. The fixture's key
 * provider records every provider name asked for and returns the member key, so a test changes or
 * clears it to steer the next call.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "QStringPrinting.h"

#include "platform/AppEnvironment.h"
#include "platform/InMemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "processing/ChatReplyDecodingError.h"
#include "processing/NetworkTransferError.h"
#include "processing/OpenAIService.h"
#include "processing/ProviderError.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

using testsupport::awaitTask;

namespace {

class OpenAIServiceTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: folder before defaults, which store an ini
    // file inside it, and server before service, which needs its URL.
    OpenAIServiceTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , service(defaults, [this](const QString& provider) { return keyFor(provider); }, server.baseUrl())
    {
    }

    std::optional<QString> keyFor(const QString& provider)
    {
        askedProviders.append(provider);
        return key;
    }

    QList<ChatMessage> twoMessages() const
    {
        return {makeChatMessage(QStringLiteral("system"), QStringLiteral("Be brief.")), makeChatMessage(QStringLiteral("user"), QStringLiteral("Hi"))};
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    std::optional<QString> key = QStringLiteral("sk-test-123");
    QStringList askedProviders;
    OpenAIService service;
};

TEST_F(OpenAIServiceTest, MissingKeyFailsBeforeAnyTraffic)
{
    key.reset();
    // Without a key the call fails with missingAPIKey after asking for "openai" once, and no
    // request is sent.
    const auto outcome = awaitTask(service.chat(twoMessages()));
    const auto error = outcome.errorAs<ProviderError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProviderError::Kind::missingAPIKey);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("Missing OpenAI API key. Please add it in Settings."));
    EXPECT_EQ(askedProviders, QStringList{QStringLiteral("openai")});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OpenAIServiceTest, RequestCarriesKeyHeadersAndBody)
{
    const auto outcome = awaitTask(service.chat(twoMessages(), QStringLiteral("gpt-4.1-mini")));
    ASSERT_TRUE(outcome.value) << "the call failed";
    EXPECT_EQ(*outcome.value, QStringLiteral("ok"));

    ASSERT_EQ(server.requests().size(), 1);
    const FakeChatServer::Request& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test-123");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");

    const QJsonObject body = request.json();
    // Since no JSON mode is passed, there is no response_format member: only these three keys.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("messages"), QStringLiteral("model"), QStringLiteral("temperature")}));
    EXPECT_EQ(body.value(QLatin1String("model")).toString(), QStringLiteral("gpt-4.1-mini"));
    EXPECT_DOUBLE_EQ(body.value(QLatin1String("temperature")).toDouble(), 0.7);
    const QJsonArray expectedMessages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), QStringLiteral("Be brief.")}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("Hi")}},
    };
    EXPECT_EQ(body.value(QLatin1String("messages")).toArray(), expectedMessages);
}

TEST_F(OpenAIServiceTest, ModelAndResponseFormatChoice)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> callerModel;
        std::optional<bool> jsonMode;
        QString expectedModel;
        QJsonValue expectedFormat; // undefined: no response_format member
    };
    const QJsonObject jsonObjectFormat{{QStringLiteral("type"), QStringLiteral("json_object")}};
    const QJsonObject textFormat{{QStringLiteral("type"), QStringLiteral("text")}};
    // The caller's model wins when it is non-empty. Otherwise the stored model is used when it is
    // non-empty, and otherwise "gpt-4o". A JSON mode of true asks for json_object, false asks for
    // text, and no value leaves the member out.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("gpt-4o"), QJsonValue::Undefined},
        {"stored choice", QStringLiteral("gpt-4o-mini"), std::nullopt, true, QStringLiteral("gpt-4o-mini"), jsonObjectFormat},
        {"empty caller model", QStringLiteral("gpt-4o-mini"), QString(), false, QStringLiteral("gpt-4o-mini"), textFormat},
        {"empty stored model", QString(), std::nullopt, std::nullopt, QStringLiteral("gpt-4o"), QJsonValue::Undefined},
        {"caller wins", QStringLiteral("gpt-4o-mini"), QStringLiteral("o3"), std::nullopt, QStringLiteral("o3"), QJsonValue::Undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults persist from one case to the next, so each case sets or removes the key
        // explicitly.
        if (c.stored)
            defaults.setString(QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai), *c.stored);
        else
            defaults.remove(QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai));
        // Counting first lets last() be read as the request this case made.
        const qsizetype before = server.requests().size();
        ASSERT_TRUE(awaitTask(service.chat(twoMessages(), c.callerModel, c.jsonMode)).value);
        ASSERT_EQ(server.requests().size(), before + 1);
        const QJsonObject body = server.requests().last().json();
        EXPECT_EQ(body.value(QLatin1String("model")).toString(), c.expectedModel);
        EXPECT_EQ(body.value(QLatin1String("response_format")), c.expectedFormat);
    }
}

TEST_F(OpenAIServiceTest, ReplyContentComesBackUntouched)
{
    const QString fenced = QStringLiteral("```json\n{\"title\": \"Groceries\"}\n```");
    // Surrounding white space, code fences and empty content all come back exactly as sent.
    for (const QString& content : {QStringLiteral("  Hello there.\n"), fenced, QString()}) {
        server.replyWith(content);
        const auto outcome = awaitTask(service.chat(twoMessages()));
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(*outcome.value, content);
    }
}

TEST_F(OpenAIServiceTest, ReplyShapes)
{
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> expected; // nothing: a decoding error
    };
    // An empty choices array gives an empty string. Only the first choice is read. Null content, a
    // missing choices member and a body that is not JSON are decoding errors, not provider errors.
    const Case cases[] = {
        {"no choices", R"({"choices":[]})", QString()},
        {"second choice ignored", R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})", QStringLiteral("first")},
        {"null content", R"({"choices":[{"message":{"role":"assistant","content":null}}]})", std::nullopt},
        {"no choices member", R"({"id":"x"})", std::nullopt},
        {"not JSON", "<html>ok</html>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to the loop's case by reference, which stays valid because the call
        // is awaited within the same iteration.
        server.setHandler([&](const FakeChatServer::Request&) {
            FakeChatServer::Response response;
            response.body = c.body;
            return response;
        });
        const auto outcome = awaitTask(service.chat(twoMessages()));
        if (c.expected) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(*outcome.value, *c.expected);
        } else {
            EXPECT_FALSE(outcome.value);
            EXPECT_TRUE(outcome.errorAs<ChatReplyDecodingError>());
            EXPECT_FALSE(outcome.errorAs<ProviderError>());
        }
    }
}

TEST_F(OpenAIServiceTest, ErrorStatusesBecomeApiErrors)
{
    struct Case {
        const char* name;
        int status;
        QByteArray contentType;
        QByteArray body;
        QString expectedText;
    };
    // A non-2xx status becomes apiError carrying the status. The text uses error.message when it
    // is a string and falls back to "API Error" for HTML, a message that is not a string, or an
    // empty body.
    const Case cases[] = {
        {"401 error object", 401, "application/json",
         R"({"error":{"message":"Incorrect API key provided: sk-test.","type":"invalid_request_error","code":"invalid_api_key"}})",
         QStringLiteral("API Error (401): Incorrect API key provided: sk-test.")},
        {"502 HTML", 502, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>", QStringLiteral("API Error (502): API Error")},
        {"message of another type", 429, "application/json", R"({"error":{"message":42}})", QStringLiteral("API Error (429): API Error")},
        {"empty body", 500, "application/json", "", QStringLiteral("API Error (500): API Error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const FakeChatServer::Request&) {
            FakeChatServer::Response response;
            response.status = c.status;
            response.contentType = c.contentType;
            response.body = c.body;
            return response;
        });
        const auto error = awaitTask(service.chat(twoMessages())).errorAs<ProviderError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ProviderError::Kind::apiError);
        EXPECT_EQ(error->statusCode(), c.status);
        EXPECT_EQ(error->errorDescription(), c.expectedText);
    }
}

TEST_F(OpenAIServiceTest, SlowReplyTimesOutAsTransferError)
{
    // The held reply is never released, so the 200 ms limit ends the transfer as a cancelled
    // operation rather than a provider error.
    service.setTransferTimeout(std::chrono::milliseconds(200));
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("late"));
        response.hold = true;
        return response;
    });
    const auto outcome = awaitTask(service.chat(twoMessages()));
    EXPECT_FALSE(outcome.value);
    const auto error = outcome.errorAs<NetworkTransferError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(outcome.errorAs<ProviderError>());
}

TEST_F(OpenAIServiceTest, ConcurrentCallsCompleteIndependently)
{
    server.setHandler([](const FakeChatServer::Request& request) {
        // The echo ties each answer to its own request, so answers swapped between the calls would
        // fail the test.
        FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("echo: ") + request.messageContent(1));
        response.hold = true;
        return response;
    });
    const auto ask = [this](const QString& text) {
        return testsupport::startTask(service.chat({makeChatMessage(QStringLiteral("system"), QString()), makeChatMessage(QStringLiteral("user"), text)}));
    };
    const auto first = ask(QStringLiteral("one"));
    const auto second = ask(QStringLiteral("two"));
    // Both requests are in flight at the same time before either is answered.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 2; }));
    EXPECT_FALSE(first->finished);
    EXPECT_FALSE(second->finished);
    // Both answers are sent only now, after both requests were seen waiting.
    server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->finished && second->finished; }));
    EXPECT_EQ(first->value, QStringLiteral("echo: one"));
    EXPECT_EQ(second->value, QStringLiteral("echo: two"));
}

TEST_F(OpenAIServiceTest, KeyIsReadAtEachCall)
{
    ASSERT_TRUE(awaitTask(service.chat(twoMessages())).value);
    // The second request must carry the new key, which shows no key is kept between calls.
    key = QStringLiteral("sk-rotated");
    ASSERT_TRUE(awaitTask(service.chat(twoMessages())).value);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).headers.value("authorization"), "Bearer sk-rotated");
}

TEST_F(OpenAIServiceTest, KeySavedInTheVaultAppliesToTheNextCall)
{
    KeychainManager vault(defaults, std::make_unique<InMemorySecretStore>());
    OpenAIService vaultService(defaults, [&vault](const QString& provider) { return vault.getAPIKey(provider); }, server.baseUrl());
    // With an empty vault the first call fails without sending, so the one request recorded
    // belongs to the second call.
    EXPECT_TRUE(awaitTask(vaultService.chat(twoMessages())).errorAs<ProviderError>());
    ASSERT_TRUE(vault.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-from-vault")}}));
    ASSERT_TRUE(awaitTask(vaultService.chat(twoMessages())).value);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer sk-from-vault");
}

TEST_F(OpenAIServiceTest, TheKeyIsReadOffTheCallersThreadAndItsFailureReachesTheCaller)
{
    QThread* keyThread = nullptr;
    OpenAIService watched(defaults, [&keyThread](const QString&) -> std::optional<QString> {
        keyThread = QThread::currentThread();
        return QStringLiteral("sk");
    }, server.baseUrl());
    ASSERT_TRUE(awaitTask(watched.chat(twoMessages())).value);
    EXPECT_NE(keyThread, nullptr);
    // The key provider runs on another thread than the caller's.
    EXPECT_NE(keyThread, QThread::currentThread()) << "a key-ring prompt would block the caller's event loop";

    OpenAIService locked(defaults, [](const QString&) -> std::optional<QString> { throw ChatRequestError(QStringLiteral("the keyring is locked")); },
                         server.baseUrl());
    // An exception thrown by the key provider reaches the caller as ChatRequestError.
    const auto error = awaitTask(locked.chat(twoMessages())).errorAs<ChatRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("the keyring is locked"));
    // The single request is the first call of this test, made with the key "sk".
    EXPECT_TRUE(server.requests().size() == 1) << "nothing is sent without a key";
}

TEST_F(OpenAIServiceTest, DemoModeBlocksTheRequest)
{
    AppEnvironment::setDemoModeOverride(true);
    const auto outcome = awaitTask(service.chat(twoMessages()));
    // The override is cleared right after the call, before the checks, so a failing assertion
    // cannot leave demo mode on for later tests.
    AppEnvironment::setDemoModeOverride(std::nullopt);
    EXPECT_TRUE(outcome.errorAs<NetworkTransferError>());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OpenAIServiceTest, UnusableBaseAddressIsAnInvalidEndpoint)
{
    OpenAIService misconfigured(defaults, [](const QString&) { return QStringLiteral("sk"); }, QUrl(QStringLiteral("not a url")));
    const auto error = awaitTask(misconfigured.chat(twoMessages())).errorAs<ProviderError>();
    // A base address that cannot be used is reported with status -1 and no request.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), -1);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("API Error (-1): Invalid OpenAI endpoint"));
}

} // namespace
