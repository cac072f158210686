// The vault against the desktop's real Secret Service. Runs inside the private test session
// (its own session bus and key-ring daemon); every item lives under a service name of its own and
// is removed again at the end.
#include "platform/LibsecretSecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"

#include "ManualSecretStoreClock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The key-ring daemon's own calls for a collection with a known password, so that the test can
// lock and unlock a collection of its own without any dialog.
#define SECRET_API_SUBJECT_TO_CHANGE
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

constexpr bool kSync = true;
constexpr bool kLocal = false;
const QString kVault = QLatin1String(KeychainManager::vaultAccount);
const QString kLegacyOpenAI = QStringLiteral("quillvoice_provider_key_openai");
const QString kToken = QLatin1String(KeychainManager::authTokenAccount);

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session (scripts/test-session.sh)";
        ASSERT_TRUE(probe.write(QStringLiteral("probe"), QStringLiteral("ok"), kLocal)) << "the Secret Service does not answer";
        ASSERT_TRUE(probe.remove(QStringLiteral("probe"), kLocal));
    }

    void TearDown() override
    {
        for (const QString& account : {kVault, kLegacyOpenAI, kToken}) {
            for (const bool bucket : {kSync, kLocal}) {
                EXPECT_TRUE(probe.remove(account, bucket));
                EXPECT_EQ(probe.read(account, bucket), std::nullopt);
            }
        }
    }

    KeychainManager makeKeychain() { return KeychainManager(defaults, std::make_unique<LibsecretSecretStore>(service, LibsecretSecretStore::defaultTimeout, QString(), clock)); }

    const QString service = QStringLiteral("com.quillvoice.tests.") + UuidText::makeUpper();
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    // Its time-outs never pass: a slow daemon is waited for.
    std::shared_ptr<testsupport::ManualSecretStoreClock> clock = std::make_shared<testsupport::ManualSecretStoreClock>();
    LibsecretSecretStore probe{service, LibsecretSecretStore::defaultTimeout, QString(), clock};
};

// A collection of the test's own in the session's gnome-keyring, created unlocked with a
// password and deleted at the end.
class OwnCollection {
public:
    OwnCollection()
    {
        GError* error = nullptr;
        m_service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (!m_service) {
            m_failure = QString::fromUtf8(error->message);
            g_error_free(error);
            return;
        }
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string("Quillvoice test"));
        GVariant* reply = keyringCall("CreateWithMasterPassword", g_variant_new("(@a{sv}@(oayays))", g_variant_builder_end(&properties), password()),
                                      G_VARIANT_TYPE("(o)"));
        if (reply) {
            const gchar* path = nullptr;
            g_variant_get(reply, "(&o)", &path);
            m_path = QByteArray(path);
            g_variant_unref(reply);
        }
    }

    ~OwnCollection()
    {
        if (m_path.isEmpty()) {
            if (m_service)
                g_object_unref(m_service);
            return;
        }
        unlock();
        if (GVariant* reply = call(m_path.constData(), "org.freedesktop.Secret.Collection", "Delete", nullptr, G_VARIANT_TYPE("(o)")))
            g_variant_unref(reply);
        g_object_unref(m_service);
    }

    QString failure() const { return m_failure; }
    QString path() const { return QString::fromUtf8(m_path); }
    GDBusConnection* connection() const { return g_dbus_proxy_get_connection(G_DBUS_PROXY(m_service)); }

    bool lock()
    {
        const gchar* paths[] = {m_path.constData(), nullptr};
        GError* error = nullptr;
        gchar** lockedPaths = nullptr;
        const gint locked = secret_service_lock_dbus_paths_sync(m_service, paths, nullptr, &lockedPaths, &error);
        g_strfreev(lockedPaths);
        if (error) {
            m_failure = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        return locked == 1;
    }

    bool unlock()
    {
        GVariant* reply = keyringCall("UnlockWithMasterPassword", g_variant_new("(o@(oayays))", m_path.constData(), password()), nullptr);
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

private:
    GVariant* password()
    {
        SecretValue* value = secret_value_new("collection password", -1, "text/plain");
        GVariant* encoded = secret_service_encode_dbus_secret(m_service, value);
        secret_value_unref(value);
        return encoded;
    }

    GVariant* keyringCall(const char* method, GVariant* parameters, const GVariantType* replyType)
    {
        return call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", method, parameters, replyType);
    }

    GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters, const GVariantType* replyType)
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(m_service)), "org.freedesktop.secrets", path, interface,
                                                      method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (error) {
            m_failure = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        return reply;
    }

    SecretService* m_service = nullptr;
    QByteArray m_path;
    QString m_failure;
};

