/*
 * Manages the provider key in the vault and the verified flag kept in user defaults. Each vault
 * call runs through QtConcurrent on m_keyring, a pool with one thread, and is awaited through
 * QCoro, so the calls run in the order they were queued. storeKey and deleteKey increase
 * m_keyChanges. checkStoredKey and testKey record its value before they await; if the value
 * differs afterwards, a save or removal started in the meantime and the older result is dropped.
 * QPointer guards keep a resumed coroutine from using members after the object is gone.
 */
#include "settings/providers/ProviderConnection.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/ChatRequestError.h"
#include "processing/OpenAIService.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "settings/providers/ProvidersLog.h"
#include "storage/KeychainManager.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace {

QString provider()
{
    return QLatin1String(ProviderConnection::providerId);
}

QString flagKey()
{
    // The flag's key is the prefix followed by "openai".
    return QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + provider();
}

} // namespace

ProviderConnection::ProviderConnection(UserDefaults& defaults, NotificationCenter& notifications, KeychainManager& keychain,
                                       const OpenAIService& chat, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_keychain(keychain)
    , m_chat(chat)
{
    // With a single worker thread, a read queued after a save runs after that save has finished
    // and sees it.
    m_keyring.setMaxThreadCount(1);
    m_keyring.setObjectName(QStringLiteral("ProviderKeyring"));
}

ProviderConnection::~ProviderConnection()
{
    // Lets the queued vault calls finish before the pool and the references they use go away.
    m_keyring.waitForDone();
}

bool ProviderConnection::isVerifiedFlagSet() const
{
    return m_defaults.boolValue(flagKey());
}

void ProviderConnection::setFlag(bool isSet)
{
    // The old value is read first, so the signal fires only on a real change; setting a flag that
    // is already set emits nothing.
    const bool was = isVerifiedFlagSet();
    if (isSet)
        m_defaults.setBool(flagKey(), true);
    else
        m_defaults.remove(flagKey());
    if (was != isSet)
        emit verifiedFlagChanged(isSet);
}

void ProviderConnection::postChange(const QString& action)
{
    m_notifications.post(QLatin1String(NotificationNames::providerConfigurationChanged), {},
                         {{QLatin1String(NotificationUserInfoKeys::providerId), provider()},
                          {QLatin1String(NotificationUserInfoKeys::action), action}});
}

QCoro::Task<ProviderConnection::KeyRead> ProviderConnection::readKey()
{
    // The lambda captures the keychain pointer and not `this`, so the worker thread never touches
    // this object's members.
    KeychainManager* keychain = &m_keychain;
    QFuture<KeyRead> reading = QtConcurrent::run(&m_keyring, [keychain] {
        KeyRead read;
        // No key with an empty error means the vault was read and holds no key.
        read.key = keychain->getAPIKey(provider(), &read.error);
        if (!read.error.isEmpty())
            qCWarning(lcProviders).noquote() << "The OpenAI key could not be read:" << read.error;
        return read;
    });
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> ProviderConnection::storedKey()
{
    // The read error is dropped here, which is why an unreadable vault counts as holding no key.
    const KeyRead read = co_await readKey();
    co_return read.key;
}

QCoro::Task<bool> ProviderConnection::isProviderVerified()
{
    // The flag is checked first, so no vault read is queued when the flag is not set.
    if (!isVerifiedFlagSet())
        co_return false;
    const std::optional<QString> key = co_await storedKey();
    co_return key.has_value();
}

QCoro::Task<ProviderConnection::KeyCheck> ProviderConnection::checkStoredKey()
{
    const bool flag = isVerifiedFlagSet();
    // The flag and the change count are taken before the read, so a save or removal made during
    // the read can be detected afterwards.
    const quint64 changes = m_keyChanges;
    QPointer<ProviderConnection> self(this);
    const KeyRead read = co_await readKey();
    KeyCheck check;
    // If the object was destroyed during the read, the default check is returned: not stored and
    // no problem.
    if (!self)
        co_return check;
    if (read.key) {
        // The key counts as stored only if the flag was set both before and after the read. A
        // removal during the read clears the flag first, so it makes this false.
        check.stored = flag && isVerifiedFlagSet();
        co_return check;
    }
    if (!read.error.isEmpty()) {
        // Nothing is known of the key: the flag stays for when the keys can be read again.
        check.problem = read.error == QLatin1String(KeychainManager::unreadableVaultMessage)
            ? read.error
            : QStringLiteral("The saved keys could not be read (%1). Unlock the keyring, then open this page again.").arg(read.error);
        co_return check;
    }
    // A key saved meanwhile may be under test: its outcome decides the flag, not this look.
    if (flag && changes == m_keyChanges) {
        qCInfo(lcProviders) << "The OpenAI verified flag was set without a stored key; it was cleared";
        setFlag(false);
    }
    co_return check;
}

QCoro::Task<bool> ProviderConnection::storeKey(QString key)
{
    // The count is increased before the write is queued, so a check or test that started earlier
    // sees the change.
    ++m_keyChanges;
    KeychainManager* keychain = &m_keychain;
    QFuture<bool> writing = QtConcurrent::run(&m_keyring, [keychain, key] {
        // The whole vault is read, changed and saved on the worker thread, which keeps the other
        // entries. Because the pool has one thread, no other vault call can run between the read
        // and the save.
        KeychainManager::VaultRead vault = keychain->readVault();
        // Nothing is written while the key-ring cannot be read; the read-back of the caller then
        // reports the failure. A vault of which no key can be read is replaced now, at the user's
        // save: saveVault keeps it aside first.
        if (!vault.failure.isEmpty()) {
            qCWarning(lcProviders).noquote() << "The OpenAI key was not saved: the key vault could not be read:" << vault.failure;
            return false;
        }
        vault.keys.insert(provider(), key);
        QString error;
        if (!keychain->saveVault(vault.keys, &error)) {
            qCWarning(lcProviders).noquote() << "The OpenAI key was not saved:" << error;
            return false;
        }
        return true;
    });
    co_return co_await writing;
}

QCoro::Task<ProviderConnection::TestOutcome> ProviderConnection::testKey(QString key)
{
    const quint64 changes = m_keyChanges;
    const OpenAIService& chat = m_chat;
    QPointer<ProviderConnection> self(this);

    QList<ChatMessage> messages;
    messages.append(makeChatMessage(QStringLiteral("user"), QString::fromLatin1(testMessage)));
    TestOutcome outcome;
    // A ChatRequestError gives its localized text, and any other std::exception gives what();
    // exceptions of other types are not caught.
    try {
        // Success means only that the service answered; what it said is not looked at.
        // Made in a statement of its own: g++ 12 destroys the argument temporaries of a call inside
        // a co_await expression twice.
        QCoro::Task<QString> request = chat.chat(std::move(messages));
        co_await std::move(request);
        outcome.succeeded = true;
    } catch (const ChatRequestError& error) {
        outcome.message = error.localizedDescription();
    } catch (const std::exception& error) {
        outcome.message = QString::fromUtf8(error.what());
    }
    // If the object is gone, the outcome is returned with applied still false.
    if (!self)
        co_return outcome;
    // This first comparison avoids a vault read when a change is already known.
    if (changes != m_keyChanges) {
        qCInfo(lcProviders) << "The OpenAI key changed while it was tested; the outcome was not applied";
        co_return outcome;
    }
    // The vault is read to confirm that it still holds the tested key. The count is compared again
    // afterwards, because a change can start during this read.
    const std::optional<QString> stored = co_await storedKey();
    if (!self)
        co_return outcome;
    if (changes != m_keyChanges || stored != key) {
        qCInfo(lcProviders) << "The OpenAI key changed while it was tested; the outcome was not applied";
        co_return outcome;
    }
    outcome.applied = true;
    // A passed test sets the flag and posts "saved"; a refusal clears the flag and posts nothing.
    if (outcome.succeeded) {
        setFlag(true);
        postChange(QStringLiteral("saved"));
    } else {
        qCInfo(lcProviders).noquote() << "The OpenAI key was refused:" << outcome.message;
        setFlag(false);
    }
    co_return outcome;
}

QCoro::Task<> ProviderConnection::deleteKey()
{
    // Increasing the count makes any running test drop its outcome.
    ++m_keyChanges;
    // The flag goes first, so that no reader takes the key as verified while it is being removed.
    setFlag(false);
    KeychainManager* keychain = &m_keychain;
    QPointer<ProviderConnection> self(this);
    QFuture<void> removing = QtConcurrent::run(&m_keyring, [keychain] {
        QString error;
        if (!keychain->deleteAPIKey(provider(), &error))
            qCWarning(lcProviders).noquote() << "The OpenAI key could not be removed from the key vault:" << error;
    });
    // "deleted" is posted only after the worker has finished the removal, and only if the object
    // still exists.
    co_await removing;
    if (self)
        postChange(QStringLiteral("deleted"));
}

QCoro::Task<bool> ProviderConnection::restoreKey()
{
    KeychainManager* keychain = &m_keychain;
    QPointer<ProviderConnection> self(this);
    QFuture<bool> restoring = QtConcurrent::run(&m_keyring, [keychain] {
        // The migration runs first and the lookup second, so a key that was already in the vault
        // also counts as found.
        keychain->migrateLegacyOpenAIKey();
        return keychain->getAPIKey(provider()).has_value();
    });
    const bool found = co_await restoring;
    // When no key is found, the flag is left unchanged.
    if (!self || !found)
        co_return false;
    setFlag(true);
    co_return true;
}

#include "moc_ProviderConnection.cpp"
