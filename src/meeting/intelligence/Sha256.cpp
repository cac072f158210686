#include "meeting/intelligence/Sha256.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

namespace {

// SHA-256 from libcrypto's built-in provider, in a library context of its own so that a
// system-wide OpenSSL configuration (a provider list without the default one, say) cannot take
// it away. Fetched once, kept for the life of the process.
const EVP_MD* sha256Digest()
{
    static const EVP_MD* const digest = [] {
        OSSL_LIB_CTX* const library = OSSL_LIB_CTX_new();
        if (!library || !OSSL_PROVIDER_load(library, "default"))
            return static_cast<EVP_MD*>(nullptr);
        return EVP_MD_fetch(library, "SHA2-256", nullptr);
    }();
    return digest;
}

// With the built-in provider, SHA-256 fails only when memory runs out.
void check(bool succeeded)
{
    if (!succeeded)
        qBadAlloc();
}

EVP_MD_CTX* newContext()
{
    EVP_MD_CTX* const context = EVP_MD_CTX_new();
    check(context != nullptr);
    return context;
}

} // namespace

void Sha256::ContextFree::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256()
    : m_context(newContext())
{
    const EVP_MD* const digest = sha256Digest();
    check(digest && EVP_DigestInit_ex(m_context.get(), digest, nullptr) == 1);
}

Sha256::Sha256(const Sha256& other)
    : m_context(newContext())
{
    check(EVP_MD_CTX_copy_ex(m_context.get(), other.m_context.get()) == 1);
}

Sha256& Sha256::operator=(const Sha256& other)
{
    if (this != &other)
        check(EVP_MD_CTX_copy_ex(m_context.get(), other.m_context.get()) == 1);
    return *this;
}

Sha256::~Sha256() = default;

void Sha256::addData(const char* data, qsizetype size)
{
    if (size > 0)
        check(EVP_DigestUpdate(m_context.get(), data, static_cast<size_t>(size)) == 1);
}

QByteArray Sha256::result() const
{
    const Sha256 finishing = *this;
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(finishing.m_context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) == 1 && length == 32);
    return digest;
}
