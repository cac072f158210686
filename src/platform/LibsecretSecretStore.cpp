#include "platform/LibsecretSecretStore.h"

// GLib's headers use `signals` as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QStringDecoder>

#include <climits>
#include <optional>
#include <system_error>
#include <thread>

namespace {

const char* const kSynchronizableValue[] = {"false", "true"};

const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.quillvoice.GenericPassword";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[2] = {"synchronizable", SECRET_SCHEMA_ATTRIBUTE_BOOLEAN};
        value.attributes[3] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// The table points into `service` and `account`, which must outlive it.
Attributes attributesFor(const QByteArray& service, const QByteArray& account, bool synchronizable)
{
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    g_hash_table_insert(table.get(), const_cast<char*>("synchronizable"), const_cast<char*>(kSynchronizableValue[synchronizable ? 1 : 0]));
    return table;
}

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

enum class Operation { lookup, store, clear };

// One request to the Secret Service: what to do, and what came of it.
struct Request {
    Operation operation = Operation::lookup;
    QByteArray service, account, collection, label, secret;
    bool synchronizable = false;
    std::chrono::milliseconds timeout{0};

    // Written under the mutex of the store's Calls.
    bool done = false;
    bool succeeded = false;
    std::optional<QByteArray> value;
    QString error;
};

// What the request's own main context collects from libsecret.
struct Outcome {
    Operation operation;
    bool complete = false;
    gchar* secret = nullptr;
    gboolean succeeded = FALSE;
    GError* error = nullptr;
};

void onFinished(GObject*, GAsyncResult* result, gpointer data)
{
    auto* outcome = static_cast<Outcome*>(data);
    switch (outcome->operation) {
    case Operation::lookup:
        outcome->secret = secret_password_lookup_finish(result, &outcome->error);
        outcome->succeeded = outcome->error == nullptr;
        break;
    case Operation::store:
        outcome->succeeded = secret_password_store_finish(result, &outcome->error);
        break;
    case Operation::clear:
        // Answers false both when nothing matched and on failure; only the error tells them apart.
        secret_password_clear_finish(result, &outcome->error);
        outcome->succeeded = outcome->error == nullptr;
        break;
    }
    outcome->complete = true;
}

// Runs the request to its end on a main context of its own, so that libsecret's replies arrive
// on this thread only. The request is never cancelled: dismissing an open unlock prompt from
// here makes gnome-keyring fail, and a prompt left open still lets the user unlock the key-ring.
Outcome perform(const Request& request)
{
    Outcome outcome{request.operation};
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);

    const Attributes attributes = attributesFor(request.service, request.account, request.synchronizable);
    switch (request.operation) {
    case Operation::lookup:
        secret_password_lookupv(itemSchema(), attributes.get(), nullptr, onFinished, &outcome);
        break;
    case Operation::store:
        secret_password_storev(itemSchema(), attributes.get(), request.collection.isEmpty() ? SECRET_COLLECTION_DEFAULT : request.collection.constData(),
                               request.label.constData(), request.secret.constData(), nullptr, onFinished, &outcome);
        break;
    case Operation::clear:
        secret_password_clearv(itemSchema(), attributes.get(), nullptr, onFinished, &outcome);
        break;
    }
    while (!outcome.complete)
        g_main_context_iteration(context, TRUE);
    while (g_main_context_pending(context))
        g_main_context_iteration(context, FALSE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outcome;
}

} // namespace

// The requests still running; shared with their threads, which may outlive the store.
struct LibsecretSecretStore::Calls {
    std::mutex mutex;
    std::condition_variable changed;
    // A request went past its time-out and no request has succeeded since: an unlock prompt was
    // left open, and later calls first look whether the key-ring is still locked.
    bool knownLocked = false;
    // stopWaiting() was called.
    bool stopped = false;
};

