#include "meeting/model/MeetingFiles.h"

#include "meeting/model/MeetingFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace meetingfiles {

namespace {

constexpr QFileDevice::Permissions ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

void makePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !QFileInfo(parent).isDir())
        makePrivateFolder(parent);
    if (!QDir().mkdir(absolute, ownerFolder) && !QFileInfo(absolute).isDir())
        throw MeetingFileError(QStringLiteral("The folder “%1” could not be created.").arg(absolute));
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw MeetingFileError(QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    // The temporary file is private before the first byte lands in it.
    file.setPermissions(ownerFile);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw MeetingFileError(QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    if (!QFile::setPermissions(path, ownerFile))
        throw MeetingFileError(QStringLiteral("The permissions of “%1” could not be set.").arg(path));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MeetingFileError(QStringLiteral("The file “%1” could not be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw MeetingFileError(QStringLiteral("The file “%1” could not be read: %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace meetingfiles
