/*
 * Saves and loads backup files as raw bytes and reports each failure as a sentence naming the
 * path. write goes through QSaveFile, so the bytes reach `path` only when commit succeeds. read
 * opens the descriptor itself, checks it, hands it to QFile and copies it in chunks, so it can
 * refuse anything but a regular file before reading a byte.
 */
#include "storage/BackupFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setBackupError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

} // namespace

bool BackupFile::write(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setBackupError(error, QStringLiteral("Could not open %1 for writing: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(data) != data.size()) {
        setBackupError(error, QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        // Drops the temporary file, so whatever was at `path` before stays as it was.
        file.cancelWriting();
        return false;
    }
    // Commit is the step that puts the new file in place; when it fails, the older file at `path`
    // is left untouched.
    if (!file.commit()) {
        setBackupError(error, QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

std::optional<QByteArray> BackupFile::read(const QString& path, QString* error, qint64 limit)
{
    // Opened without waiting (a FIFO would otherwise block until someone writes to it) and
    // checked on the open descriptor, so what is read is the regular file that was checked.
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        setBackupError(error, QStringLiteral("Could not open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        setBackupError(error, QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // When fstat itself fails, `status` is still all zero from its initialiser, so S_ISDIR is
        // false and the "not a regular file" message is the one given.
        setBackupError(error, S_ISDIR(status.st_mode) ? QStringLiteral("%1 is a folder, not a backup file.").arg(path)
                                                : QStringLiteral("%1 is not a regular file, so it cannot be a backup file.").arg(path));
        return std::nullopt;
    }

    // The size the file system reports is only a hint: the cap holds for the bytes read.
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 count = file.read(buffer, sizeof buffer);
        if (count < 0) {
            setBackupError(error, QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        if (count == 0)
            break;
        // Checked before each append, so a file of exactly `limit` bytes is read whole and one
        // more byte refuses it; with a limit of 0, only an empty file comes back, as an empty
        // array.
        if (data.size() + count > limit) {
            setBackupError(error, QStringLiteral("%1 is too large to be a backup file.").arg(path));
            return std::nullopt;
        }
        data.append(buffer, count);
    }
    return data;
}
