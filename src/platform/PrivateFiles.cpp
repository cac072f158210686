/*
 * Implements the privacy helpers with POSIX calls on encoded paths. lstat decides what an entry is
 * without following links, and mkdir and fchmodat with AT_SYMLINK_NOFOLLOW set the modes.
 * readWhole works through a single descriptor, so every check applies to the file actually opened.
 * Failures are logged under lcPlatform or returned as a reason string.
 */
#include "platform/PrivateFiles.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group's and others' read, write and execute bits, 077 in octal.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

} // namespace

bool PrivateFiles::makeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The missing folders from the top down, each made 0700 (the process's umask can only take
    // more bits away).
    QStringList missing;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info{};
    // Walks up only while lstat reports ENOENT; an existing entry or any other error ends the
    // walk. Example: for /a/b/c with only /a present, missing becomes /a/b then /a/b/c.
    while (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& item : std::as_const(missing)) {
        // EEXIST is accepted, since the folder may have appeared between the lstat and the mkdir.
        if (::mkdir(QFile::encodeName(item).constData(), 0700) != 0 && errno != EEXIST) {
            qCWarning(lcPlatform).noquote() << "Could not create the folder" << item << ":" << QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    // The result of tighten() is not used; the answer rests only on whether a folder is there.
    tighten(folder);
    return QFileInfo(folder).isDir();
}

bool PrivateFiles::tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    if (::lstat(name.constData(), &info) != 0)
        return true;
    // Links, devices and items of another owner are left unchanged and reported as fine, as is a
    // path lstat could not examine.
    if ((!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid())
        return true;
    if ((info.st_mode & kOthersBits) == 0)
        return true;
    // Never through a link: one put in the place of what was looked at is left alone.
    if (::fchmodat(AT_FDCWD, name.constData(), info.st_mode & 07700 & ~kOthersBits, AT_SYMLINK_NOFOLLOW) != 0) {
        qCWarning(lcPlatform).noquote() << "Could not make" << path << "private:" << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void PrivateFiles::tightenTree(const QString& folder)
{
    namespace fs = std::filesystem;
    tighten(folder);
    std::error_code error;
    // Entries the walk may not read are skipped. An error opening the walk or moving to the next
    // entry stops it, leaving what was already tightened.
    fs::recursive_directory_iterator walk(QFile::encodeName(folder).toStdString(), fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            return;
        // The iterator does not descend into linked folders by default, and tighten() leaves the
        // links themselves alone.
        tighten(QFile::decodeName(QByteArray::fromStdString(walk->path().native())));
    }
}

PrivateFiles::Entry PrivateFiles::entryAt(const QString& path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Entry::absent : Entry::other;
    if (S_ISLNK(info.st_mode))
        return Entry::link;
    if (S_ISDIR(info.st_mode))
        return Entry::folder;
    return S_ISREG(info.st_mode) ? Entry::file : Entry::other;
}

std::optional<QByteArray> PrivateFiles::readWhole(const QString& path, qint64 maxBytes, QString* why, Links links)
{
    const auto fail = [&](const QString& reason) -> std::optional<QByteArray> {
        *why = reason;
        return std::nullopt;
    };
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int noFollow = links == Links::refused ? O_NOFOLLOW : 0;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return fail(errno == ELOOP && noFollow != 0 ? QStringLiteral("it is a symbolic link") : systemReason());
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat info{};
    if (::fstat(descriptor, &info) != 0)
        return fail(systemReason());
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    if (info.st_size > maxBytes)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));

    // One byte more than allowed is asked for, so a file that grew since fstat() is caught too.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // The buffer can grow past the reported size up to maxBytes + 1; filling that means the
        // file is too large. Example: maxBytes 10 and a 4-byte file that grows start at 5 bytes,
        // grow to 10, then 11, and fail once 11 are read.
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes)
                return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
            bytes.resize(std::min<qint64>(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t got = ::read(descriptor, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(systemReason());
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}
