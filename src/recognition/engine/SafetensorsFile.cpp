/*
 * Reads a safetensors checkpoint through a read-only mapping of the whole file. `open` maps the
 * file and `readHeader` checks every tensor description into `m_entries`, keyed by name. `view`
 * and `tensor` look a name up, check its shape and dtype, and note it in `m_read`; `releasePages`
 * then hands the tensor's mapped pages back to the kernel. The descriptor stays open beside the
 * mapping for `fingerprint`, which reads samples with pread. Both descriptor and mapping are
 * released only in the destructor.
 */
#include "recognition/engine/SafetensorsFile.h"

#include "recognition/engine/ContentHash.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parakeet {

namespace {

using Kind = SpeechRecognizerError::Kind;

// Bytes per element of the dtypes safetensors defines; 0 for a name it does not define.
std::size_t elementSize(const std::string& dtype)
{
    // An unknown name gives 0, and `readHeader` then skips the check of byte count against shape
    // for that tensor.
    static const std::map<std::string, std::size_t> sizes = {
        {"F64", 8}, {"F32", 4}, {"F16", 2}, {"BF16", 2}, {"I64", 8}, {"I32", 4}, {"I16", 2},
        {"I8", 1}, {"U64", 8}, {"U32", 4}, {"U16", 2}, {"U8", 1}, {"BOOL", 1},
        {"F8_E4M3", 1}, {"F8_E5M2", 1},
    };
    const auto found = sizes.find(dtype);
    return found == sizes.end() ? 0 : found->second;
}

// Formats a shape for error details: {1024, 80} gives "[1024, 80]", an empty shape gives "[]".
QString shapeText(const std::vector<std::int64_t>& shape)
{
    QStringList parts;
    for (const std::int64_t extent : shape)
        parts << QString::number(extent);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A non-negative integer of the header; the JSON double holds integers exactly up to 2^53.
bool readCount(const QJsonValue& value, std::uint64_t& count)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The round trip through an integer rejects fractions: 2.5 becomes 2, and 2.0 differs from
    // 2.5. The 2^53 bound keeps the cast within range.
    if (number < 0.0 || number > 9007199254740992.0 || number != static_cast<double>(static_cast<std::uint64_t>(number)))
        return false;
    count = static_cast<std::uint64_t>(number);
    return true;
}

} // namespace

std::shared_ptr<const SafetensorsFile> SafetensorsFile::open(const QString& path, bool readAhead)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // ENOENT alone means the file is missing; any other failure to open counts as unreadable.
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const Kind kind = errno == ENOENT ? Kind::modelFileMissing : Kind::modelFileUnreadable;
        throw SpeechRecognizerError(kind, path);
    }
    struct stat status {};
    // Only a regular file is accepted, so a directory or device path is reported as unreadable.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // Fewer than 8 bytes cannot hold the length prefix. This check also keeps `m_size - 8` in
    // `readHeader` from wrapping.
    if (size < 8) {
        ::close(descriptor);
        throw SpeechRecognizerError(Kind::modelFileDamaged, path + QStringLiteral(": no header"));
    }
    // The descriptor is kept open after mapping, because `fingerprint` reads through it.
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapping == MAP_FAILED) {
        ::close(descriptor);
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    }
    // The kernel reads the file ahead into its cache while the tensors are unpacked one by one;
    // only the pages of the tensor being read are in the process at a time.
    if (readAhead)
        ::madvise(mapping, size, MADV_WILLNEED);
    // The object owns the descriptor and mapping before the header is checked. If `readHeader`
    // throws, the shared_ptr deletes it, and the destructor unmaps and closes them.
    std::shared_ptr<SafetensorsFile> file(
        new SafetensorsFile(path, descriptor, static_cast<const unsigned char*>(mapping), size));
    file->readHeader();
    return file;
}

SafetensorsFile::SafetensorsFile(QString path, int descriptor, const unsigned char* bytes, std::size_t size)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
    , m_bytes(bytes)
    , m_size(size)
{
}

SafetensorsFile::~SafetensorsFile()
{
    ::munmap(const_cast<unsigned char*>(m_bytes), m_size);
    ::close(m_descriptor);
}

