// The provider key vault as the key-ring hands it back: one JSON text per bucket, read, with its
// keys looked up and written again as the key screens do.
#include "FuzzSupport.h"

#include "platform/InMemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "storage/KeychainManager.h"

#include <QDir>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static UserDefaults defaults(QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("defaults.ini")));
    auto store = std::make_unique<InMemorySecretStore>();
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    // The first character picks which bucket holds the vault.
    const bool synchronised = size > 0 && (data[0] & 1);
    store->write(QString::fromLatin1(KeychainManager::vaultAccount), text, synchronised);
    KeychainManager vault(defaults, std::move(store),
                          [] { return QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC); });
    QString error;
    const QMap<QString, QString> keys = vault.loadVault(&error);
    (void)vault.getAPIKey(QString::fromLatin1(KeychainManager::openAIProviderId), &error);
    QMap<QString, QString> changed = keys;
    changed.insert(QStringLiteral("openai"), QStringLiteral("sk-test"));
    (void)vault.saveVault(changed, &error);
    (void)vault.migrateVault(!synchronised, &error);
    return 0;
}
