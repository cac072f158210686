#include "capture/RecordingsFolder.h"

#include "capture/CaptureLog.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString folderName = QStringLiteral("Quillvoice-Recordings");
const QString filePrefix = QStringLiteral("recording-");

bool lstatPath(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

// Creates `path` with mode 0700 when missing; answers whether it is then a private folder.
bool ensurePrivateFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return RecordingsFolder::isPrivateFolder(path);
}

// The process named by a recording's file name, if the name is one.
std::optional<qint64> processIdOf(const QString& fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    if (!base.startsWith(filePrefix))
        return std::nullopt;
    const QString rest = base.mid(filePrefix.size());
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (rest.isEmpty() || !decimal.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

bool processRuns(qint64 pid)
{
    // Zero and negative numbers name process groups, not a process: no recording of ours.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

bool RecordingsFolder::isPrivateFolder(const QString& path)
{
    struct stat info{};
    if (!lstatPath(path, &info))
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

QString RecordingsFolder::locate(const QString& runtimeFolder, const QString& temporaryFolder)
{
    if (!runtimeFolder.isEmpty() && isPrivateFolder(runtimeFolder)) {
        const QString path = QDir(runtimeFolder).filePath(folderName);
        if (ensurePrivateFolder(path))
            return path;
    }
    if (temporaryFolder.isEmpty())
        return {};
    const QString shared = QDir(temporaryFolder).filePath(folderName + QStringLiteral("-") + QString::number(::geteuid()));
    if (ensurePrivateFolder(shared))
        return shared;
    qCWarning(lcCapture).noquote() << shared << "is not a private folder of this user; using a new one";
    QByteArray pattern = QFile::encodeName(shared + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

QString RecordingsFolder::dictationFolder()
{
    return locate(qEnvironmentVariable("XDG_RUNTIME_DIR"), AppPaths::temporaryFolder());
}

void RecordingsFolder::cleanupOldRecordings(const QString& folder, qint64 ownProcessId)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qCWarning(lcCapture).noquote() << "Error cleaning up old recordings:" << folder << "cannot be read";
        return;
    }
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::optional<qint64> pid = processIdOf(name);
        if (!pid || (*pid != ownProcessId && processRuns(*pid)))
            continue;
        const QString path = dir.filePath(name);
        struct stat info{};
        if (!lstatPath(path, &info) || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlink(QFile::encodeName(path).constData());
    }
}
