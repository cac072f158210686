/*
 * Finds or creates the per-user folder for dictation recordings and recovers the recordings that
 * ended processes left in it. Every check uses lstat, so a link is never taken for a folder or a
 * file. locate() tries the runtime folder, then a folder named with the uid in the temporary
 * folder, then a fresh mkdtemp folder. claimInterruptedRecordings() reads a process number from
 * each name and skips recordings of other running processes. It removes files without audio frames
 * and renames the rest under this process's prefix.
 */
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
#include <algorithm>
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
    // An entry that already exists (EEXIST) is not trusted as it stands; the check that follows
    // decides whether it is a folder of this user closed to others.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return RecordingsFolder::isPrivateFolder(path);
}

// The process named by a recording's file name ("recording-<pid>" or "recording-<pid>-<n>"),
// if the name is one.
std::optional<qint64> processIdOf(const QString& fileName)
{
    // completeBaseName drops only the last suffix, so "recording-1234-2.wav" gives
    // "recording-1234-2", and its first group is 1234.
    const QString base = QFileInfo(fileName).completeBaseName();
    if (!base.startsWith(filePrefix))
        return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^([+-]?[0-9]+)(-[0-9]+)?$"));
    const QRegularExpressionMatch match = shape.match(base.mid(filePrefix.size()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    // Numbers outside the 32-bit range are refused before the later cast to pid_t.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

quint32 littleEndian32(const char* bytes)
{
    return quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 | quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24;
}

// Signal 0 sends nothing and kill only checks, so any error, including a process this user may not
// signal, answers false.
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
    // The bits 0077 are the group and other permissions, and any one of them set makes the folder
    // not private.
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
    // mkdtemp fills in the XXXXXX inside the buffer and creates the folder with mode 0700, so the
    // pattern then holds the new path.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

QString RecordingsFolder::dictationFolder()
{
    return locate(qEnvironmentVariable("XDG_RUNTIME_DIR"), AppPaths::temporaryFolder());
}

qint64 RecordingsFolder::audioFrameCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    char header[12];
    if (file.read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return 0;
    // The chunks one after the other, each bounded by the file: the format's bytes per frame,
    // then the audio data.
    quint32 blockAlign = 0;
    qint64 position = 12;
    // Each chunk starts with an 8-byte header: a four-character id and a little-endian length. The
    // header is read again by seeking, so reading the format body does not disturb the walk.
    while (position + 8 <= size) {
        char chunk[8];
        if (!file.seek(position) || file.read(chunk, 8) != 8)
            return 0;
        const qint64 length = littleEndian32(chunk + 4);
        const qint64 body = position + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char format[16];
            if (length < 16 || file.read(format, 16) != 16)
                return 0;
            // Bytes 12 and 13 of the format body are the block alignment, the bytes of one frame
            // across all channels.
            blockAlign = quint32(quint8(format[12])) | quint32(quint8(format[13])) << 8;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (blockAlign == 0)
                return 0;
            // A data chunk longer than the file is cut to what is there: a length of 1000 with 600
            // bytes left and an alignment of 4 gives 150 frames.
            return std::min(length, size - body) / blockAlign;
        }
        // An odd body carries one pad byte, so a chunk with 7 body bytes moves the position by 8 +
        // 7 + 1 = 16.
        position = body + length + (length & 1);
    }
    return 0;
}

QStringList RecordingsFolder::claimInterruptedRecordings(const QString& folder, qint64 ownProcessId)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qCWarning(lcCapture).noquote() << "Error looking for interrupted recordings:" << folder << "cannot be read";
        return {};
    }
    // The trailing dash keeps process 5's prefix from matching "recording-50-1". It also means
    // this process's unnumbered "recording-500.wav" is renamed like the others, to
    // "recording-500-1.wav" when that name is free.
    const QString ownPrefix = filePrefix + QString::number(ownProcessId) + QLatin1Char('-');
    QStringList claimed;
    int next = 1;
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const std::optional<qint64> pid = processIdOf(name);
        // Files with this process's own number are taken even though that process runs, because
        // the running process is this one.
        if (!pid || (*pid != ownProcessId && processRuns(*pid)))
            continue;
        const QString path = dir.filePath(name);
        struct stat info{};
        if (!lstatPath(path, &info) || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // Zero frames covers empty files, files that are not WAVE, and files missing a format or
        // data chunk.
        if (audioFrameCount(path) <= 0) {
            if (::unlink(QFile::encodeName(path).constData()) == 0)
                qCWarning(lcCapture).noquote() << "Removed" << path << "left by an ended dictation: it holds no audio";
            continue;
        }
        if (name.startsWith(ownPrefix)) {
            claimed.append(path);
            continue;
        }
        QString target;
        do {
            target = dir.filePath(ownPrefix + QString::number(next++) + QStringLiteral(".wav"));
        } while (QFileInfo::exists(target) || QFileInfo(target).isSymLink());
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
            qCWarning(lcCapture).noquote() << "Could not take over the interrupted recording" << path << ":" << QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        qCInfo(lcCapture).noquote() << "Found the interrupted recording" << path << "; kept as" << target << "to be transcribed";
        claimed.append(target);
    }
    claimed.sort();
    return claimed;
}
