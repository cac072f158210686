/*
 * Opens a torch.save zip archive, which may be a slice of a larger file, through libzip. It finds
 * the archive's single <name>/data.pkl, refuses big-endian archives and hands the pickle to
 * StateDictPickle. It then checks that each tensor's storage entry holds exactly the declared
 * number of elements. The returned object owns the libzip archive until its destructor discards
 * it. readTensor then streams one tensor's bytes from its storage entry to a caller's sink in
 * whole-element pieces, and libzip failures along the way become NemoImportError.
 */
#include "recognition/engine/import/TorchCheckpoint.h"

#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/StateDictPickle.h"

#include <QByteArray>
#include <QFile>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace {

using Kind = NemoImportError::Kind;

// The pickle of a state dict is small (a few hundred bytes per tensor).
constexpr std::uint64_t maximumPickleBytes = 16ull << 20;

// Builds a checkpointDamaged error whose message starts with the checkpoint's file name.
NemoImportError checkpointDamaged(const QString& why)
{
    return NemoImportError(Kind::checkpointDamaged, QStringLiteral("model_weights.ckpt: ") + why);
}

// Owns one libzip file handle and closes it when it leaves scope, so a throw in readEntry or
// readTensor cannot leak it. A null handle is accepted and not closed, and copying is deleted so
// the handle is never closed twice.
class ZipFile {
public:
    explicit ZipFile(zip_file_t* file)
        : m_file(file)
    {
    }
    ~ZipFile()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;
    zip_file_t* get() const { return m_file; }

private:
    zip_file_t* m_file;
};

} // namespace

std::unique_ptr<TorchCheckpoint> TorchCheckpoint::open(const QString& path, qint64 offset, qint64 length)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(path).constData(),
        static_cast<zip_uint64_t>(offset), static_cast<zip_int64_t>(length), &error);
    // Once zip_open_from_source succeeds the archive owns the source; on failure the source is
    // still ours, which is why it is freed just below.
    zip* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // Only open, read and memory errors count as an unreadable file; every other libzip code
        // is reported as a damaged archive.
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY)
            throw NemoImportError(Kind::fileUnreadable, QStringLiteral("model_weights.ckpt: ") + text);
        throw checkpointDamaged(QStringLiteral("not a zip archive: ") + text);
    }
    zip_error_fini(&error);
    // The unique_ptr exists before any later check can throw, so a failure further on still
    // discards the archive through the destructor.
    std::unique_ptr<TorchCheckpoint> checkpoint(new TorchCheckpoint(path, archive));

    // The pickle names the archive's folder: <name>/data.pkl.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::int64_t pickleIndex = -1;
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const std::string entry(name);
        const std::string suffix = "/data.pkl";
        // Accepts only a top-level folder: for "archive/data.pkl" (16 bytes) the suffix starts at
        // 7, which is also the first '/', so the prefix becomes "archive/". "archive/sub/data.pkl"
        // fails because its first '/' is at 7, not 11. A bare "/data.pkl" fails the length test.
        if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0
            && entry.find('/') == entry.size() - suffix.size()) {
            if (pickleIndex >= 0)
                throw checkpointDamaged(QStringLiteral("holds two state dicts"));
            pickleIndex = index;
            checkpoint->m_prefix = entry.substr(0, entry.size() - suffix.size() + 1);
        }
    }
    if (pickleIndex < 0)
        throw checkpointDamaged(QStringLiteral("no data.pkl: not a checkpoint saved by torch.save"));

    const zip_int64_t byteOrder = zip_name_locate(archive, (checkpoint->m_prefix + "byteorder").c_str(), ZIP_FL_ENC_RAW);
    // The byteorder entry is optional and its absence means little-endian. If present, it may be
    // at most 16 bytes and must read exactly "little".
    if (byteOrder >= 0 && checkpoint->readEntry(byteOrder, 16) != "little")
        throw NemoImportError(Kind::unsupportedModel, QStringLiteral("model_weights.ckpt stores big-endian numbers"));

    // The pickle is capped at 16 MiB before it is read.
    checkpoint->m_tensors = StateDictPickle::read(checkpoint->readEntry(pickleIndex, maximumPickleBytes));

    // Each tensor checks its own storage, so a storage shared by several tensors is checked once
    // per tensor. With 4-byte elements, a 1000-byte entry passes only if 250 elements are
    // declared, and a 1002-byte entry fails the remainder test.
    for (const CheckpointTensor& tensor : checkpoint->m_tensors) {
        const std::int64_t index = checkpoint->storageIndex(tensor.storageKey);
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw checkpointDamaged(QStringLiteral("cannot read the size of storage %1").arg(QString::fromStdString(tensor.storageKey)));
        const auto size = static_cast<std::uint64_t>(elementSize(tensor.type));
        if (stat.size % size != 0 || stat.size / size != static_cast<std::uint64_t>(tensor.storageElements)) {
            throw checkpointDamaged(QStringLiteral("storage %1 holds %2 bytes, not the %3 elements declared")
                              .arg(QString::fromStdString(tensor.storageKey))
                              .arg(stat.size)
                              .arg(tensor.storageElements));
        }
    }
    return checkpoint;
}

