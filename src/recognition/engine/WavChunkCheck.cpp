#include "recognition/engine/WavChunkCheck.h"

#include <QFile>

#include <cstdint>

namespace parakeet {

namespace {

struct ChunkHeader {
    QByteArray id;
    std::int64_t size = 0;
};

// The 8-byte header of the chunk at `offset`, or false when fewer than 8 bytes remain.
bool readHeader(QFile& file, std::int64_t offset, bool bigEndian, ChunkHeader& header)
{
    if (!file.seek(offset))
        return false;
    const QByteArray bytes = file.read(8);
    if (bytes.size() != 8)
        return false;
    header.id = bytes.left(4);
    const auto byte = [&](int n) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n])); };
    const std::uint32_t size = bigEndian ? (byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7))
                                         : (byte(7) << 24 | byte(6) << 16 | byte(5) << 8 | byte(4));
    header.size = size;
    return true;
}

// libsndfile stops parsing at an identifier that is not four printable characters, and so do we.
bool isChunkId(const QByteArray& id)
{
    for (const char c : id) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
std::int64_t padded(std::int64_t size)
{
    return size + (size & 1);
}

} // namespace

QString WavChunkCheck::damage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || riff.mid(8, 4) != "WAVE")
        return {};
    const QByteArray form = riff.left(4);
    if (form != "RIFF" && form != "RIFX" && form != "RF64")
        return {};
    const bool bigEndian = form == "RIFX";
    const std::int64_t fileSize = file.size();

    // Every step moves on by at least a chunk header, so the walk ends within the file's size.
    std::int64_t offset = 12;
    ChunkHeader chunk;
    while (readHeader(file, offset, bigEndian, chunk) && isChunkId(chunk.id)) {
        const std::int64_t body = offset + 8;
        const std::int64_t end = body + chunk.size;
        if (chunk.id == "data") {
            // A data chunk cut short (or an RF64 one, whose size lives in ds64) ends the walk: its
            // samples are read up to the end of the file. An empty one may be a header never
            // updated, with the samples behind it.
            if (end > fileSize || chunk.size == 0 || form == "RF64")
                return {};
        } else if (end > fileSize) {
            return QStringLiteral("the \"%1\" chunk at byte %2 claims %3 bytes, more than the file holds")
                .arg(QString::fromLatin1(chunk.id))
                .arg(offset)
                .arg(chunk.size);
        } else if (chunk.id == "LIST" && chunk.size >= 4) {
            // Every list's entries are walked, whatever its type: libsndfile reads the entries of a
            // list of an unknown type too, and never returns from one that runs past its list.
            std::int64_t subOffset = body + 4;
            ChunkHeader sub;
            while (subOffset + 8 <= end && readHeader(file, subOffset, bigEndian, sub)) {
                if (subOffset + 8 + sub.size > end) {
                    return QStringLiteral("an entry of the LIST chunk at byte %1 runs past the end of the list")
                        .arg(offset);
                }
                subOffset += 8 + padded(sub.size);
            }
        }
        offset = body + padded(chunk.size);
    }
    return {};
}

} // namespace parakeet
