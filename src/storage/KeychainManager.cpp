/*
 * Keeps provider API keys in one JSON vault item of a secret store that has a local and a
 * synchronised bucket, chosen by a user setting. Reads go through readPreferredThenOther, which
 * falls back to the other bucket only when the preferred one answered without failing. decodeVault
 * recovers whatever whole members a damaged vault still holds. Every vault write goes through
 * saveVault or migrateVault: both first copy any vault that does not decode whole to a dated item,
 * then saveItem writes the new text and clears the other bucket's copy. Legacy per-provider items
 * are folded into the vault, and deleted only once that vault is written.
 */
#include "storage/KeychainManager.h"

#include "platform/InMemorySecretStore.h"
#include "platform/IsoDate.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "storage/StorageLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <optional>

namespace {

// The account of a provider's single-key item: the legacy prefix followed by the provider id
// exactly as given.
QString legacyAccount(const QString& providerId)
{
    return QLatin1String(KeychainManager::legacyKeyPrefix) + providerId;
}

// Lets each caller pass a null error pointer.
void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

const QString& nulRefusal()
{
    // Built on first use and shared by saveItem and saveVault, so both refusals read the same.
    static const QString text = QStringLiteral("The key contains a NUL character, which the keyring cannot store. Nothing was saved.");
    return text;
}

// keys may be non-empty even when problem is set, which lets readVault tell a partly readable
// vault from one with nothing to give.
struct DecodedVault {
    QMap<QString, QString> keys;
    // Empty when the text decoded whole: a JSON object whose members are all texts.
    QString problem;
};

void readMembers(const QJsonObject& object, DecodedVault& decoded)
{
    for (auto member = object.begin(); member != object.end(); ++member) {
        // A member that is not a text is dropped and noted while the others are still taken; with
        // several such members, only the last one's key stays in problem.
        if (member.value().isString())
            decoded.keys.insert(member.key(), member.value().toString());
        else
            decoded.problem = QStringLiteral("the member \"%1\" is not a text").arg(member.key());
    }
}

std::optional<QJsonObject> objectFrom(const QByteArray& utf8)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The whole members of a vault that was cut short or has something after its end: the longest
// beginning that closes as an object, either where the parser stopped or before a comma between
// members. A member cut in the middle is never taken: its key would be wrong.
std::optional<QJsonObject> wholeMembersOf(const QByteArray& utf8, int errorOffset)
{
    // Only text that begins an object can hold members; leading spaces are allowed, so an array or
    // plain text gives nothing.
    if (!utf8.trimmed().startsWith('{'))
        return std::nullopt;
    // First try: the text up to where the parser stopped, which answers when that beginning is
    // already a whole object.
    if (auto object = objectFrom(utf8.left(errorOffset)))
        return object;
    // Second try: a text cut right after a member's value lacks only the closing brace.
    if (auto object = objectFrom(utf8 + '}'))
        return object;
    // A vault holds a few providers; a text with very many separators is not one.
    int tries = 0;
    // Last try, walking the commas from the end backwards; each cut drops the trailing, possibly
    // half-written member. For {"a":"1","b":"2 the brace test fails because the string stays open,
    // and the cut at the last comma gives {"a":"1"}, so only a is kept. A comma inside a text
    // gives a cut that does not parse, and the loop moves on.
    for (qsizetype at = utf8.lastIndexOf(','); at > 0 && tries < 256; at = utf8.lastIndexOf(',', at - 1), ++tries) {
        if (auto object = objectFrom(utf8.left(at) + '}'))
            return object;
    }
    return std::nullopt;
}

DecodedVault decodeVault(const QString& text)
{
    DecodedVault decoded;
    // The parser's offset counts these UTF-8 bytes, so wholeMembersOf cuts the same array.
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (const auto object = wholeMembersOf(utf8, parseError.offset))
            readMembers(*object, decoded);
        // Set after readMembers, so a salvaged text always reports the parse error; the recovered
        // keys stay in decoded.keys.
        decoded.problem = QStringLiteral("not JSON: %1").arg(parseError.errorString());
        return decoded;
    }
    // Valid JSON that is not an object gives no keys, which readVault treats as a vault with
    // nothing readable.
    if (!document.isObject()) {
        decoded.problem = QStringLiteral("not a JSON object");
        return decoded;
    }
    // A valid {} decodes whole with no keys: an empty vault, not an unreadable one.
    readMembers(document.object(), decoded);
    return decoded;
}

} // namespace

// Without a clock, copies of unreadable vaults are dated by systemClock().
KeychainManager::KeychainManager(UserDefaults& defaults, std::unique_ptr<SecretStore> store, Clock clock)
    : m_defaults(defaults)
    , m_store(std::move(store))
    , m_clock(clock ? std::move(clock) : systemClock())
{
}

KeychainManager::~KeychainManager() = default;

std::unique_ptr<SecretStore> KeychainManager::makeStore(const QString& serviceName, bool demoMode, bool runningUnitTests)
{
    // Demo runs and unit tests never touch the desktop keyring.
    if (demoMode || runningUnitTests)
        return std::make_unique<InMemorySecretStore>();
    return std::make_unique<LibsecretSecretStore>(serviceName);
}

