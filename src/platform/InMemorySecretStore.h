#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QMutex>

#include <utility>

// Secrets kept in the process's memory only, with the two buckets apart as in the key-chain.
// Used in demo mode and by tests; everything is gone when the process ends.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& account, bool synchronizable, QString* error = nullptr) override;
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override;
    bool remove(const QString& account, bool synchronizable, QString* error = nullptr) override;

private:
    using Key = std::pair<bool, QString>;

    QMutex m_mutex;
    QMap<Key, QString> m_items;
};
