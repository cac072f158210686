/*
 * Reads and writes the file of packed weight matrices: the writer packs each matrix a layer asks
 * for, appends it as a zero-padded block, and `finish` then appends the JSON index, its length and
 * the magic. `open` maps a finished file read-only, checks the trailer, the index, the layout name
 * and the checkpoint fingerprint, then hashes every block on the pool and marks the intact ones.
 * `obtain` either returns borrowed weights that point into the mapping or calls `pack`, and counts
 * which of the two it did. The mapping is shared, so it stays mapped while any borrowed weights
 * still use it. For the writer, every `obtain` call must come before `finish`.
 */
#include "recognition/engine/PackedWeightsFile.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ContentHash.h"
#include "recognition/engine/SpeechLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace parakeet {

namespace {

// The index length and the packed words are read and written as raw native memory, so their byte
// order on disk is the machine's own.
static_assert(std::endian::native == std::endian::little, "the packed words are stored as little-endian bytes");

constexpr char magic[9] = "QVPACKW1";
constexpr std::size_t alignment = 64;
// The trailer's first 8 bytes hold the index length and its last 8 hold the magic; the magic's
// terminating null is never written or compared.
constexpr std::size_t trailerBytes = 16; // index length, magic

// Rounds up to a multiple of 64: 100 gives 128, 64 stays 64 and 0 stays 0.
std::size_t aligned(std::size_t bytes)
{
    return (bytes + alignment - 1) / alignment * alignment;
}

QString formatName(PackedWeights::Format format)
{
    return format == PackedWeights::Format::int8 ? QStringLiteral("int8") : QStringLiteral("bfloat16");
}

// Always 16 lowercase digits, so 0xab becomes "00000000000000ab"; the writer and `open` compare
// the fingerprint in this string form.
QString hex(std::uint64_t value)
{
    return QString::number(value, 16).rightJustified(16, QLatin1Char('0'));
}

// A whole number of the index within [0, limit].
bool readCount(const QJsonValue& value, double limit, std::size_t& out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // NaN fails both range comparisons. A fraction such as 2.5 truncates to 2, which differs from
    // 2.5, so it is rejected too.
    if (!(number >= 0.0 && number <= limit) || number != static_cast<double>(static_cast<std::uint64_t>(number)))
        return false;
    out = static_cast<std::size_t>(number);
    return true;
}

} // namespace

// Ignores the key, the size and the form, and packs every time.
PackedWeights PackedWeightsStore::obtain(
    const std::string&, int, int, PackedWeights::Format, const std::function<PackedWeights()>& pack)
{
    ++m_packed;
    return pack();
}

struct PackedWeightsFile::Mapping {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;

    ~Mapping()
    {
        if (bytes)
            ::munmap(const_cast<unsigned char*>(bytes), size);
    }
};

// For int8 with 100 outputs, the scales and the offsets each take aligned(400) = 448 bytes, so 896
// bytes follow the aligned words; bfloat16 blocks are the words alone.
std::size_t PackedWeightsFile::blockBytes(PackedWeights::Format format, int outputs, int inputs)
{
    std::size_t bytes = aligned(PackedWeights::wordCount(format, outputs, inputs) * sizeof(std::uint32_t));
    if (format == PackedWeights::Format::int8)
        bytes += 2 * aligned(static_cast<std::size_t>(outputs) * 4);
    return bytes;
}