namespace {

// The Secret Service's own answer to "is it locked?", asked without opening a prompt; each
// question waits at most the clock's question time-out.
GVariant* askSecretService(GDBusConnection* bus, std::chrono::milliseconds timeout, const char* path, const char* interface, const char* method,
                           GVariant* parameters, const GVariantType* replyType)
{
    const int timeoutMs = timeout.count() >= INT_MAX ? G_MAXINT : int(timeout.count());
    return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE,
                                       timeoutMs, nullptr, nullptr);
}

// The object path of the collection new items go into: `collection` when it is a path, else the
// collection of that alias ("default" when empty).
std::optional<QByteArray> collectionPath(GDBusConnection* bus, std::chrono::milliseconds timeout, const QByteArray& collection)
{
    if (collection.startsWith('/'))
        return collection;
    const QByteArray alias = collection.isEmpty() ? QByteArrayLiteral("default") : collection;
    GVariant* reply = askSecretService(bus, timeout, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                                       g_variant_new("(s)", alias.constData()), G_VARIANT_TYPE("(o)"));
    if (!reply)
        return std::nullopt;
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    const QByteArray result(path);
    g_variant_unref(reply);
    return result;
}

// Whether what the request needs is locked, as the Secret Service says without a prompt: for a
// write the collection it goes into, else the items it would find. No answer counts as locked.
bool stillLocked(const Request& request, std::chrono::milliseconds timeout)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return true;
    bool locked = true;
    if (request.operation == Operation::store) {
        if (const std::optional<QByteArray> path = collectionPath(bus, timeout, request.collection); path && *path != "/") {
            if (GVariant* reply = askSecretService(bus, timeout, path->constData(), "org.freedesktop.DBus.Properties", "Get",
                                                   g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"))) {
                GVariant* value = nullptr;
                g_variant_get(reply, "(v)", &value);
                locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
                g_variant_unref(value);
                g_variant_unref(reply);
            }
        }
    } else {
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", request.service.constData());
        g_variant_builder_add(&attributes, "{ss}", "account", request.account.constData());
        g_variant_builder_add(&attributes, "{ss}", "synchronizable", kSynchronizableValue[request.synchronizable ? 1 : 0]);
        if (GVariant* reply = askSecretService(bus, timeout, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                                               g_variant_new("(@a{ss})", g_variant_builder_end(&attributes)), G_VARIANT_TYPE("(aoao)"))) {
            GVariant* lockedItems = g_variant_get_child_value(reply, 1);
            locked = g_variant_n_children(lockedItems) > 0;
            g_variant_unref(lockedItems);
            g_variant_unref(reply);
        }
    }
    g_object_unref(bus);
    return locked;
}

// Starts the request on its own thread and waits for it at most its time-out. While the key-ring
// is known to be locked, a request whose items are still locked does not start: it would only
// open another prompt and wait again.
bool run(const std::shared_ptr<LibsecretSecretStore::Calls>& calls, LibsecretSecretStore::Clock& clock, const std::shared_ptr<Request>& request)
{
    bool knownLocked = false;
    {
        std::lock_guard lock(calls->mutex);
        if (calls->stopped) {
            request->error = QString::fromLatin1(LibsecretSecretStore::stoppedMessage);
            return false;
        }
        knownLocked = calls->knownLocked;
    }
    if (knownLocked && stillLocked(*request, clock.questionTimeout())) {
        request->error = QString::fromLatin1(LibsecretSecretStore::lockedMessage);
        return false;
    }
    try {
        std::thread([calls, request] {
            Outcome outcome = perform(*request);
            std::lock_guard lock(calls->mutex);
            if (outcome.error) {
                request->error = QString::fromUtf8(outcome.error->message);
                g_error_free(outcome.error);
            }
            request->succeeded = outcome.succeeded && !outcome.error;
            if (outcome.secret) {
                request->value = QByteArray(outcome.secret);
                secret_password_free(outcome.secret);
            }
            if (request->succeeded)
                calls->knownLocked = false;
            request->done = true;
            calls->changed.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        std::lock_guard lock(calls->mutex);
        request->done = true;
        request->error = QString::fromLocal8Bit(error.what());
        return false;
    }

    std::unique_lock lock(calls->mutex);
    clock.waitFor(lock, calls->changed, request->timeout, [&] { return request->done || calls->stopped; });
    if (request->done)
        return request->succeeded;
    if (calls->stopped) {
        request->error = QString::fromLatin1(LibsecretSecretStore::stoppedMessage);
        return false;
    }
    calls->knownLocked = true;
    request->error = QString::fromLatin1(LibsecretSecretStore::lockedMessage);
    return false;
}

} // namespace

namespace {

class SteadyClock final : public LibsecretSecretStore::Clock {
public:
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, std::chrono::milliseconds timeout,
                 const std::function<bool()>& finished) override
    {
        return changed.wait_for(lock, timeout, finished);
    }
    std::chrono::milliseconds questionTimeout() const override { return std::chrono::milliseconds(300); }
};

} // namespace

