#include "storage/KeychainManager.h"

#include "platform/AppEnvironment.h"
#include "platform/InMemorySecretStore.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/UserDefaultsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

namespace {

QString legacyAccount(const QString& providerId)
{
    return QLatin1String(KeychainManager::legacyKeyPrefix) + providerId;
}

} // namespace

KeychainManager::KeychainManager(UserDefaults& defaults, std::unique_ptr<SecretStore> store)
    : m_defaults(defaults)
    , m_store(std::move(store))
{
}

KeychainManager::~KeychainManager() = default;

KeychainManager& KeychainManager::shared()
{
    static KeychainManager* instance = new KeychainManager(
        UserDefaults::standard(), makeStore(QLatin1String(service), AppEnvironment::isDemoMode(), AppEnvironment::isRunningUnitTests()));
    return *instance;
}

std::unique_ptr<SecretStore> KeychainManager::makeStore(const QString& serviceName, bool demoMode, bool runningUnitTests)
{
    if (demoMode || runningUnitTests)
        return std::make_unique<InMemorySecretStore>();
    return std::make_unique<LibsecretSecretStore>(serviceName);
}

std::optional<QString> KeychainManager::readItem(const QString& account, bool synchronizable)
{
    return m_store->read(account, synchronizable);
}

bool KeychainManager::saveItem(const QString& account, const QString& data, bool synchronizable)
{
    // Text that cannot be written as UTF-8 (a lone surrogate) is refused rather than altered.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    [[maybe_unused]] const QByteArray bytes = encoder.encode(data);
    if (encoder.hasError())
        return false;

    // The other bucket's copy goes only after the new item is in place; if it cannot be removed
    // it holds an older text but loses nothing.
    if (m_store->write(account, data, synchronizable)) {
        m_store->remove(account, !synchronizable);
        return true;
    }
    if (synchronizable && m_store->write(account, data, false)) {
        m_store->remove(account, true);
        return true;
    }
    return false;
}

bool KeychainManager::deleteItem(const QString& account, bool synchronizable)
{
    return m_store->remove(account, synchronizable);
}

bool KeychainManager::isICloudSyncEnabled() const
{
    const QString key = QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled);
    if (!m_defaults.object(key).isValid())
        return true;
    return m_defaults.boolValue(key);
}

std::optional<QString> KeychainManager::readPreferredThenOther(const QString& account)
{
    const bool preferred = isICloudSyncEnabled();
    if (auto text = readItem(account, preferred))
        return text;
    return readItem(account, !preferred);
}

QMap<QString, QString> KeychainManager::loadVault()
{
    const auto text = readPreferredThenOther(QLatin1String(vaultAccount));
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    QMap<QString, QString> vault;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isString())
            return {};
        vault.insert(member.key(), member.value().toString());
    }
    return vault;
}

bool KeychainManager::saveVault(const QMap<QString, QString>& vault)
{
    QJsonObject object;
    for (auto entry = vault.cbegin(); entry != vault.cend(); ++entry)
        object.insert(entry.key(), entry.value());
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return saveItem(QLatin1String(vaultAccount), text, isICloudSyncEnabled());
}

void KeychainManager::moveLegacyKeyIntoVault(const QString& providerId, const QString& key, QMap<QString, QString> vault)
{
    vault.insert(providerId, key);
    if (!saveVault(vault))
        return;
    deleteItem(legacyAccount(providerId), false);
    deleteItem(legacyAccount(providerId), true);
}

std::optional<QString> KeychainManager::getAPIKey(const QString& providerId)
{
    const QMap<QString, QString> vault = loadVault();
    if (const auto found = vault.constFind(providerId); found != vault.constEnd())
        return *found;
    const auto legacy = readPreferredThenOther(legacyAccount(providerId));
    if (!legacy)
        return std::nullopt;
    moveLegacyKeyIntoVault(providerId, *legacy, vault);
    return legacy;
}

bool KeychainManager::deleteAPIKey(const QString& providerId)
{
    QMap<QString, QString> vault = loadVault();
    vault.remove(providerId);
    deleteItem(legacyAccount(providerId), false);
    deleteItem(legacyAccount(providerId), true);
    return saveVault(vault);
}

void KeychainManager::migrateLegacyOpenAIKey()
{
    const QString provider = QLatin1String(openAIProviderId);
    const QMap<QString, QString> vault = loadVault();
    if (vault.contains(provider))
        return;
    if (const auto legacy = readPreferredThenOther(legacyAccount(provider)))
        moveLegacyKeyIntoVault(provider, *legacy, vault);
}

bool KeychainManager::migrateVault(bool toSynchronizable)
{
    const QString account = QLatin1String(vaultAccount);
    const auto vault = readItem(account, !toSynchronizable);
    if (!vault)
        return true;
    // Saving into the target bucket also removes the copy in the other bucket once written.
    return saveItem(account, *vault, toSynchronizable);
}
