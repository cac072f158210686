#pragma once

#include <QString>

#include <optional>

// A store of small secrets (generic passwords), each named by an account and kept in one of two
// buckets: the local bucket or the synchronised bucket. The buckets are separate: an account may
// have an item in each, and an operation touches only the bucket it names.
//
// There is no cloud-synchronised key-chain on this platform: the synchronised bucket is kept on
// this computer, like the local one, and differs from it only by a mark on the item.
//
// Implementations are safe to call from any thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret of the account in the bucket; nothing when there is none or it cannot be read.
    // When it cannot be read, `error` (when given) says why; it stays untouched when there is
    // simply no such item.
    virtual std::optional<QString> read(const QString& account, bool synchronizable, QString* error = nullptr) = 0;
    // Stores the secret in the bucket, replacing that bucket's item of the account; true when
    // written, else false with the reason in `error`. The other bucket is not touched.
    virtual bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) = 0;
    // Removes the account's item from the bucket; true when it is gone or was never there, else
    // false with the reason in `error`.
    virtual bool remove(const QString& account, bool synchronizable, QString* error = nullptr) = 0;
    // From now on no call waits for the store: calls waiting now return at once, failed, and so do
    // later ones. Called as the application closes, so that exit never waits for a key-ring.
    virtual void stopWaiting() {}
};
