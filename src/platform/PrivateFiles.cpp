#include "platform/PrivateFiles.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    while (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& item : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(item).constData(), 0700) != 0 && errno != EEXIST) {
            qCWarning(lcPlatform).noquote() << "Could not create the folder" << item << ":" << QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    tighten(folder);
    return QFileInfo(folder).isDir();
}

bool PrivateFiles::tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    if (::lstat(name.constData(), &info) != 0)
        return true;
    if ((!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid())
        return true;
    if ((info.st_mode & kOthersBits) == 0)
        return true;
    if (::chmod(name.constData(), info.st_mode & 07700 & ~kOthersBits) != 0) {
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
    fs::recursive_directory_iterator walk(QFile::encodeName(folder).toStdString(), fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            return;
        tighten(QFile::decodeName(QByteArray::fromStdString(walk->path().native())));
    }
}