// Fills `m_entries` from the JSON header, throwing modelFileDamaged at the first tensor that is
// malformed or out of range.
void SafetensorsFile::readHeader()
{
    const auto damaged = [this](const QString& why) {
        return SpeechRecognizerError(Kind::modelFileDamaged, m_path + QStringLiteral(": ") + why);
    };

    std::uint64_t headerLength = 0;
    // The length is little-endian: byte 0 is the lowest. Bytes 10 01 00 00 00 00 00 00 give 0x110
    // = 272.
    for (int index = 7; index >= 0; --index)
        headerLength = (headerLength << 8) | m_bytes[index];
    // Comparing with `m_size - 8`, rather than adding 8 to the length, keeps a huge length from
    // wrapping. It also bounds `dataStart` by `m_size`.
    if (headerLength > m_size - 8)
        throw damaged(QStringLiteral("the header runs past the end of the file"));
    const std::size_t dataStart = 8 + static_cast<std::size_t>(headerLength);

    QJsonParseError parseError;
    // The JSON is parsed straight from the mapped bytes, without copying them first.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(m_bytes + 8), static_cast<qsizetype>(headerLength)),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw damaged(QStringLiteral("unreadable header"));

    const QJsonObject header = document.object();
    for (auto item = header.begin(); item != header.end(); ++item) {
        // The metadata entry is free-form and describes no tensor.
        if (item.key() == QLatin1String("__metadata__"))
            continue;
        const QString name = item.key();
        const QJsonObject description = item.value().toObject();
        const QJsonArray shape = description.value(QLatin1String("shape")).toArray();
        const QJsonArray offsets = description.value(QLatin1String("data_offsets")).toArray();
        Entry entry;
        entry.dtype = description.value(QLatin1String("dtype")).toString().toStdString();
        // A non-object entry becomes an empty object, so its empty dtype fails here as well.
        if (!item.value().isObject() || !description.value(QLatin1String("shape")).isArray()
            || entry.dtype.empty() || offsets.size() != 2)
            throw damaged(QStringLiteral("tensor %1 is not described").arg(name));

        std::uint64_t elements = 1;
        for (const QJsonValue& extent : shape) {
            std::uint64_t count = 0;
            // The running element count is kept at or under 2^62 by dividing, not multiplying. For
            // shape [2^31, 2^31, 2], the third extent finds 2^62 > 2^61 and throws. A zero extent
            // is allowed and makes the count 0.
            if (!readCount(extent, count) || (count != 0 && elements > (std::uint64_t(1) << 62) / count))
                throw damaged(QStringLiteral("tensor %1 has an invalid shape").arg(name));
            elements *= count;
            entry.shape.push_back(static_cast<std::int64_t>(count));
        }
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        // Offsets count from the end of the header. `end` must fit in the bytes after it, and
        // `begin > end` would give a negative range.
        if (!readCount(offsets.at(0), begin) || !readCount(offsets.at(1), end) || begin > end
            || end > m_size - dataStart)
            throw damaged(QStringLiteral("the data of tensor %1 lies outside the file").arg(name));
        const std::size_t bytesPerElement = elementSize(entry.dtype);
        // Divided rather than multiplied: 2^62 elements of eight bytes would wrap round to a
        // size that matches an empty range.
        if (bytesPerElement != 0
            && ((end - begin) % bytesPerElement != 0 || (end - begin) / bytesPerElement != elements))
            throw damaged(QStringLiteral("the data of tensor %1 does not match its shape").arg(name));
        // Entries store absolute file offsets, so `view` can add them to `m_bytes` directly.
        entry.begin = dataStart + static_cast<std::size_t>(begin);
        entry.end = dataStart + static_cast<std::size_t>(end);
        m_entries.emplace(name.toStdString(), std::move(entry));
    }
}

// Copies every entry's shape, including shapes whose dtype `view` would refuse.
std::map<std::string, std::vector<std::int64_t>> SafetensorsFile::describedShapes() const
{
    std::map<std::string, std::vector<std::int64_t>> shapes;
    for (const auto& [name, entry] : m_entries)
        shapes.emplace(name, entry.shape);
    return shapes;
}

// A name absent from the header is reported as tensorMissing, with the name as detail.
const SafetensorsFile::Entry& SafetensorsFile::entry(const std::string& name) const
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        throw SpeechRecognizerError(Kind::tensorMissing, QString::fromStdString(name));
    return found->second;
}

FloatTensor SafetensorsFile::tensor(const std::string& name, const std::vector<std::int64_t>& expectedShape) const
{
    // The view does the name, shape and dtype checks. The copy is taken before the pages are
    // released.
    const TensorView found = view(name, expectedShape);
    FloatTensor values(found);
    releasePages(found);
    return values;
}