std::shared_ptr<PackedWeightsFile> PackedWeightsFile::open(
    const QString& path, std::uint64_t checkpointFingerprint, ComputePool& pool)
{
    // Every rejection logs its reason and returns null, and the caller then packs everything from
    // the checkpoint.
    const auto unusable = [&path](const QString& why) -> std::shared_ptr<PackedWeightsFile> {
        qCWarning(lcSpeech).noquote() << "not using the packed weights" << path << "(" + why + "); packing them at load";
        return nullptr;
    };

    const QByteArray nativePath = QFile::encodeName(path);
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return unusable(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    // The size check keeps the trailer pointer computed below inside the mapping.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::size_t>(status.st_size) < trailerBytes) {
        ::close(descriptor);
        return unusable(QStringLiteral("not a packed weights file"));
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->size = static_cast<std::size_t>(status.st_size);
    // The descriptor is closed right after mapping; a POSIX mapping stays valid after its
    // descriptor is closed.
    void* address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    if (address == MAP_FAILED)
        return unusable(QStringLiteral("cannot be mapped"));
    mapping->bytes = static_cast<const unsigned char*>(address);

    const unsigned char* trailer = mapping->bytes + mapping->size - trailerBytes;
    if (std::memcmp(trailer + 8, magic, 8) != 0)
        return unusable(QStringLiteral("not a packed weights file"));
    std::uint64_t indexLength = 0;
    std::memcpy(&indexLength, trailer, 8);
    // Bounding the length keeps `dataEnd` from wrapping below zero.
    if (indexLength > mapping->size - trailerBytes)
        return unusable(QStringLiteral("damaged index"));
    // For a 10000-byte file with a 500-byte index, the data ends at 10000 − 16 − 500 = 9484.
    const std::size_t dataEnd = mapping->size - trailerBytes - static_cast<std::size_t>(indexLength);
    QJsonParseError parseError;
    // `fromRawData` does not copy, so the parser reads the mapped bytes directly while the mapping
    // is held.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapping->bytes + dataEnd), static_cast<qsizetype>(indexLength)),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unusable(QStringLiteral("damaged index"));
    const QJsonObject index = document.object();
    // A missing field reads as 0 here and is rejected like any other version.
    if (index.value(QLatin1String("format_version")).toInt() != formatVersion)
        return unusable(QStringLiteral("written in another format"));
    if (index.value(QLatin1String("layout")).toString() != QLatin1String(PackedWeights::layoutName()))
        return unusable(QStringLiteral("packed in the layout \"%1\"").arg(index.value(QLatin1String("layout")).toString()));
    if (index.value(QLatin1String("checkpoint")).toString() != hex(checkpointFingerprint))
        return unusable(QStringLiteral("packed from another checkpoint"));

    std::map<std::string, Entry> entries;
    const QJsonObject matrices = index.value(QLatin1String("matrices")).toObject();
    for (auto item = matrices.begin(); item != matrices.end(); ++item) {
        const QJsonObject description = item.value().toObject();
        Entry entry;
        const QString format = description.value(QLatin1String("format")).toString();
        std::size_t outputs = 0;
        std::size_t inputs = 0;
        bool checksumRead = false;
        entry.checksum = description.value(QLatin1String("checksum")).toString().toULongLong(&checksumRead, 16);
        // Sizes are capped at 2^24 so they fit in an int, and the offset at `dataEnd`. A single
        // bad entry makes the whole file unusable rather than just that matrix.
        if ((format != QLatin1String("int8") && format != QLatin1String("bfloat16"))
            || !readCount(description.value(QLatin1String("outputs")), 1 << 24, outputs) || outputs == 0
            || !readCount(description.value(QLatin1String("inputs")), 1 << 24, inputs) || inputs == 0
            || !readCount(description.value(QLatin1String("offset")), static_cast<double>(dataEnd), entry.offset)
            || !checksumRead)
            return unusable(QStringLiteral("damaged index entry %1").arg(item.key()));
        entry.format = format == QLatin1String("int8") ? PackedWeights::Format::int8 : PackedWeights::Format::bfloat16;
        entry.outputs = static_cast<int>(outputs);
        entry.inputs = static_cast<int>(inputs);
        // Because the offset is at most `dataEnd`, this subtraction cannot wrap. The block must
        // end before the index starts.
        if (entry.offset % alignment != 0
            || blockBytes(entry.format, entry.outputs, entry.inputs) > dataEnd - entry.offset)
            return unusable(QStringLiteral("%1 lies outside the data").arg(item.key()));
        entries.emplace(item.key().toStdString(), entry);
    }

    // The checksums, largest matrices first, spread over the threads; reading every byte also
    // brings the file's pages into the process before the first transcription needs them.
    std::vector<Entry*> order;
    for (auto& [key, entry] : entries)
        order.push_back(&entry);
    // `std::sort` is not stable, so blocks of equal size keep no particular order.
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        return blockBytes(a->format, a->outputs, a->inputs) > blockBytes(b->format, b->outputs, b->inputs);
    });
    ::madvise(address, mapping->size, MADV_WILLNEED);
    const unsigned char* base = mapping->bytes;
    // Each item writes only its own entry's `intact` field, and the map is not changed while the
    // threads run, so the pointers in `order` stay valid.
    pool.parallelFor(static_cast<int>(order.size()), [&](int first, int end) {
        for (int item = first; item < end; ++item) {
            Entry& entry = *order[static_cast<std::size_t>(item)];
            entry.intact = contentHash(base + entry.offset, blockBytes(entry.format, entry.outputs, entry.inputs))
                == entry.checksum;
        }
    });
    // Damaged entries stay in the map with `intact` false, and `obtain` packs those matrices
    // instead.
    for (const auto& [key, entry] : entries) {
        if (!entry.intact)
            qCWarning(lcSpeech) << "the packed weights" << QString::fromStdString(key) << "in" << path
                                << "are damaged; packing them at load";
    }
    // The constructor is private, which rules out `make_shared`.
    return std::shared_ptr<PackedWeightsFile>(new PackedWeightsFile(path, std::move(mapping), std::move(entries)));
}

PackedWeightsFile::PackedWeightsFile(QString path, std::shared_ptr<const Mapping> mapping, std::map<std::string, Entry> entries)
    : m_path(std::move(path))
    , m_mapping(std::move(mapping))
    , m_entries(std::move(entries))
{
}