// Stands in for the desktop's password dialog while it lives: the key-ring daemon asks this
// process, under the prompter's bus name, to show its unlock prompts, and hears back only when
// the test dismisses them, as from a dialog the user leaves open until then. (The real dialog
// would sit on the test session's display and take its keyboard.) Left unanswered, each question
// would end after D-Bus's 25 s of real time and the daemon, which shows one prompt at a time,
// would hold the next prompt back until then, however slow the machine.
class UnansweredPrompter {
public:
    UnansweredPrompter()
    {
        GError* error = nullptr;
        if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
            m_connection = g_dbus_connection_new_for_address_sync(
                address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        if (error)
            g_error_free(error);
        if (!m_connection)
            return;
        m_filter = g_dbus_connection_add_filter(m_connection, &UnansweredPrompter::hold, m_questions, [](gpointer questions) {
            delete static_cast<Questions*>(questions);
        });
        GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", kName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            m_owned = result == 1; // the primary owner
            g_variant_unref(reply);
        }
    }

    ~UnansweredPrompter()
    {
        if (!m_connection)
            return;
        dismiss();
        if (m_owned) {
            if (GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                              "ReleaseName", g_variant_new("(s)", kName), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                              5000, nullptr, nullptr))
                g_variant_unref(reply);
        }
        g_dbus_connection_remove_filter(m_connection, m_filter);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    UnansweredPrompter(const UnansweredPrompter&) = delete;
    UnansweredPrompter& operator=(const UnansweredPrompter&) = delete;

