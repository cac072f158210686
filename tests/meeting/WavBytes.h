// Little-endian fields and the header of a 16 kHz mono 16-bit WAV file, for tests that write
// recordings byte by byte.
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace wavbytes {

inline QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

inline QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

// The 44 bytes before the samples, with the RIFF and data sizes as given.
inline QByteArray header16kMono(quint32 riffSize, quint32 dataSize)
{
    return "RIFF" + le32(riffSize) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000) + le16(2) + le16(16)
        + "data" + le32(dataSize);
}

} // namespace wavbytes
