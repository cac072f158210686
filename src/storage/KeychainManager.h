#pragma once

#include <QMap>
#include <QString>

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
// Nothing throws: reads answer nothing or an empty vault, writes answer false. Safe to call from
// any thread.
class KeychainManager {
public:
    static constexpr char service[] = "com.quillvoice";
    static constexpr char vaultAccount[] = "quillvoice_cloud_provider_vault";
    static constexpr char legacyKeyPrefix[] = "quillvoice_provider_key_";
    static constexpr char authTokenAccount[] = "authToken";
    static constexpr char openAIProviderId[] = "openai";

    KeychainManager(UserDefaults& defaults, std::unique_ptr<SecretStore> store);
    ~KeychainManager();

    // The application's vault: in memory in demo mode and in test runs, else the Secret Service.
    static KeychainManager& shared();
    // The store for the given situation: memory when `demoMode` or `runningUnitTests`, else the
    // desktop's Secret Service under `serviceName`.
    static std::unique_ptr<SecretStore> makeStore(const QString& serviceName, bool demoMode, bool runningUnitTests);

    // Item operations.
    std::optional<QString> readItem(const QString& account, bool synchronizable);
    // Stores the text in the bucket and then removes the account's item from the other bucket,
    // so a failed write never loses the item already there. A synchronised write that fails is
    // retried in the local bucket. True once the text is stored.
    bool saveItem(const QString& account, const QString& data, bool synchronizable);
    // True when the item was removed or was not there.
    bool deleteItem(const QString& account, bool synchronizable);

    // The preferred bucket: the synchronised one unless the user switched it off.
    bool isICloudSyncEnabled() const;

    // The vault from the preferred bucket, else the other; empty when missing or unreadable.
    QMap<QString, QString> loadVault();
    bool saveVault(const QMap<QString, QString>& vault);
    // The provider's key, moving a legacy item into the vault on the way.
    std::optional<QString> getAPIKey(const QString& providerId);
    // Removes the key from the vault and the legacy items; answers whether the vault was written.
    bool deleteAPIKey(const QString& providerId);
    void migrateLegacyOpenAIKey();
    // Moves the vault into the chosen bucket; true on success or when there was nothing to move.
    bool migrateVault(bool toSynchronizable);

private:
    std::optional<QString> readPreferredThenOther(const QString& account);
    // Puts the legacy key into the vault; the legacy items go only once the vault was written.
    void moveLegacyKeyIntoVault(const QString& providerId, const QString& key, QMap<QString, QString> vault);

    UserDefaults& m_defaults;
    std::unique_ptr<SecretStore> m_store;
};
