/*
 * Builds a model in a hidden sibling folder and moves it into the destination only on commit().
 * The constructor resolves the destination, creates its parent, clears a leftover staging folder
 * and makes a fresh one. Callers write files via filePath(), and commit() then syncs, renames and
 * syncs the parent. Without a commit the destructor deletes the staging folder.
 */
#include "recognition/engine/import/StagingFolder.h"

#include "recognition/engine/import/NemoImportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

NemoImportError writeFailed(const QString& path, const QString& why)
{
    return NemoImportError(NemoImportError::Kind::writeFailed, path + QStringLiteral(": ") + why);
}

void syncFolder(const QString& path)
{
    // A folder is fsynced through a read-only descriptor; errno is saved before close() can change
    // it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw writeFailed(path, QString::fromLocal8Bit(std::strerror(errno)));
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (result != 0)
        throw writeFailed(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

StagingFolder::StagingFolder(const QString& destination)
    : m_destination(QDir::cleanPath(QFileInfo(destination).absoluteFilePath()))
{
    const QFileInfo target(m_destination);
    // An empty name, as a root path has, or ".." leaves no folder name to stage beside.
    if (target.fileName().isEmpty() || target.fileName() == QLatin1String(".."))
        throw writeFailed(destination, QStringLiteral("not a folder name"));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw writeFailed(parent, QStringLiteral("cannot be created"));
    // For /data/model the staging folder is /data/.model.importing, in the same parent, so the
    // final rename stays within one folder.
    m_path = QDir(parent).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".importing"));
    if (QFileInfo::exists(m_path) && !QDir(m_path).removeRecursively())
        throw writeFailed(m_path, QStringLiteral("a previous import's folder cannot be removed"));
    if (!QDir().mkdir(m_path))
        throw writeFailed(m_path, QStringLiteral("cannot be created"));
}

StagingFolder::~StagingFolder()
{
    if (!m_committed)
        QDir(m_path).removeRecursively();
}

QString StagingFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

void StagingFolder::commit()
{
    // The staging folder's entries are synced before it is renamed.
    syncFolder(m_path);
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(m_destination);
    // An existing destination is swapped in one renameat2 call with RENAME_EXCHANGE, so the
    // destination path names a complete folder throughout; afterwards m_path holds the old model.
    if (QFileInfo(m_destination).isDir()) {
        // The old folder takes the staging folder's name in the same step, then goes.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
            throw writeFailed(m_destination, QString::fromLocal8Bit(std::strerror(errno)));
        QDir(m_path).removeRecursively();
    } else if (::rename(from.constData(), to.constData()) != 0) {
        throw writeFailed(m_destination, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Set before the parent sync so that a failure there does not make the destructor touch
    // m_path.
    m_committed = true;
    syncFolder(QFileInfo(m_destination).absolutePath());
}
