/*
 * Reads a .nemo file, a tar that may be gzip-compressed, with libarchive. It keeps three kinds of
 * top-level member: the configuration, the weights and vocabulary files. Small members are read
 * into memory under a size bound. The weights are located in place when the archive is an
 * uncompressed tar and dataOffset finds their header; otherwise they are streamed into a copy
 * file. Cancellation is checked before each header and each data block, and progress is the
 * compressed bytes read over the file size.
 */
#include "recognition/engine/import/NemoArchive.h"

#include "recognition/engine/import/NemoImportError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

namespace {

using Kind = NemoImportError::Kind;

// A model configuration is some hundred kilobytes and a vocabulary a few megabytes at most; the
// bound keeps the parsed configuration's memory small.
constexpr la_int64_t maximumSmallMember = 8ll << 20;

// A deleter, so the reader is freed on every exit, throws included.
struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

QString archiveMessage(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

// The entry's path inside the archive without leading "./"; empty for the archive's own folder.
// Absolute paths and ".." are refused.
QString memberPath(archive_entry* entry)
{
    // An entry without a readable name is refused.
    const char* raw = archive_entry_pathname(entry);
    if (!raw)
        throw NemoImportError(Kind::unsafeArchive, QStringLiteral("an entry has no readable name"));
    QString path = QString::fromUtf8(raw);
    if (path.startsWith(QLatin1Char('/')))
        throw NemoImportError(Kind::unsafeArchive, QStringLiteral("absolute path %1").arg(path));
    QStringList parts;
    // Empty parts from doubled slashes and "." parts are dropped: "./model_config.yaml" becomes
    // "model_config.yaml" and "./" becomes empty.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A ".." part is refused wherever it appears.
        if (part == QLatin1String(".."))
            throw NemoImportError(Kind::unsafeArchive, QStringLiteral("path %1 leaves the archive").arg(path));
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool isVocabularyName(const QString& name)
{
    // A suffix match: any name ending in either name counts, such as "abc_tokenizer.vocab".
    return name.endsWith(QLatin1String("tokenizer.vocab")) || name.endsWith(QLatin1String("vocab.txt"));
}

// The file offset of the data of the entry whose headers start at `headerPosition` in an
// uncompressed tar: the data follows the first header of a regular file with a valid checksum
// (extended pax or GNU headers may come before it). Empty when no such header is found.
std::optional<qint64> dataOffset(const QString& path, la_int64_t headerPosition, la_int64_t size)
{
    // Tar headers and data occupy 512-byte blocks.
    constexpr qint64 block = 512;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Up to 64 blocks are scanned from the header position, passing over extended headers and
    // their data blocks.
    for (qint64 start = headerPosition; start < headerPosition + 64 * block; start += block) {
        if (!file.seek(start))
            return std::nullopt;
        const QByteArray header = file.read(block);
        if (header.size() != block)
            return std::nullopt;
        const auto byte = [&header](int index) { return static_cast<unsigned char>(header[index]); };
        unsigned sum = 0;
        for (int index = 0; index < block; ++index)
            sum += index >= 148 && index < 156 ? ' ' : byte(index);
        // The stored checksum is octal text, ended by NUL or spaces.
        const QByteArray checksum = header.mid(148, 8).trimmed().split('\0').first().trimmed();
        bool numeric = false;
        // A block whose checksum does not match is not a header, such as extended-header data, and
        // is skipped.
        if (checksum.toUInt(&numeric, 8) != sum || !numeric)
            continue;
        const char type = header[156];
        // Only the regular-file type flags are accepted; other headers, such as pax or GNU
        // long-name ones, are passed over.
        if (type != '0' && type != '\0' && type != '7')
            continue;
        la_int64_t declared = 0;
        // A set high bit on the first size byte marks a base-256 size, read big-endian from the
        // other 11 bytes.
        if (byte(124) & 0x80) { // base-256 for sizes past 8 GB
            for (int index = 125; index < 136; ++index)
                declared = (declared << 8) | byte(index);
        } else {
            declared = header.mid(124, 12).split('\0').first().trimmed().toLongLong(&numeric, 8);
            if (!numeric)
                continue;
        }
        // The first regular header must match libarchive's size and fit in the file; otherwise the
        // weights are copied instead.
        if (declared != size || start + block + size > file.size())
            return std::nullopt;
        // The member's data starts right after its header block.
        return start + block;
    }
    return std::nullopt;
}

} // namespace

NemoArchive NemoArchive::read(const QString& nemoPath, const QString& weightsCopyPath,
    const std::function<void(double)>& progress, const std::atomic_bool* cancelled)
{
    const QFileInfo info(nemoPath);
    if (!info.isFile() || !info.isReadable())
        throw NemoImportError(Kind::fileUnreadable, nemoPath);
    // At least 1, so an empty file gives no division by zero in the progress fraction.
    const double fileBytes = static_cast<double>(std::max<qint64>(info.size(), 1));

    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    if (!reader)
        throw NemoImportError(Kind::fileUnreadable, QStringLiteral("no memory for the archive reader"));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // The file is read in 64 KiB blocks.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(nemoPath).constData(), 1 << 16) != ARCHIVE_OK)
        throw NemoImportError(Kind::archiveDamaged, archiveMessage(reader.get()));

    NemoArchive contents;
    bool haveConfig = false;
    bool plain = false; // known once the first header is read
    bool haveWeights = false;
    std::vector<char> block;
    for (;;) {
        NemoImportError::throwIfCancelled(cancelled);
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            throw NemoImportError(Kind::archiveDamaged, archiveMessage(reader.get()));
        // True only when no compression filter is active, the case in which archive positions are
        // file offsets.
        plain = archive_filter_count(reader.get()) == 1 && archive_filter_code(reader.get(), 0) == ARCHIVE_FILTER_NONE;

        const QString path = memberPath(entry);
        const mode_t type = archive_entry_filetype(entry);
        // Hard links, symbolic links and special files are refused; only regular files and folders
        // pass.
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            throw NemoImportError(Kind::unsafeArchive, QStringLiteral("%1 is a link or a special file").arg(path));
        const bool topLevel = !path.contains(QLatin1Char('/'));
        // Only top-level regular files are considered; folders and nested members are skipped.
        if (type == AE_IFDIR || !topLevel)
            continue;

        // -1 when the header gives no size, which turns off the declared-size and cut-short
        // checks.
        const la_int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        const bool isConfig = path == configName;
        const bool isWeights = path == weightsName;
        const bool isVocabulary = isVocabularyName(path);
        if (!isConfig && !isWeights && !isVocabulary)
            continue;
        if ((isConfig && haveConfig) || (isWeights && haveWeights) || (isVocabulary && contents.m_vocabularies.contains(path)))
            throw NemoImportError(Kind::unsafeArchive, QStringLiteral("%1 appears twice").arg(path));
        // The declared size is checked before reading; the check inside the loop covers members
        // with no declared size.
        if (!isWeights && declared > maximumSmallMember)
            throw NemoImportError(Kind::archiveDamaged, QStringLiteral("%1 is too large").arg(path));

        // Weights in an uncompressed tar with a found offset are read later from the .nemo file
        // itself, with no copy.
        if (isWeights && plain && declared > 0) {
            const std::optional<qint64> offset = dataOffset(nemoPath, archive_read_header_position(reader.get()), declared);
            if (offset) {
                // Skipping the data lets the next header be read.
                if (archive_read_data_skip(reader.get()) < ARCHIVE_WARN)
                    throw NemoImportError(Kind::archiveDamaged, path + QStringLiteral(": ") + archiveMessage(reader.get()));
                contents.m_weights = Location{nemoPath, *offset, declared};
                haveWeights = true;
                continue;
            }
        }

        QByteArray small;
        // The copy file is opened only for the weights and truncated first; for small members it
        // stays unused.
        QFile copy(weightsCopyPath);
        if (isWeights && !copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw NemoImportError(Kind::writeFailed, weightsCopyPath + QStringLiteral(": ") + copy.errorString());

        la_int64_t received = 0;
        for (;;) {
            NemoImportError::throwIfCancelled(cancelled);
            const void* data = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int blockStatus = archive_read_data_block(reader.get(), &data, &size, &offset);
            if (blockStatus == ARCHIVE_EOF)
                break;
            if (blockStatus < ARCHIVE_WARN)
                throw NemoImportError(Kind::archiveDamaged, path + QStringLiteral(": ") + archiveMessage(reader.get()));
            // Each block must start where the previous one ended; a gap is a hole.
            if (offset != received) {
                // A sparse member: never written by NeMo.
                throw NemoImportError(Kind::archiveDamaged, QStringLiteral("%1 has holes").arg(path));
            }
            received += static_cast<la_int64_t>(size);
            if (isWeights) {
                if (copy.write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
                    throw NemoImportError(Kind::writeFailed, weightsCopyPath + QStringLiteral(": ") + copy.errorString());
            } else {
                if (received > maximumSmallMember)
                    throw NemoImportError(Kind::archiveDamaged, QStringLiteral("%1 is too large").arg(path));
                small.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
            }
            // The fraction uses bytes read from the file before decompression, which matches
            // fileBytes.
            if (progress)
                progress(static_cast<double>(archive_filter_bytes(reader.get(), -1)) / fileBytes);
        }
        // Fewer or more bytes than the header declared mark a damaged member.
        if (declared >= 0 && received != declared)
            throw NemoImportError(Kind::archiveDamaged, QStringLiteral("%1 is cut short").arg(path));

        if (isWeights) {
            if (!copy.flush())
                throw NemoImportError(Kind::writeFailed, weightsCopyPath + QStringLiteral(": ") + copy.errorString());
            // The copy holds only the weights, so they start at offset 0; size -1 stands for the
            // whole file.
            contents.m_weights = Location{weightsCopyPath, 0, -1};
            haveWeights = true;
        } else if (isConfig) {
            contents.m_config = small;
            haveConfig = true;
        } else {
            contents.m_vocabularies.insert(path, small);
        }
    }
    // Only the configuration and the weights are required here; a missing vocabulary is not an
    // error at this point.
    if (!haveConfig)
        throw NemoImportError(Kind::memberMissing, configName);
    if (!haveWeights)
        throw NemoImportError(Kind::memberMissing, weightsName);
    if (progress)
        progress(1.0);
    return contents;
}
