/*
 * Lets tests build variants of a .nemo archive. Tests read the fixture tar into TarMember values
 * with libarchive, edit members or the zip checkpoint inside one, and write a new tar. The zip is
 * rebuilt through libzip and a temporary file, and stateDictPickle can stand in for the
 * checkpoint's pickle with a one-tensor state dict. Helpers report problems as non-fatal gtest
 * failures and return something empty, so the calling test keeps running. Lookups that find
 * nothing hand back a static empty object that every failed call shares.
 */
#include "NemoTestArchive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <memory>

namespace nemotest {

QString fixturePath(const QString& name)
{
    // QV_ENGINE_FIXTURES must be a string literal, because it is joined with "/" at compile time.
    return QStringLiteral(QV_ENGINE_FIXTURES "/") + name;
}

std::vector<TarMember> readTar(const QString& path)
{
    std::vector<TarMember> members;
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    // Every compression filter is enabled, so gzip-compressed tars are read like plain ones.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    // Reads in 64 KiB blocks. If the file cannot be opened, the failure is recorded and an empty
    // list is returned.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return members;
    }
    archive_entry* header = nullptr;
    // The loop ends at the archive's end or at its first error; an error is not reported.
    while (archive_read_next_header(reader.get(), &header) == ARCHIVE_OK) {
        TarMember member;
        member.name = QString::fromUtf8(archive_entry_pathname(header));
        // Only directories are kept apart. Every other type, symbolic links included, comes back
        // as a file.
        member.type = archive_entry_filetype(header) == AE_IFDIR ? TarMember::Type::directory : TarMember::Type::file;
        char buffer[65536];
        la_ssize_t read = 0;
        // Reads until archive_read_data returns 0 at the end of the member, or a negative value on
        // an error.
        while ((read = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            member.data.append(buffer, static_cast<qsizetype>(read));
        members.push_back(member);
    }
    return members;
}

void writeTar(const QString& path, const std::vector<TarMember>& members, TarFormat format)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    // GNU headers for the GNU case. The pax and gzip cases use libarchive's restricted pax format,
    // and gzip also gets a gzip filter.
    if (format == TarFormat::gnu)
        archive_write_set_format_gnutar(writer.get());
    else
        archive_write_set_format_pax_restricted(writer.get());
    if (format == TarFormat::gzip)
        archive_write_add_filter_gzip(writer.get());
    // ASSERT in this void helper stops writing at the first failure, and the test is marked as
    // failed.
    ASSERT_EQ(archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const TarMember& member : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> header(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(header.get(), member.name.toUtf8().constData());
        switch (member.type) {
        case TarMember::Type::file:
            archive_entry_set_filetype(header.get(), AE_IFREG);
            archive_entry_set_perm(header.get(), 0644);
            archive_entry_set_size(header.get(), member.data.size());
            break;
        case TarMember::Type::directory:
            archive_entry_set_filetype(header.get(), AE_IFDIR);
            archive_entry_set_perm(header.get(), 0755);
            break;
        case TarMember::Type::symlink:
            archive_entry_set_filetype(header.get(), AE_IFLNK);
            archive_entry_set_perm(header.get(), 0777);
            archive_entry_set_symlink(header.get(), member.linkTarget.toUtf8().constData());
            break;
        }
        ASSERT_EQ(archive_write_header(writer.get(), header.get()), ARCHIVE_OK);
        // Only files carry data. Empty files and other types write just a header.
        if (member.type == TarMember::Type::file && !member.data.isEmpty()) {
            ASSERT_EQ(archive_write_data(writer.get(), member.data.constData(), member.data.size()), member.data.size());
        }
    }
    // Closing writes the archive's trailing blocks; the unique_ptr then frees the writer.
    ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

// Returns the first member whose name ends with the suffix, so names prefixed with "./" still
// match.
TarMember& member(std::vector<TarMember>& members, const QString& suffix)
{
    for (TarMember& candidate : members) {
        if (candidate.name.endsWith(suffix))
            return candidate;
    }
    ADD_FAILURE() << "no member " << suffix.toStdString();
    // One static object shared by every lookup that finds nothing, so edits to it last across
    // calls.
    static TarMember none;
    return none;
}

ZipEntries readZip(const QByteArray& bytes)
{
    ZipEntries entries;
    zip_error_t error;
    zip_error_init(&error);
    // The source does not own `bytes`, so the array must outlive the archive. If opening fails,
    // the source is freed here.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        ADD_FAILURE() << "not a zip archive";
        if (source)
            zip_source_free(source);
        return entries;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
        // Sized from the entry's stat before reading. Empty entries skip the read.
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!data.isEmpty()) {
            EXPECT_EQ(zip_fread(file, data.data(), stat.size), static_cast<zip_int64_t>(stat.size));
        }
        zip_fclose(file);
        entries.emplace_back(stat.name, data);
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

QByteArray writeZip(const ZipEntries& entries)
{
    // The temporary folder is deleted on return, after the file has been read back into memory.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("weights.zip"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        ADD_FAILURE() << "cannot create a zip archive";
        return {};
    }
    for (const auto& [name, data] : entries) {
        // zip_source_buffer does not copy, so every entry's data must stay alive until zip_close
        // writes the archive.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        // Every entry is stored uncompressed.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray& entry(ZipEntries& entries, const std::string& suffix)
{
    for (auto& [name, data] : entries) {
        // Matches names ending with the suffix, compared byte for byte.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return data;
    }
    ADD_FAILURE() << "no entry " << suffix;
    static QByteArray none;
    return none;
}

namespace {

// Pickle BINUNICODE: the opcode 'X', a 4-byte little-endian length, then the UTF-8 bytes.
void text(QByteArray& out, const std::string& value)
{
    out += 'X';
    const auto length = static_cast<std::uint32_t>(value.size());
    for (int index = 0; index < 4; ++index)
        out += static_cast<char>((length >> (8 * index)) & 0xff);
    out += QByteArray::fromStdString(value);
}

// Pickle BININT: the opcode 'J', then 4 little-endian bytes of the two's-complement value, so
// negative numbers encode too.
void integer(QByteArray& out, int value)
{
    out += 'J';
    const auto bits = static_cast<std::uint32_t>(value);
    for (int index = 0; index < 4; ++index)
        out += static_cast<char>((bits >> (8 * index)) & 0xff);
}

// MARK, one BININT per value, then TUPLE. An empty vector gives an empty tuple.
void integers(QByteArray& out, const std::vector<int>& values)
{
    out += '(';
    for (const int value : values)
        integer(out, value);
    out += 't';
}

} // namespace

// Protocol 2 pickle of OrderedDict(w = rebuild(persistent storage id, offset, shape, stride,
// False, OrderedDict())). The storage id is the tuple ("storage", torch.<storageClass>,
// storageKey, "cpu", storageElements), loaded through BINPERSID.
QByteArray stateDictPickle(const PickledTensor& tensor)
{
    QByteArray out("\x80\x02", 2);
    out += "ccollections\nOrderedDict\n)R(";
    text(out, "w");
    out += QByteArray::fromStdString("c" + tensor.rebuildModule + "\n" + tensor.rebuildName + "\n");
    // Two MARKs: the outer one opens the rebuild's argument tuple and the inner one the persistent
    // id tuple.
    out += "((";
    text(out, "storage");
    out += QByteArray::fromStdString("ctorch\n" + tensor.storageClass + "\n");
    text(out, tensor.storageKey);
    text(out, "cpu");
    integer(out, tensor.storageElements);
    // 't' closes the persistent id tuple and 'Q' turns it into the storage.
    out += "tQ";
    integer(out, tensor.storageOffset);
    integers(out, tensor.shape);
    integers(out, tensor.stride);
    // NEWFALSE, the argument that follows the stride.
    out += "\x89";
    out += "ccollections\nOrderedDict\n)R";
    // Closes the argument tuple, calls the rebuild with REDUCE, stores the pair into the dict with
    // SETITEMS, and ends with STOP.
    out += "tRu.";
    return out;
}

} // namespace nemotest
