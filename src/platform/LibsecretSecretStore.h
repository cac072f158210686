#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret: one item per
// account and bucket, found by the attributes "service", "account" and "synchronizable" ("true"
// for the synchronised bucket) in any collection, and written into the default collection (or
// the one named). The synchronised bucket is only that mark: the item stays on this computer.
//
// A locked key-ring opens an unlock prompt that may stay open for as long as the user leaves it.
// So every call runs on a thread of its own, never on the caller's (which may be the main
// thread) and under no lock of ours, and the caller waits at most the time-out: then the call
// fails with "the keyring is locked". The prompt stays open for the user to answer. From then on
// the store knows the key-ring as locked: each later call first asks the Secret Service, without
// a prompt and for a fraction of a second, whether the items or the collection it needs are still
// locked, and fails at once with the same message while they are; once they are unlocked (by the
// prompt or in any other way) calls go through again. Other failures carry libsecret's own
// message. Neither the store's end nor stopWaiting() waits for a call still running.
class LibsecretSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};
    static constexpr char lockedMessage[] = "the keyring is locked";
    static constexpr char stoppedMessage[] = "the application is closing";

    // Where the store's time-outs pass. The application's clock is the steady clock; a test hands
    // in one that moves only when the test moves it, so that a slow key-ring daemon on a busy
    // machine never meets a time-out by chance.
    class Clock {
    public:
        virtual ~Clock() = default;
        // Waits on `changed`, with `lock` held on entry and on return, until `finished()` holds or
        // `timeout` has passed on this clock; answers finished(). Whoever makes `finished()` true
        // notifies `changed` under the lock.
        virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, std::chrono::milliseconds timeout,
                             const std::function<bool()>& finished) = 0;
        // The longest the Secret Service may take to answer a question that opens no prompt
        // (whether the key-ring is still locked); no answer by then counts as locked.
        virtual std::chrono::milliseconds questionTimeout() const = 0;
    };
    // The steady clock, with a question time-out of a fraction of a second.
    static std::shared_ptr<Clock> steadyClock();

    // `service` separates this application's items from everyone else's (tests use their own).
    // `collection`: the D-Bus path or alias of the collection new items go into; empty for the
    // default collection.
    explicit LibsecretSecretStore(const QString& service, std::chrono::milliseconds timeout = defaultTimeout,
                                  const QString& collection = QString(), std::shared_ptr<Clock> clock = steadyClock());
    // Calls still running end on their own threads, unwaited.
    ~LibsecretSecretStore() override;

    QString service() const { return QString::fromUtf8(m_service); }

    std::optional<QString> read(const QString& account, bool synchronizable, QString* error = nullptr) override;
    bool write(const QString& account, const QString& secret, bool synchronizable, QString* error = nullptr) override;
    bool remove(const QString& account, bool synchronizable, QString* error = nullptr) override;
    void stopWaiting() override;

    struct Calls;

private:
    QByteArray m_service;
    std::chrono::milliseconds m_timeout;
    QByteArray m_collection;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Calls> m_calls;
};
