#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 whose running state can be copied: a copy taken after a long common prefix can be
// finished with different tails, so a fingerprint over megabytes of unchanged text followed by a
// few changed bytes costs only the tail. Digests equal QCryptographicHash's. The hashing is
// libcrypto's, which uses the processor's SHA instructions where it has them.
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    ~Sha256();

    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& bytes) { addData(bytes.constData(), bytes.size()); }
    // The 32-byte digest of everything added; the state itself is left as it was.
    QByteArray result() const;

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};