QString KeychainManager::unreadableVaultAccount(const QDateTime& time)
{
    return QLatin1String(vaultAccount) + QStringLiteral(".unreadable-") + IsoDate::format(time);
}

std::optional<QString> KeychainManager::readItem(const QString& account, bool synchronizable, QString* error)
{
    // Callers take an empty answer with no error as "not there", and an empty answer with an error
    // as "not known".
    return m_store->read(account, synchronizable, error);
}

bool KeychainManager::saveItem(const QString& account, const QString& data, bool synchronizable, QString* error)
{
    // Checked before anything is written, so a refused text leaves both buckets as they were.
    if (data.contains(QChar(0))) {
        setError(error, nulRefusal());
        return false;
    }
    // Text that cannot be written as UTF-8 (a lone surrogate) is refused rather than altered.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // Only the encoder's error flag matters; the bytes are discarded and the store gets the
    // original text.
    [[maybe_unused]] const QByteArray bytes = encoder.encode(data);
    if (encoder.hasError()) {
        setError(error, QStringLiteral("The text cannot be stored: it is not valid Unicode."));
        return false;
    }

    // The other bucket's copy goes only after the new item is in place; if it cannot be removed
    // it holds an older text but loses nothing.
    if (m_store->write(account, data, synchronizable, error)) {
        // The removal's own error is not passed on, because the save has already succeeded.
        m_store->remove(account, !synchronizable);
        return true;
    }
    // A failed synchronised write is tried again locally, and then the synchronised copy, which
    // may be older, is removed. A failed local write is not retried.
    if (synchronizable && m_store->write(account, data, false, error)) {
        m_store->remove(account, true);
        return true;
    }
    return false;
}

bool KeychainManager::deleteItem(const QString& account, bool synchronizable, QString* error)
{
    return m_store->remove(account, synchronizable, error);
}

bool KeychainManager::isICloudSyncEnabled() const
{
    // An unset setting counts as on; only an explicit false picks the local bucket.
    const QString key = QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled);
    if (!m_defaults.object(key).isValid())
        return true;
    return m_defaults.boolValue(key);
}

std::optional<QString> KeychainManager::readPreferredThenOther(const QString& account, QString* error)
{
    const bool preferred = isICloudSyncEnabled();
    QString failure;
    if (auto text = readItem(account, preferred, &failure))
        return text;
    // A bucket that could not be read might hold the item: the answer is a failure, not "none".
    if (!failure.isEmpty()) {
        setError(error, failure);
        return std::nullopt;
    }
    // Reached only when the preferred bucket answered that it holds nothing; a failure of the
    // other bucket goes to the caller.
    return readItem(account, !preferred, error);
}

KeychainManager::VaultRead KeychainManager::readVault()
{
    VaultRead read;
    // An item in neither bucket leaves everything empty, which callers take as an empty vault.
    const auto text = readPreferredThenOther(QLatin1String(vaultAccount), &read.failure);
    if (!text)
        return read;
    const DecodedVault decoded = decodeVault(*text);
    read.keys = decoded.keys;
    if (decoded.problem.isEmpty())
        return read;
    // Nothing salvaged means unreadable. getAPIKey, deleteAPIKey and migrateLegacyOpenAIKey then
    // leave the stored item as it is.
    if (read.keys.isEmpty()) {
        read.unreadable = true;
        qCWarning(lcStorage).noquote() << QStringLiteral("KeychainManager: not one key of the key vault can be read (%1); it is left as it is")
                                              .arg(decoded.problem);
    } else {
        qCWarning(lcStorage).noquote() << QStringLiteral("KeychainManager: the key vault could not be read whole (%1); its %2 readable keys are used")
                                              .arg(decoded.problem)
                                              .arg(read.keys.size());
    }
    return read;
}

QMap<QString, QString> KeychainManager::loadVault(QString* error)
{
    VaultRead read = readVault();
    // A key-ring failure takes precedence over the unreadable note, since with a failure nothing
    // about the vault is known.
    if (!read.failure.isEmpty())
        setError(error, read.failure);
    else if (read.unreadable)
        setError(error, QLatin1String(unreadableVaultMessage));
    return read.keys;
}

bool KeychainManager::keepUnreadableVaultsAside(std::initializer_list<bool> buckets, QString* error)
{
    const QString account = QLatin1String(vaultAccount);
    for (const bool bucket : buckets) {
        QString failure;
        const auto text = readItem(account, bucket, &failure);
        // A bucket that cannot be read might hold a damaged vault that the coming write would
        // overwrite, so the save is refused.
        if (!failure.isEmpty()) {
            setError(error, QStringLiteral("The stored keys could not be read (%1), so nothing was saved.").arg(failure));
            return false;
        }
        if (!text)
            continue;
        const DecodedVault decoded = decodeVault(*text);
        if (decoded.problem.isEmpty())
            continue;
        // Dated in UTC and written to the same bucket as the vault it copies. The damaged item
        // itself stays until the following save overwrites it.
        const QString aside = unreadableVaultAccount(m_clock().toUTC());
        if (!m_store->write(aside, *text, bucket, &failure)) {
            qCWarning(lcStorage).noquote() << QStringLiteral("KeychainManager: the key vault could not be read whole (%1) and could not be kept aside (%2); "
                                                   "it was left as it is")
                                        .arg(decoded.problem, failure);
            setError(error, QStringLiteral("The stored keys could not be read whole and could not be kept aside (%1), so nothing was "
                                           "saved.")
                                .arg(failure));
            return false;
        }
        qCWarning(lcStorage).noquote() << QStringLiteral("KeychainManager: the key vault could not be read whole (%1); it was kept as the item \"%2\" "
                                               "before a new vault was written")
                                    .arg(decoded.problem, aside);
    }
    return true;
}

