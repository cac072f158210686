/*
 * Keeps secrets in a map keyed by the bucket flag and the account, each call holding the mutex;
 * error arguments are never written, and writes and removals always report success.
 */
#include "platform/InMemorySecretStore.h"

std::optional<QString> InMemorySecretStore::read(const QString& account, bool synchronizable, QString*)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_items.constFind(Key(synchronizable, account));
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

bool InMemorySecretStore::write(const QString& account, const QString& secret, bool synchronizable, QString*)
{
    QMutexLocker locker(&m_mutex);
    m_items.insert(Key(synchronizable, account), secret);
    return true;
}

bool InMemorySecretStore::remove(const QString& account, bool synchronizable, QString*)
{
    QMutexLocker locker(&m_mutex);
    m_items.remove(Key(synchronizable, account));
    return true;
}
