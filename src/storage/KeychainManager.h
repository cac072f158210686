#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

class SecretStore;
class UserDefaults;

// The application's secrets: the users' API keys of the AI providers, kept together in one item
// (the vault, a JSON object from provider id to key), and the account token. Items live in the
// local bucket or in the synchronised bucket, as the user chooses; keys found as one item per
// provider (legacy items) move into the vault when first read.
//
// On this platform nothing is synchronised between computers: the "synchronised" bucket is kept
// on this computer like the local one (see SecretStore).
//
// Nothing throws: reads answer nothing or an empty vault, writes answer false, each with the
// reason in `error` when given ("the keyring is locked" when the Secret Service did not answer in
// time). A vault that does not decode whole still gives every key that can be read from it (the
// whole members of a text cut short, the members that are texts). One of which not a single key
// can be read is reported (unreadableVaultMessage) and left as it is until the user saves a key;
// before any write over a vault that does not decode whole, it is kept aside as a second item
// (see unreadableVaultAccount()). Nothing is saved while the key-ring cannot be read at all.
// Safe to call from any thread; calls on the Secret Service wait up to its time-out, so the main
// thread calls them through a worker.
class KeychainManager {
public:
    static constexpr char service[] = "com.quillvoice";
    static constexpr char vaultAccount[] = "quillvoice_cloud_provider_vault";
    static constexpr char legacyKeyPrefix[] = "quillvoice_provider_key_";
    static constexpr char authTokenAccount[] = "authToken";
    static constexpr char openAIProviderId[] = "openai";
    // The error of a stored vault of which not one key can be read.
    static constexpr char unreadableVaultMessage[] =
        "The saved keys could not be read: the key vault in the keyring is damaged. It is left as it is; saving a key here keeps a "
        "copy of it in the keyring and starts a new vault with that key.";

    // The vault as found.
    struct VaultRead {
        QMap<QString, QString> keys;
        // Why the key-ring could not be asked (locked, no Secret Service): nothing is known.
        QString failure;
        // A stored vault was found, but not one key of it can be read.
        bool unreadable = false;
    };

    // `clock` dates the copies of unreadable vaults.
    KeychainManager(UserDefaults& defaults, std::unique_ptr<SecretStore> store, Clock clock = {});
    ~KeychainManager();

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static KeychainManager& shared();
    // The store for the given situation: memory when `demoMode` or `runningUnitTests`, else the
    // desktop's Secret Service under `serviceName`.
    static std::unique_ptr<SecretStore> makeStore(const QString& serviceName, bool demoMode, bool runningUnitTests);

    // The account under which a vault that did not decode whole is kept, dated `time`:
    // "quillvoice_cloud_provider_vault.unreadable-2024-03-01T14:05:09Z".
    static QString unreadableVaultAccount(const QDateTime& time);

    // Item operations.
    std::optional<QString> readItem(const QString& account, bool synchronizable, QString* error = nullptr);
    // Stores the text in the bucket and then removes the account's item from the other bucket,
    // so a failed write never loses the item already there. A synchronised write that fails is
    // retried in the local bucket. True once the text is stored. A text with a NUL character is
    // refused: the key-ring would keep only what comes before it.
    bool saveItem(const QString& account, const QString& data, bool synchronizable, QString* error = nullptr);
    // True when the item was removed or was not there.
    bool deleteItem(const QString& account, bool synchronizable, QString* error = nullptr);

    // The preferred bucket: the synchronised one unless the user switched it off.
    bool isICloudSyncEnabled() const;

    // The vault from the preferred bucket, else the other: every key that can be read from it.
    VaultRead readVault();
    // The keys of readVault(); `error` is the key-ring's failure, or unreadableVaultMessage.
    QMap<QString, QString> loadVault(QString* error = nullptr);
    // Refuses keys with a NUL character, and writes nothing while a stored vault cannot be read.
    bool saveVault(const QMap<QString, QString>& vault, QString* error = nullptr);
    // The provider's key, moving a legacy item into the vault on the way (not into a vault of
    // which nothing can be read: that one waits for the user's next save).
    std::optional<QString> getAPIKey(const QString& providerId, QString* error = nullptr);
    // Removes the key from the vault and the legacy items; answers whether the vault was written.
    bool deleteAPIKey(const QString& providerId, QString* error = nullptr);
    void migrateLegacyOpenAIKey();
    // Moves the vault into the chosen bucket; true on success or when there was nothing to move.
    bool migrateVault(bool toSynchronizable, QString* error = nullptr);

    // As the application closes: calls waiting for the key-ring fail at once, and so do later
    // ones, so that no worker holds up the exit.
    void stopWaiting();

private:
    std::optional<QString> readPreferredThenOther(const QString& account, QString* error);
    // Puts the legacy key into the vault; the legacy items go only once the vault was written.
    void moveLegacyKeyIntoVault(const QString& providerId, const QString& key, QMap<QString, QString> vault);
    // Copies the vault of each bucket that does not decode whole to an item of its own in that
    // bucket; false (with the reason) when a vault cannot be read or its copy cannot be written.
    bool keepUnreadableVaultsAside(std::initializer_list<bool> buckets, QString* error);

    UserDefaults& m_defaults;
    std::unique_ptr<SecretStore> m_store;
    Clock m_clock;
};
