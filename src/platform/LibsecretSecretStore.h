#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret: one item per
// account and bucket in the default collection, found by the attributes "service", "account" and
// "synchronizable" ("true" for the synchronised bucket). The synchronised bucket is only that mark:
// the item stays on this computer.
//
// Every call is synchronous and waits for the Secret Service over D-Bus. A missing or locked
// service makes reads answer nothing and writes answer false.
class LibsecretSecretStore : public SecretStore {
public:
    // `service` separates this application's items from everyone else's (tests use their own).
    explicit LibsecretSecretStore(const QString& service);

    QString service() const { return QString::fromUtf8(m_service); }

    std::optional<QString> read(const QString& account, bool synchronizable) override;
    bool write(const QString& account, const QString& secret, bool synchronizable) override;
    bool remove(const QString& account, bool synchronizable) override;

private:
    QByteArray m_service;
    QMutex m_mutex;
};
