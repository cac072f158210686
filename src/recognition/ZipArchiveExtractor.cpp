/*
 * Unpacks a zip archive with libzip in two passes. The first pass reads every entry's details and
 * checks its name and type, so a refused entry throws before any file is written. The second pass
 * writes each entry under the target folder in 64 KiB reads and reports the fraction of bytes
 * written. The archive and entry handles sit in unique_ptrs with libzip closers, so every throw
 * releases them. Failures are ModelDownloadError values, carrying libzip's error code or -2.
 */
#include "recognition/ZipArchiveExtractor.h"

#include "recognition/ModelDownloadError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

ModelDownloadError unzipFailed(int status)
{
    return ModelDownloadError::downloader(status, QStringLiteral("Unzip failed with status %1").arg(status));
}

ModelDownloadError refused(const QString& why)
{
    return ModelDownloadError::downloader(-2, why);
}

// zip_discard closes the archive without writing anything back, which is all a read-only archive
// needs.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct Entry {
    zip_uint64_t index;
    QString name;
    bool isDirectory;
    zip_uint64_t size;
};

// The entry's path below the target, or nothing when the name would leave it.
bool isSafeName(const QString& name)
{
    // Refuses empty names, names that start with either kind of slash, and names that contain a
    // NUL.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char('\0')))
        return false;
    // Backslashes become slashes first, so "a\..\b" is caught like "a/../b"; for example
    // "x/../../y" has a ".." part and is refused.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    // A second character of ':' marks a drive letter, as in "C:foo", and is refused as well.
    return !(name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

bool isSymbolicLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // When the attributes cannot be read, the entry is not treated as a link.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Only archives made on Unix carry file-type bits; others (and Python's zipfile) leave them 0.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

} // namespace

bool ZipArchiveExtractor::looksLikeZip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first four bytes are compared, against a local file header or the end record of an
    // archive with no entries; a file shorter than four bytes does not match.
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

void ZipArchiveExtractor::extract(const QString& archivePath, const QString& targetFolder,
                                  const std::function<void(double)>& progress)
{
    int openError = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency on open; openError receives
    // libzip's code when the open fails.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive)
        throw unzipFailed(openError);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<Entry> entries;
    zip_uint64_t totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry without a name cannot be checked, so it counts as an unreadable archive.
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throw unzipFailed(zip_error_code_zip(zip_get_error(archive.get())));
        const QString name = QString::fromUtf8(stat.name);
        if (!isSafeName(name))
            throw refused(QStringLiteral("The archive holds an entry outside its folder: %1").arg(name));
        if (isSymbolicLink(archive.get(), index))
            throw refused(QStringLiteral("The archive holds a symbolic link: %1").arg(name));
        const bool isDirectory = name.endsWith(QLatin1Char('/'));
        const zip_uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entries.push_back(Entry{index, name, isDirectory, size});
        // Only file sizes add to the total; an entry of unknown size adds 0.
        totalBytes += isDirectory ? 0 : size;
    }

    const QDir target(targetFolder);
    if (!QDir().mkpath(targetFolder))
        throw refused(QStringLiteral("Could not create the folder %1").arg(targetFolder));
    zip_uint64_t written = 0;
    std::vector<char> buffer(1 << 16);
    for (const Entry& entry : entries) {
        // This second check runs on the resolved path. The path must start with the target plus
        // '/', so a name that resolves to the target itself or to a sibling such as "target2" is
        // refused.
        const QString path = QDir::cleanPath(target.absoluteFilePath(entry.name));
        if (!path.startsWith(target.absolutePath() + QLatin1Char('/')))
            throw refused(QStringLiteral("The archive holds an entry outside its folder: %1").arg(entry.name));
        if (entry.isDirectory) {
            if (!QDir().mkpath(path))
                throw refused(QStringLiteral("Could not create the folder %1").arg(path));
            continue;
        }
        // Parent folders are made for every file, because an archive may list a file before its
        // folder or leave the folder out.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw refused(QStringLiteral("Could not create the folder for %1").arg(path));
        std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive.get(), entry.index, 0));
        if (!source)
            throw unzipFailed(zip_error_code_zip(zip_get_error(archive.get())));
        QFile output(path);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw refused(QStringLiteral("Could not write %1: %2").arg(path, output.errorString()));
        for (;;) {
            // A negative result is a read error, and 0 ends the entry.
            const zip_int64_t read = zip_fread(source.get(), buffer.data(), buffer.size());
            if (read < 0)
                throw unzipFailed(zip_error_code_zip(zip_file_get_error(source.get())));
            if (read == 0)
                break;
            if (output.write(buffer.data(), read) != read)
                throw refused(QStringLiteral("Could not write %1: %2").arg(path, output.errorString()));
            written += static_cast<zip_uint64_t>(read);
            // Example: files of 100 KiB and 28 KiB give a total of 131072 bytes, so the first 64
            // KiB read reports 0.5.
            if (progress && totalBytes > 0)
                progress(static_cast<double>(written) / static_cast<double>(totalBytes));
        }
        // Flushing brings buffered write errors to light while the path can still be named.
        if (!output.flush())
            throw refused(QStringLiteral("Could not write %1: %2").arg(path, output.errorString()));
    }
    // 1.0 is sent even when the total is 0, as for an archive of folders only.
    if (progress)
        progress(1.0);
}