    bool owned() const { return m_owned; }
    // How many questions of the daemon's prompts arrived.
    int questions() const
    {
        std::lock_guard lock(m_questions->mutex);
        return m_questions->count;
    }
    // Answers every open question as a dialog the user closed: the daemon ends those prompts.
    void dismiss()
    {
        std::vector<GDBusMessage*> open;
        {
            std::lock_guard lock(m_questions->mutex);
            open.swap(m_questions->open);
        }
        for (GDBusMessage* question : open) {
            GDBusMessage* answer = g_dbus_message_new_method_error_literal(question, "org.freedesktop.DBus.Error.Failed", "dismissed");
            g_dbus_connection_send_message(m_connection, answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
            g_object_unref(answer);
            g_object_unref(question);
        }
    }

private:
    static constexpr char kName[] = "org.gnome.keyring.SystemPrompter";

    struct Questions {
        std::mutex mutex;
        int count = 0;
        std::vector<GDBusMessage*> open;
    };

    // Runs on the connection's own thread.
    static GDBusMessage* hold(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL
            && g_str_has_prefix(g_dbus_message_get_path(message) ? g_dbus_message_get_path(message) : "", "/org/gnome/keyring/Prompter")) {
            auto* questions = static_cast<Questions*>(data);
            std::lock_guard lock(questions->mutex);
            ++questions->count;
            questions->open.push_back(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* m_connection = nullptr;
    guint m_filter = 0;
    bool m_owned = false;
    // Freed with the filter, which may still run on the connection's thread after removal.
    Questions* m_questions = new Questions;
};

// A call of the store on a thread of its own, so that the test can move the clock while it waits.
class BackgroundCall {
public:
    explicit BackgroundCall(std::function<bool(QString*)> call)
        : m_thread([this, call = std::move(call)] {
            m_succeeded = call(&m_error);
            m_done = true;
        })
    {
    }
    ~BackgroundCall() { m_thread.join(); }
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    bool done() const { return m_done; }
    // Waits for the call's end.
    bool succeeded(QString* error)
    {
        m_thread.join();
        m_thread = std::thread([] {});
        *error = m_error;
        return m_succeeded;
    }

private:
    std::atomic<bool> m_done = false;
    bool m_succeeded = false;
    QString m_error;
    std::thread m_thread;
};

// Long enough for any answer of the key-ring daemon on a busy machine: it only bounds a test that
// would otherwise hang.
constexpr int kDaemonAnswerMs = 120000;

// The time-out of the stores that meet the locked key-ring, on the test's clock.
constexpr std::chrono::milliseconds kTimeout{1000};

} // namespace

TEST_F(SecretServiceTest, ALockedKeyringFailsEachCallAfterItsTimeOut)
{
    OwnCollection collection;
    ASSERT_FALSE(collection.path().isEmpty()) << collection.failure().toStdString();
    const auto store = [&](std::chrono::milliseconds storeTimeout = kTimeout) {
        return std::make_unique<LibsecretSecretStore>(service, storeTimeout, collection.path(), clock);
    };
    ASSERT_TRUE(store()->write(kToken, QStringLiteral("token"), kLocal));
    UnansweredPrompter prompter;
    ASSERT_TRUE(prompter.owned()) << "another password dialog is running";
    ASSERT_TRUE(collection.lock()) << collection.failure().toStdString();

    // Closing while a call waits for its prompt (with a time-out far beyond any test): the call
    // gives up at once, and so does every later one.
    {
        const auto closing = store(std::chrono::minutes(10));
        BackgroundCall call([&](QString* error) { return closing->read(kToken, kLocal, error).has_value(); });
        const bool prompted = testsupport::waitUntil([&] { return prompter.questions() > 0 && clock->waiting() == 1; }, kDaemonAnswerMs);
        closing->stopWaiting();
        QString error;
        EXPECT_FALSE(call.succeeded(&error));
        ASSERT_TRUE(prompted) << "the daemon opened no prompt";
        EXPECT_EQ(error, QStringLiteral("the application is closing"));
        EXPECT_FALSE(closing->remove(kToken, kLocal, &error));
        EXPECT_EQ(error, QStringLiteral("the application is closing"));
    }
    // Each part of the test closes the prompts it left open before the next begins.
    prompter.dismiss();

    // A call that opens an unlock prompt nobody answers fails once its time-out has passed on the
    // clock, and not before.
    const auto failsOnceItsTimeOutPasses = [&](const std::function<bool(QString*)>& run, QString* error) {
        const int questions = prompter.questions();
        BackgroundCall call(run);
        // Each call that finds the key-ring locked opens a prompt of its own.
        const bool waiting = testsupport::waitUntil([&] { return prompter.questions() > questions && clock->waiting() == 1; }, kDaemonAnswerMs);
        EXPECT_TRUE(waiting) << "the call opened no prompt, or did not wait for it";
        clock->advance(kTimeout - std::chrono::milliseconds(1));
        EXPECT_FALSE(call.done()) << "the call gave up before its time-out";
        clock->advance(std::chrono::milliseconds(1));
        return !call.succeeded(error);
    };
    // While the key-ring stays locked, a later call of the same store fails at once instead of
    // opening another prompt: it never waits on the clock.
    const auto failsAtOnce = [&](const std::function<bool(QString*)>& run, QString* error) {
        const int questions = prompter.questions();
        BackgroundCall call(run);
        const bool ended = testsupport::waitUntil([&] { return call.done(); }, kDaemonAnswerMs);
        EXPECT_TRUE(ended) << "the call waited for a prompt";
        EXPECT_EQ(prompter.questions(), questions) << "another prompt was opened";
        if (!ended)
            clock->advance(kTimeout);
        return !call.succeeded(error);
    };

    // Reading and writing open the prompt; removing is refused alike while it is open.
    const std::pair<const char*, std::function<bool(LibsecretSecretStore&, QString*)>> calls[] = {
        {"read", [](LibsecretSecretStore& store, QString* error) { return store.read(kToken, kLocal, error).has_value(); }},
        {"write", [](LibsecretSecretStore& store, QString* error) { return store.write(QStringLiteral("new item"), QStringLiteral("x"), kLocal, error); }},
        {"remove", [](LibsecretSecretStore& store, QString* error) { return store.remove(kToken, kLocal, error); }},
    };
    for (const auto& [name, run] : {calls[0], calls[1]}) {
        SCOPED_TRACE(name);
        const auto locked = store();
        const auto call = [&, &run = run](QString* error) { return run(*locked, error); };
        QString error;
        EXPECT_TRUE(failsOnceItsTimeOutPasses(call, &error));
        EXPECT_EQ(error, QStringLiteral("the keyring is locked"));
        // The prompt is still open: every kind of call is refused alike.
        for (const auto& [otherName, other] : calls) {
            SCOPED_TRACE(otherName);
            EXPECT_TRUE(failsAtOnce([&, &other = other](QString* otherError) { return other(*locked, otherError); }, &error));
            EXPECT_EQ(error, QStringLiteral("the keyring is locked"));
        }
        prompter.dismiss();
    }
    const auto waited = store();
    QString error;
    EXPECT_TRUE(failsOnceItsTimeOutPasses([&](QString* readError) { return waited->read(kToken, kLocal, readError).has_value(); }, &error));

    // The vault reports it, and writes nothing in the meantime.
    prompter.dismiss();
    KeychainManager keychain(defaults, store());
    EXPECT_TRUE(failsOnceItsTimeOutPasses(
        [&](QString* saveError) { return keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk")}}, saveError); }, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("the keyring is locked"))) << error.toStdString();

    // Once unlocked, everything is where it was, also for a store that knew it locked.
    ASSERT_TRUE(collection.unlock()) << collection.failure().toStdString();
    EXPECT_EQ(waited->read(kToken, kLocal), QStringLiteral("token"));
    EXPECT_TRUE(waited->write(QStringLiteral("after the unlock"), QStringLiteral("x"), kLocal));
    EXPECT_TRUE(waited->remove(QStringLiteral("after the unlock"), kLocal));
    const auto reopened = store();
    EXPECT_EQ(reopened->read(kToken, kLocal), QStringLiteral("token"));
    EXPECT_EQ(reopened->read(QStringLiteral("new item"), kLocal), std::nullopt);
    EXPECT_EQ(reopened->read(kVault, kSync), std::nullopt);
}

TEST_F(SecretServiceTest, KeepsTheBucketsApart)
{
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("synchronised"), kSync));
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("local"), kLocal));
    ASSERT_TRUE(probe.write(kToken, QStringLiteral("local, replaced"), kLocal));
    EXPECT_EQ(probe.read(kToken, kSync), QStringLiteral("synchronised"));
    EXPECT_EQ(probe.read(kToken, kLocal), QStringLiteral("local, replaced"));
    EXPECT_EQ(LibsecretSecretStore(QStringLiteral("com.quillvoice.tests.other"), LibsecretSecretStore::defaultTimeout, QString(), clock).read(kToken, kLocal),
              std::nullopt);

    ASSERT_TRUE(probe.remove(kToken, kSync));
    EXPECT_EQ(probe.read(kToken, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kToken, kLocal), QStringLiteral("local, replaced"));
    EXPECT_TRUE(probe.remove(kToken, kSync)) << "removing what is not there succeeds";

    // Saving through the vault puts the text in one bucket only.
    KeychainManager keychain = makeKeychain();
    ASSERT_TRUE(keychain.saveItem(kToken, QStringLiteral("tökén ✓"), kSync));
    EXPECT_EQ(probe.read(kToken, kSync), QStringLiteral("tökén ✓"));
    EXPECT_EQ(probe.read(kToken, kLocal), std::nullopt);
}

TEST_F(SecretServiceTest, MigratesALegacyKeyAndKeepsTheVaultAcrossRestarts)
{
    ASSERT_TRUE(probe.write(kLegacyOpenAI, QStringLiteral("sk-legacy"), kLocal));
    {
        KeychainManager keychain = makeKeychain();
        EXPECT_EQ(keychain.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    }
    EXPECT_EQ(probe.read(kLegacyOpenAI, kLocal), std::nullopt);
    EXPECT_EQ(probe.read(kLegacyOpenAI, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kVault, kSync), QStringLiteral("{\"openai\":\"sk-legacy\"}"));

    // A new process finds the key, and follows the vault into the local bucket.
    KeychainManager restarted = makeKeychain();
    EXPECT_EQ(restarted.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-legacy"));
    defaults.setBool(QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled), false);
    EXPECT_TRUE(restarted.migrateVault(false));
    EXPECT_EQ(probe.read(kVault, kSync), std::nullopt);
    EXPECT_EQ(probe.read(kVault, kLocal), QStringLiteral("{\"openai\":\"sk-legacy\"}"));

    EXPECT_TRUE(restarted.deleteAPIKey(QStringLiteral("openai")));
    EXPECT_EQ(makeKeychain().getAPIKey(QStringLiteral("openai")), std::nullopt);
}

TEST_F(SecretServiceTest, DemoModeKeepsKeysInMemoryOnly)
{
    {
        KeychainManager demo(defaults, KeychainManager::makeStore(service, /*demoMode*/ true, /*runningUnitTests*/ false));
        ASSERT_TRUE(demo.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-demo")}}));
        EXPECT_EQ(demo.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-demo"));
        EXPECT_EQ(probe.read(kVault, kSync), std::nullopt);
        EXPECT_EQ(probe.read(kVault, kLocal), std::nullopt);
    }
    KeychainManager demoRestarted(defaults, KeychainManager::makeStore(service, true, false));
    EXPECT_EQ(demoRestarted.getAPIKey(QStringLiteral("openai")), std::nullopt);
}