bool KeychainManager::saveVault(const QMap<QString, QString>& vault, QString* error)
{
    QJsonObject object;
    for (auto entry = vault.cbegin(); entry != vault.cend(); ++entry) {
        // Every entry is checked before any store call, so a refused vault changes nothing.
        if (entry.key().contains(QChar(0)) || entry.value().contains(QChar(0))) {
            setError(error, nulRefusal());
            return false;
        }
        object.insert(entry.key(), entry.value());
    }
    // Both buckets are checked, because saveItem writes the preferred one and then removes the
    // other, and a damaged vault in either would otherwise be lost.
    if (!keepUnreadableVaultsAside({isICloudSyncEnabled(), !isICloudSyncEnabled()}, error))
        return false;
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return saveItem(QLatin1String(vaultAccount), text, isICloudSyncEnabled(), error);
}

void KeychainManager::moveLegacyKeyIntoVault(const QString& providerId, const QString& key, QMap<QString, QString> vault)
{
    // The map arrives by value, so the caller's copy is unchanged; a key already present for the
    // provider is replaced.
    vault.insert(providerId, key);
    // No error is asked for: after a failed save the legacy items stay and are found again next
    // time.
    if (!saveVault(vault))
        return;
    // The legacy item may sit in either bucket; the results of both removals are ignored.
    deleteItem(legacyAccount(providerId), false);
    deleteItem(legacyAccount(providerId), true);
}

std::optional<QString> KeychainManager::getAPIKey(const QString& providerId, QString* error)
{
    const VaultRead vault = readVault();
    if (!vault.failure.isEmpty()) {
        setError(error, vault.failure);
        return std::nullopt;
    }
    // A key in the vault, even one salvaged from a damaged vault, is answered without looking at
    // legacy items.
    if (const auto found = vault.keys.constFind(providerId); found != vault.keys.constEnd())
        return *found;
    QString failure;
    const auto legacy = readPreferredThenOther(legacyAccount(providerId), &failure);
    if (!legacy) {
        // With no legacy key either: an unreadable vault reports its message, otherwise the legacy
        // read's failure is reported, which is empty when the key is simply not stored.
        setError(error, vault.unreadable ? QLatin1String(unreadableVaultMessage) : failure);
        return std::nullopt;
    }
    // A vault of which nothing can be read stays as it is until the user saves a key.
    if (!vault.unreadable)
        moveLegacyKeyIntoVault(providerId, *legacy, vault.keys);
    return legacy;
}

bool KeychainManager::deleteAPIKey(const QString& providerId, QString* error)
{
    QString failure;
    // loadVault's error also covers an unreadable vault, so nothing is deleted or written over it.
    QMap<QString, QString> vault = loadVault(&failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    vault.remove(providerId);
    // The legacy items go before the vault is saved, and their results are ignored; the answer
    // reflects the vault write alone.
    deleteItem(legacyAccount(providerId), false);
    deleteItem(legacyAccount(providerId), true);
    return saveVault(vault, error);
}

void KeychainManager::migrateLegacyOpenAIKey()
{
    const QString provider = QLatin1String(openAIProviderId);
    QString failure;
    const QMap<QString, QString> vault = loadVault(&failure);
    // Stops on any vault error, including the unreadable note, and when the vault already has this
    // provider's key, so the legacy key never replaces it.
    if (!failure.isEmpty() || vault.contains(provider))
        return;
    if (const auto legacy = readPreferredThenOther(legacyAccount(provider), &failure))
        moveLegacyKeyIntoVault(provider, *legacy, vault);
}

bool KeychainManager::migrateVault(bool toSynchronizable, QString* error)
{
    const QString account = QLatin1String(vaultAccount);
    QString failure;
    // Only the bucket being left is read; a vault already in the target bucket is touched only by
    // the keep-aside step.
    const auto vault = readItem(account, !toSynchronizable, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    if (!vault)
        return true;
    // Saving into the target bucket also removes the copy in the other bucket once written; the
    // text moves unchanged, whether or not it decodes, and what it replaces is kept if unreadable.
    if (!keepUnreadableVaultsAside({toSynchronizable}, error))
        return false;
    // A move into the synchronised bucket that cannot be written there falls back to saveItem's
    // local retry, which leaves the vault local.
    return saveItem(account, *vault, toSynchronizable, error);
}

void KeychainManager::stopWaiting()
{
    m_store->stopWaiting();
}
