#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <optional>

class KeychainManager;
class NotificationCenter;
class OpenAIService;
class UserDefaults;

// The connection of the one AI provider, OpenAI: its key in the credential vault, the test request
// that proves the key, and the verified flag quillvoice_provider_verified_openai that every AI
// feature consults. Clearing the flag removes the key; nothing stores false.
//
// The vault is only touched on this object's own worker thread, one call after another, so the
// main thread never waits for the key-ring (which may take until its time-out) and a save and a
// removal never interleave. Every coroutine resumes on the main thread.
//
// A test request outlives the page that started it: its outcome is applied here, but only while
// the vault still holds the key that was tested and no save or removal went through this object
// since it started; otherwise it changes nothing.
//
// "providerConfigurationChanged" (user info "providerId" "openai", "action" "saved" or "deleted")
// is posted after a successful test request and after a removal.
class ProviderConnection : public QObject {
    Q_OBJECT
public:
    static constexpr char providerId[] = "openai";
    // The one message of the test request.
    static constexpr char testMessage[] = "Hello";

    // What the detail page finds when shown.
    struct KeyCheck {
        // A verified key is stored: the flag is set and the vault holds a key.
        bool stored = false;
        // Why the saved keys could not be read, as the page shows it; empty when they could.
        QString problem;
    };

    struct TestOutcome {
        bool succeeded = false;
        // The error's own text when the request failed.
        QString message;
        // False when the key changed while the request ran: the flag was left alone.
        bool applied = false;
    };

    ProviderConnection(UserDefaults& defaults, NotificationCenter& notifications, KeychainManager& keychain,
                       const OpenAIService& chat, QObject* parent = nullptr);
    // Waits for the vault call in progress.
    ~ProviderConnection() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ProviderConnection& shared();

    // The flag alone.
    bool isVerifiedFlagSet() const;
    // The flag and a key in the vault: what an AI feature asks before it offers itself.
    QCoro::Task<bool> isProviderVerified();
    // The stored key; a vault that cannot be read counts as holding none.
    QCoro::Task<std::optional<QString>> storedKey();
    // The key and the flag as the detail page finds them when shown. A flag without a key is
    // cleared (nothing posted); a vault that cannot be read leaves the flag alone.
    QCoro::Task<KeyCheck> checkStoredKey();
    // Sets the vault's "openai" entry to `key`, keeping the other entries; true when written. A
    // stored vault of which no key can be read is kept aside and replaced by one with this key.
    QCoro::Task<bool> storeKey(QString key);
    // Sends the test request and applies its outcome (see the class comment). The chat client
    // reads the key from the vault itself.
    QCoro::Task<TestOutcome> testKey(QString key);
    // Removes the key (vault entry and the older per-provider items) and the flag, then posts
    // "deleted". A vault write that fails is logged; the flag goes in any case.
    QCoro::Task<> deleteKey();
    // Moves a key of the older per-provider item into the vault; when the vault then holds a key,
    // sets the flag without a test request. True when a key was found.
    QCoro::Task<bool> restoreKey();

signals:
    // The verified flag was set or removed.
    void verifiedFlagChanged(bool isSet);

private:
    struct KeyRead {
        std::optional<QString> key;
        QString error;
    };
    QCoro::Task<KeyRead> readKey();
    void setFlag(bool isSet);
    void postChange(const QString& action);

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    KeychainManager& m_keychain;
    const OpenAIService& m_chat;
    // Counts the saves and removals started here; a test request compares it before applying.
    quint64 m_keyChanges = 0;
    QThreadPool m_keyring;
};