std::shared_ptr<LibsecretSecretStore::Clock> LibsecretSecretStore::steadyClock()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

LibsecretSecretStore::LibsecretSecretStore(const QString& service, std::chrono::milliseconds timeout, const QString& collection,
                                           std::shared_ptr<Clock> clock)
    : m_service(service.toUtf8())
    , m_timeout(timeout)
    , m_collection(collection.toUtf8())
    , m_clock(std::move(clock))
    , m_calls(std::make_shared<Calls>())
{
}

LibsecretSecretStore::~LibsecretSecretStore() = default;

void LibsecretSecretStore::stopWaiting()
{
    std::lock_guard lock(m_calls->mutex);
    m_calls->stopped = true;
    m_calls->changed.notify_all();
}

namespace {

std::shared_ptr<Request> makeRequest(Operation operation, const QByteArray& service, const QString& account, bool synchronizable,
                                     std::chrono::milliseconds timeout)
{
    auto request = std::make_shared<Request>();
    request->operation = operation;
    request->service = service;
    request->account = account.toUtf8();
    request->synchronizable = synchronizable;
    request->timeout = timeout;
    return request;
}

} // namespace

std::optional<QString> LibsecretSecretStore::read(const QString& account, bool synchronizable, QString* error)
{
    const auto request = makeRequest(Operation::lookup, m_service, account, synchronizable, m_timeout);
    const bool succeeded = run(m_calls, *m_clock, request);
    std::lock_guard lock(m_calls->mutex);
    if (!succeeded) {
        setError(error, request->error);
        return std::nullopt;
    }
    if (!request->value)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*request->value);
    if (decoder.hasError()) {
        setError(error, QStringLiteral("the stored item is not UTF-8 text"));
        return std::nullopt;
    }
    return text;
}

bool LibsecretSecretStore::write(const QString& account, const QString& secret, bool synchronizable, QString* error)
{
    // libsecret takes the secret as a C string: a NUL would cut it short.
    if (secret.contains(QChar(0))) {
        setError(error, QStringLiteral("the secret contains a NUL character"));
        return false;
    }
    const auto request = makeRequest(Operation::store, m_service, account, synchronizable, m_timeout);
    request->collection = m_collection;
    // The label is what a key-ring manager shows; it says plainly that nothing leaves this computer.
    request->label = QStringLiteral("Quillvoice: %1%2")
                         .arg(account, synchronizable ? QStringLiteral(" (sync bucket, kept on this computer only)") : QString())
                         .toUtf8();
    request->secret = secret.toUtf8();
    const bool succeeded = run(m_calls, *m_clock, request);
    std::lock_guard lock(m_calls->mutex);
    if (!succeeded)
        setError(error, request->error.isEmpty() ? QStringLiteral("the keyring did not store the item") : request->error);
    return succeeded;
}

bool LibsecretSecretStore::remove(const QString& account, bool synchronizable, QString* error)
{
    const auto request = makeRequest(Operation::clear, m_service, account, synchronizable, m_timeout);
    const bool succeeded = run(m_calls, *m_clock, request);
    std::lock_guard lock(m_calls->mutex);
    if (!succeeded)
        setError(error, request->error);
    return succeeded;
}
