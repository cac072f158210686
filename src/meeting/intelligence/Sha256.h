#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// SHA-256 whose running state is a plain value: a copy taken after a long common prefix can be
// finished with different tails, so a fingerprint over megabytes of unchanged text followed by a
// few changed bytes costs only the tail. Digests equal QCryptographicHash's.
class Sha256 {
public:
    Sha256();

    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& bytes) { addData(bytes.constData(), bytes.size()); }
    // The 32-byte digest of everything added; the state itself is left as it was.
    QByteArray result() const;

private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0; // bytes added
};
