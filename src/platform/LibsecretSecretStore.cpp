#include "platform/LibsecretSecretStore.h"

// GLib's headers use `signals` as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QStringDecoder>

#include <memory>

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

// Consumes the error; answers whether there was one.
bool failed(GError* error)
{
    if (!error)
        return false;
    g_error_free(error);
    return true;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(const QString& service)
    : m_service(service.toUtf8())
{
}

std::optional<QString> LibsecretSecretStore::read(const QString& account, bool synchronizable)
{
    QMutexLocker locker(&m_mutex);
    const QByteArray accountBytes = account.toUtf8();
    const Attributes attributes = attributesFor(m_service, accountBytes, synchronizable);
    GError* error = nullptr;
    gchar* secret = secret_password_lookupv_sync(itemSchema(), attributes.get(), nullptr, &error);
    if (failed(error) || !secret)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(secret));
    secret_password_free(secret);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool LibsecretSecretStore::write(const QString& account, const QString& secret, bool synchronizable)
{
    QMutexLocker locker(&m_mutex);
    const QByteArray accountBytes = account.toUtf8();
    const Attributes attributes = attributesFor(m_service, accountBytes, synchronizable);
    // The label is what a key-ring manager shows; it says plainly that nothing leaves this computer.
    const QByteArray label = QStringLiteral("Quillvoice: %1%2")
                                 .arg(account, synchronizable ? QStringLiteral(" (sync bucket, kept on this computer only)") : QString())
                                 .toUtf8();
    const QByteArray secretBytes = secret.toUtf8();
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_sync(itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                        secretBytes.constData(), nullptr, &error);
    return !failed(error) && stored;
}

bool LibsecretSecretStore::remove(const QString& account, bool synchronizable)
{
    QMutexLocker locker(&m_mutex);
    const QByteArray accountBytes = account.toUtf8();
    const Attributes attributes = attributesFor(m_service, accountBytes, synchronizable);
    GError* error = nullptr;
    // Answers false both when nothing matched and on failure; only the error tells them apart.
    secret_password_clearv_sync(itemSchema(), attributes.get(), nullptr, &error);
    return !failed(error);
}