PackedWeights PackedWeightsFile::obtain(const std::string& key, int outputs, int inputs, PackedWeights::Format format,
    const std::function<PackedWeights()>& pack)
{
    const auto found = m_entries.find(key);
    // A missing key, a failed checksum, or a different form or size all fall back to packing, so a
    // file holding int8 never serves a request for bfloat16.
    if (found == m_entries.end() || !found->second.intact || found->second.format != format
        || found->second.outputs != outputs || found->second.inputs != inputs) {
        ++m_packed;
        return pack();
    }
    ++m_stored;
    const Entry& entry = found->second;
    // Inside a block the words come first; the scales start at the aligned word bytes, and the
    // offsets start after the aligned bytes of the scales.
    const unsigned char* block = m_mapping->bytes + entry.offset;
    const std::size_t wordBytes = aligned(PackedWeights::wordCount(format, outputs, inputs) * sizeof(std::uint32_t));
    const unsigned char* scales = block + wordBytes;
    const unsigned char* offsets = scales + aligned(static_cast<std::size_t>(outputs) * 4);
    // Passing the mapping as owner keeps it mapped while these weights live, even after this
    // object is gone.
    return PackedWeights::borrowed(format, outputs, inputs, reinterpret_cast<const std::uint32_t*>(block),
        reinterpret_cast<const float*>(scales), reinterpret_cast<const std::int32_t*>(offsets), m_mapping);
}

// `QSaveFile` writes to a temporary file and puts it at `path` only on `commit`. Without `commit`,
// nothing replaces the path.
PackedWeightsFileWriter::PackedWeightsFileWriter(const QString& path, std::uint64_t checkpointFingerprint)
    : m_file(path)
    , m_fingerprint(checkpointFingerprint)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + m_file.errorString()).toStdString());
}

void PackedWeightsFileWriter::write(const void* bytes, std::size_t count)
{
    // A short write throws. `m_written` is the offset at which the next block starts.
    if (count != 0 && m_file.write(static_cast<const char*>(bytes), static_cast<qint64>(count)) != static_cast<qint64>(count))
        throw std::runtime_error((m_file.fileName() + QStringLiteral(": ") + m_file.errorString()).toStdString());
    m_written += count;
}

PackedWeights PackedWeightsFileWriter::obtain(const std::string& key, int outputs, int inputs,
    PackedWeights::Format format, const std::function<PackedWeights()>& pack)
{
    const PackedWeights packed = pack();
    ++m_packed;
    // The block starts zero-filled, so the padding bytes are zero and the checksum depends only on
    // the packed data.
    std::vector<unsigned char> block(PackedWeightsFile::blockBytes(format, outputs, inputs), 0);
    const std::size_t wordBytes = PackedWeights::wordCount(format, outputs, inputs) * sizeof(std::uint32_t);
    std::memcpy(block.data(), packed.words(), wordBytes);
    if (format == PackedWeights::Format::int8) {
        unsigned char* scales = block.data() + aligned(wordBytes);
        std::memcpy(scales, packed.scales(), static_cast<std::size_t>(outputs) * 4);
        std::memcpy(scales + aligned(static_cast<std::size_t>(outputs) * 4), packed.offsets(),
            static_cast<std::size_t>(outputs) * 4);
    }
    PackedWeightsFile::Entry entry;
    entry.format = format;
    entry.outputs = outputs;
    entry.inputs = inputs;
    // The file starts at 0 and every block size is a multiple of 64, so every offset meets the
    // alignment `open` demands. For example, a first block of 896 bytes puts the next one at 896 =
    // 14 × 64.
    entry.offset = m_written;
    entry.checksum = contentHash(block.data(), block.size());
    // A repeated key replaces its entry; the earlier block stays in the file with nothing
    // referring to it.
    m_entries[key] = entry;
    write(block.data(), block.size());
    // Returns empty weights, because the model being built is used only to ask for matrices.
    return {};
}

void PackedWeightsFileWriter::finish()
{
    QJsonObject matrices;
    for (const auto& [key, entry] : m_entries) {
        matrices.insert(QString::fromStdString(key), QJsonObject{
            {QStringLiteral("format"), formatName(entry.format)},
            {QStringLiteral("outputs"), entry.outputs},
            {QStringLiteral("inputs"), entry.inputs},
            {QStringLiteral("offset"), static_cast<double>(entry.offset)},
            {QStringLiteral("checksum"), hex(entry.checksum)},
        });
    }
    const QByteArray index = QJsonDocument(QJsonObject{
        {QStringLiteral("format_version"), PackedWeightsFile::formatVersion},
        {QStringLiteral("layout"), QLatin1String(PackedWeights::layoutName())},
        {QStringLiteral("checkpoint"), hex(m_fingerprint)},
        {QStringLiteral("matrices"), matrices},
    }).toJson(QJsonDocument::Compact);
    // The index, then its 8-byte length, then the magic: the same order in which `open` reads the
    // trailer back from the end of the file.
    write(index.constData(), static_cast<std::size_t>(index.size()));
    const auto length = static_cast<std::uint64_t>(index.size());
    write(&length, sizeof length);
    write(magic, 8);
    // `commit` is what puts the finished file in place; if it fails, the exception reports the
    // file's error.
    if (!m_file.commit())
        throw std::runtime_error((m_file.fileName() + QStringLiteral(": ") + m_file.errorString()).toStdString());
}

} // namespace parakeet