// Takes ownership of an archive that is already open.
TorchCheckpoint::TorchCheckpoint(QString path, zip* archive)
    : m_path(std::move(path))
    , m_archive(archive)
{
}

TorchCheckpoint::~TorchCheckpoint()
{
    // The archive is opened read-only, so discarding it closes it without writing anything back.
    zip_discard(m_archive);
}

std::int64_t TorchCheckpoint::storageIndex(const std::string& key) const
{
    // Storages live at <prefix>data/<key>, for example "archive/data/0".
    const zip_int64_t index = zip_name_locate(m_archive, (m_prefix + "data/" + key).c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        throw checkpointDamaged(QStringLiteral("storage %1 is missing").arg(QString::fromStdString(key)));
    return index;
}

// Checks the entry's declared size against the cap before allocating. zip_fread may return fewer
// bytes than asked, hence the loop. A zero or negative read before the buffer is full means the
// entry is truncated or unreadable.
QByteArray TorchCheckpoint::readEntry(std::int64_t index, std::uint64_t maximumBytes) const
{
    zip_stat_t stat;
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw checkpointDamaged(QStringLiteral("an entry's size cannot be read"));
    if (stat.size > maximumBytes)
        throw checkpointDamaged(QStringLiteral("%1 is too large").arg(QString::fromUtf8(stat.name)));
    ZipFile file(zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0));
    if (!file.get())
        throw checkpointDamaged(QString::fromUtf8(zip_strerror(m_archive)));
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const zip_int64_t read = zip_fread(file.get(), bytes.data() + done, static_cast<zip_uint64_t>(bytes.size() - done));
        if (read <= 0)
            throw checkpointDamaged(QStringLiteral("%1 cannot be read: %2").arg(QString::fromUtf8(stat.name), QString::fromUtf8(zip_file_strerror(file.get()))));
        done += static_cast<qsizetype>(read);
    }
    return bytes;
}

void TorchCheckpoint::readTensor(const CheckpointTensor& tensor, const Sink& sink, std::size_t pieceBytes) const
{
    const auto size = static_cast<std::uint64_t>(elementSize(tensor.type));
    // Both the offset and the length are in bytes: element counts times the element size.
    std::uint64_t skip = static_cast<std::uint64_t>(tensor.storageOffset) * size;
    std::uint64_t remaining = static_cast<std::uint64_t>(tensor.elementCount()) * size;
    ZipFile file(zip_fopen_index(m_archive, static_cast<zip_uint64_t>(storageIndex(tensor.storageKey)), 0));
    if (!file.get())
        throw checkpointDamaged(QString::fromUtf8(zip_strerror(m_archive)));
    // Pieces are whole elements, so a caller can convert each piece on its own.
    pieceBytes = std::max<std::size_t>(pieceBytes - pieceBytes % size, static_cast<std::size_t>(size));
    // The buffer is no larger than the data it must hold or skip, so small tensors allocate
    // little. Both terms are whole elements, so the buffer is too.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes, std::max(remaining, skip))));
    // Seeking works only on uncompressed entries; when it succeeds there is nothing left to skip.
    if (skip > 0 && zip_fseek(file.get(), static_cast<zip_int64_t>(skip), SEEK_SET) == 0)
        skip = 0;
    while (skip > 0) { // a compressed entry cannot seek: read past the start
        const zip_int64_t read = zip_fread(file.get(), buffer.data(), std::min<std::uint64_t>(skip, buffer.size()));
        if (read <= 0)
            throw checkpointDamaged(QStringLiteral("storage %1 ends early").arg(QString::fromStdString(tensor.storageKey)));
        skip -= static_cast<std::uint64_t>(read);
    }
    std::size_t filled = 0;
    while (remaining > 0) {
        const std::uint64_t want = std::min<std::uint64_t>(remaining, buffer.size() - filled);
        const zip_int64_t read = zip_fread(file.get(), buffer.data() + filled, want);
        if (read <= 0) {
            throw checkpointDamaged(QStringLiteral("storage %1 cannot be read: %2")
                              .arg(QString::fromStdString(tensor.storageKey), QString::fromUtf8(zip_file_strerror(file.get()))));
        }
        filled += static_cast<std::size_t>(read);
        remaining -= static_cast<std::uint64_t>(read);
        // Hand over whole elements only; a partial element waits for the next read.
        const std::size_t whole = filled - filled % size;
        // Flushes when the buffer is full or the tensor is complete. Example: 4-byte elements,
        // 8-byte pieces and 5 elements give sink calls of 8, 8 and 4 bytes. A tensor with no
        // elements never calls the sink.
        if (whole > 0 && (filled == buffer.size() || remaining == 0)) {
            sink(buffer.data(), whole);
            std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(whole), buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
            filled -= whole;
        }
    }
}
