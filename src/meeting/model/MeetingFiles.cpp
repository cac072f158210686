/*
 * Wraps the folder creation, link checks, atomic writes and bounded reads that the meeting library
 * and the document import share, turning each failure into a MeetingFileError that names the path.
 * Owner-only permissions are applied as folders and files are created.
 */
#include "meeting/model/MeetingFiles.h"

#include "meeting/model/MeetingFileError.h"
#include "platform/PrivateFiles.h"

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
    // The path is made absolute and cleaned so the parent chain ends at the root, whose path
    // equals itself, and the recursion stops there.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return;
    const QString parent = QFileInfo(absolute).path();
    // Missing parents are created first, from the top down, each with owner-only permissions.
    if (parent != absolute && !QFileInfo(parent).isDir())
        makePrivateFolder(parent);
    // A failed mkdir is accepted when the folder exists afterwards, as when another process
    // created it in between.
    if (!QDir().mkdir(absolute, ownerFolder) && !QFileInfo(absolute).isDir())
        throw MeetingFileError(QStringLiteral("The folder “%1” could not be created.").arg(absolute));
}

void requireOwnFolder(const QString& path)
{
    if (PrivateFiles::entryAt(path) != PrivateFiles::Entry::folder)
        throw MeetingFileError(QStringLiteral("The folder “%1” is a link or not a folder; nothing is written through it.").arg(path));
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to the target of a link in its place.
    const PrivateFiles::Entry entry = PrivateFiles::entryAt(path);
    // Checking before QSaveFile opens means a link or folder at the path fails with nothing
    // written.
    if (entry != PrivateFiles::Entry::absent && entry != PrivateFiles::Entry::file)
        throw MeetingFileError(QStringLiteral("The file “%1” could not be written: it is a link or not a regular file.").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw MeetingFileError(QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    // The temporary file is private before the first byte lands in it.
    file.setPermissions(ownerFile);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw MeetingFileError(QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    // Permissions are set once more on the final path after the commit; a failure here throws even
    // though the new bytes are already in place.
    if (!QFile::setPermissions(path, ownerFile))
        throw MeetingFileError(QStringLiteral("The permissions of “%1” could not be set.").arg(path));
}

QByteArray readAll(const QString& path, qint64 maxBytes)
{
    QString why;
    std::optional<QByteArray> bytes = PrivateFiles::readWhole(path, maxBytes, &why);
    if (!bytes)
        throw MeetingFileError(QStringLiteral("The file “%1” could not be read: %2").arg(path, why));
    return *std::move(bytes);
}

} // namespace meetingfiles