TensorView SafetensorsFile::view(const std::string& name, const std::vector<std::int64_t>& expectedShape) const
{
    const Entry& found = entry(name);
    // The name is recorded before the checks, so a tensor asked for with the wrong shape or dtype
    // no longer counts as unread.
    m_read.insert(name);
    if (found.shape != expectedShape) {
        throw SpeechRecognizerError(Kind::tensorShapeMismatch,
            QStringLiteral("%1 is %2, expected %3")
                .arg(QString::fromStdString(name), shapeText(found.shape), shapeText(expectedShape)));
    }
    // Only these three dtypes can be read. Others, such as I64, pass the header check but fail
    // here with unsupportedTensorType.
    static const std::map<std::string, TensorView::ElementType> types = {
        {"F32", TensorView::ElementType::float32},
        {"F16", TensorView::ElementType::float16},
        {"BF16", TensorView::ElementType::bfloat16},
    };
    const auto type = types.find(found.dtype);
    if (type == types.end()) {
        throw SpeechRecognizerError(Kind::unsupportedTensorType,
            QStringLiteral("%1 is %2").arg(QString::fromStdString(name), QString::fromStdString(found.dtype)));
    }
    return TensorView(type->second, m_bytes + found.begin, found.shape);
}

void SafetensorsFile::releasePages(const TensorView& view) const
{
    // Folios lie at multiples of their size in the file, and the mapping starts at its offset 0.
    // Nothing is ever written through the private mapping, so dropping a page only unmaps it.
    constexpr std::size_t block = std::size_t(2) << 20;
    // A tensor under a block is left mapped: dropping the block around each of many small tensors
    // would unmap and map the same pages again for every one of them. What such a tensor maps is
    // handed back with the block of a large neighbour.
    if (view.byteCount() < block)
        return;
    // Take a tensor at file offset 3 MiB, 4 MiB long. Then `first` is 2 MiB and `last` rounds 7
    // MiB up to 8 MiB (capped at the file size), so [2 MiB, 8 MiB) is released.
    const std::size_t begin = static_cast<std::size_t>(view.bytes() - m_bytes);
    const std::size_t first = begin / block * block;
    const std::size_t last = std::min(m_size, (begin + view.byteCount() + block - 1) / block * block);
    // `first` is 2 MiB-aligned and the mapping starts at offset 0, so the address passed here is
    // page-aligned.
    if (last > first)
        ::madvise(const_cast<unsigned char*>(m_bytes) + first, last - first, MADV_DONTNEED);
}

std::vector<std::string> SafetensorsFile::unreadTensorNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries) {
        if (!m_read.contains(name))
            names.push_back(name);
    }
    return names;
}

std::uint64_t SafetensorsFile::fingerprint() const
{
    // The bytes at [offset, offset + count) of the file, read with pread (the header was checked
    // to lie within the file when it was opened).
    std::vector<unsigned char> buffer;
    // Each call reuses `buffer`, so the returned pointer is good only until the next read. EINTR
    // is retried; an error or a premature end of file throws modelFileUnreadable.
    const auto read = [&](std::size_t offset, std::size_t count) -> const unsigned char* {
        buffer.resize(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(m_descriptor, buffer.data() + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw SpeechRecognizerError(Kind::modelFileUnreadable, m_path);
            done += static_cast<std::size_t>(got);
        }
        return buffer.data();
    };
    // The header length is decoded again from the mapping, as in `readHeader`.
    std::uint64_t headerLength = 0;
    for (int index = 7; index >= 0; --index)
        headerLength = (headerLength << 8) | m_bytes[index];
    const std::size_t headerEnd = 8 + static_cast<std::size_t>(headerLength);
    // The file size goes in where later calls pass the running hash, so files that differ only in
    // length hash apart.
    std::uint64_t hash = contentHash(read(0, headerEnd), headerEnd, m_size);
    constexpr std::size_t sample = 64;
    constexpr std::size_t stride = 1u << 20;
    // `m_entries` is ordered by name, so the samples are hashed in the same order every time. A
    // 2.5 MiB tensor gives 64-byte samples at 0, 1 MiB and 2 MiB, plus its last 64 bytes.
    for (const auto& [name, entry] : m_entries) {
        const std::size_t length = entry.end - entry.begin;
        for (std::size_t at = 0; at < length; at += stride)
            hash = contentHash(read(entry.begin + at, std::min(sample, length - at)), std::min(sample, length - at), hash);
        const std::size_t tail = std::min(sample, length);
        hash = contentHash(read(entry.end - tail, tail), tail, hash);
    }
    return hash;
}

// The store is kept in a mutable member, so it can be set on the const file that `open` returns.
void SafetensorsFile::usePackedWeights(std::shared_ptr<PackedWeightsStore> store) const
{
    m_packedStore = std::move(store);
}

PackedWeights SafetensorsFile::packedMatrix(const std::string& key, int outputs, int inputs,
    PackedWeights::Format format, const std::function<PackedWeights()>& pack) const
{
    // Without a store, every call packs afresh.
    if (!m_packedStore)
        return pack();
    return m_packedStore->obtain(key, outputs, inputs, format, pack);
}

} // namespace parakeet
