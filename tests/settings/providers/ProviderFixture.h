#pragma once

// What the provider tests share: user defaults and a notification centre in a temporary folder, a
// vault over a secret store the test picks, the chat client pointed at the loopback chat server,
// the provider connection over them and a scheduler the test moves by hand.

#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "QStringPrinting.h"
#include "TestSupport.h"

#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"
#include "names/NotificationNames.h"
#include "settings/providers/ProviderConnection.h"
#include "storage/KeychainManager.h"

#include <QList>

#include <chrono>
#include <memory>

namespace providertest {

inline const QString kFlag = QStringLiteral("quillvoice_provider_verified_openai");
// The time the vault's clock tells: it dates the copies of unreadable vaults.
inline const QDateTime kVaultTime(QDate(2024, 3, 1), QTime(14, 5, 9), Qt::UTC);

// Answers like the chat service: a key starting "sk-bad" is refused with 401, "sk-hold" is held
// until the test releases it (then answered like its rest: "sk-hold-bad" refused, else accepted),
// anything else accepted.
inline FakeChatServer::Response answerByKey(const FakeChatServer::Request& request)
{
    const QByteArray key = request.headers.value("authorization").mid(7);
    FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("Hi"));
    if (key.contains("-bad")) {
        response.status = 401;
        response.body = R"({"error":{"message":"Incorrect API key provided."}})";
    }
    response.hold = key.startsWith("sk-hold");
    return response;
}

class ProviderEnvironment {
public:
    explicit ProviderEnvironment(std::unique_ptr<SecretStore> store = std::make_unique<InMemorySecretStore>())
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , keychain(defaults, std::move(store), [] { return kVaultTime; })
        , chat(defaults, OpenAIService::vaultKeySource(keychain), server.baseUrl())
        , connection(defaults, notifications, keychain, chat)
    {
        server.setHandler(answerByKey);
        notifications.addObserver(QLatin1String(NotificationNames::providerConfigurationChanged), nullptr,
                                  [this](const Notification& n) { actions.append(n.userInfo.value(QStringLiteral("action")).toString()); });
    }

    std::optional<QString> storedKey() { return keychain.getAPIKey(QStringLiteral("openai")); }
    bool flag() const { return defaults.boolValue(kFlag); }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    NotificationCenter notifications;
    FakeChatServer server;
    KeychainManager keychain;
    OpenAIService chat;
    ProviderConnection connection;
    ManualScheduler scheduler;
    // The "action" of every "providerConfigurationChanged" posted.
    QStringList actions;
};

} // namespace providertest
