/*
 * Looks after the recordings and models folders. The constructor makes both private, tightens what
 * is already saved on a worker thread, and after a 100 ms delay starts a periodic cleanup when
 * auto-cleanup is on. Recordings are copied into a folder named after the entry's upper-case UUID,
 * or as a UUID-named file at the top, and stamped with the current time; cleanupOldRecordings
 * compares that time against the retention rule's cutoff. deleteAudioFile removes something only
 * when both the path as written and its resolved location lie inside the recordings folder.
 * Removals and the model count skip hidden top-level items.
 */
#include "storage/LocalStorageManager.h"

#include "platform/PrivateFiles.h"
#include "platform/QtOneShotTimer.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/StorageError.h"
#include "storage/StorageLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies move through memory 1,048,576 bytes at a time.
constexpr qint64 kCopyChunk = 1 << 20;

fs::path toPath(const QString& path)
{
    return fs::path(path.toStdString());
}

QString nameOf(const fs::path& path)
{
    return QString::fromStdString(path.filename().string());
}

// "/a/b/" names the same thing as "/a/b".
fs::path withoutTrailingSeparator(fs::path path)
{
    // lexically_normal keeps a trailing separator, as in "/a/b/", whose filename is empty;
    // stepping to the parent drops it. The root has no relative path, so "/" stays as it is.
    while (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

// Absolute, lexically normal form of the configured folder.
fs::path normalFolder(const QString& folder)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(toPath(folder), error);
    // An empty path on failure makes isInside answer false.
    return error ? fs::path() : withoutTrailingSeparator(absolute.lexically_normal());
}

// The folder with every link resolved; empty when it does not exist.
fs::path canonicalFolder(const QString& folder)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(toPath(folder), error);
    return error ? fs::path() : canonical;
}

// Whether `path` lies strictly inside `base` (both absolute and normal).
bool isInside(const fs::path& path, const fs::path& base)
{
    // With an empty side nothing is inside, so a recordings folder that cannot be resolved matches
    // no path.
    if (base.empty() || path.empty())
        return false;
    const fs::path relative = path.lexically_relative(base);
    // With base /r: /r/x gives "x", which is inside; /r gives ".", which is not strictly inside;
    // /s/x gives "../s/x", which is outside.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool isHidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

bool isUuidName(const std::string& name)
{
    return UuidText::parse(QString::fromStdString(name)).has_value();
}

QDateTime toDateTime(fs::file_time_type time)
{
    // The file clock's time is converted to the system clock, then truncated to whole milliseconds
    // in UTC.
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC);
}

fs::file_time_type toFileTime(const QDateTime& time)
{
    const std::chrono::sys_time<std::chrono::milliseconds> system{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
    return std::chrono::file_clock::from_sys(system);
}

// Direct contents of a folder, hidden items left out, in name order; nothing when it cannot be
// listed.
std::optional<std::vector<fs::path>> visibleContents(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    if (error)
        return std::nullopt;
    std::vector<fs::path> items;
    // A failed step ends the listing with nothing, rather than a partial list.
    for (const fs::directory_iterator end; iterator != end; iterator.increment(error)) {
        if (error)
            return std::nullopt;
        if (!isHidden(iterator->path()))
            items.push_back(iterator->path());
    }
    std::sort(items.begin(), items.end());
    return items;
}

// Sizes and number of the regular files anywhere under `root`; links are not followed.
void addRegularFiles(const fs::path& root, qint64& size, int& count)
{
    std::error_code error;
    fs::recursive_directory_iterator iterator(root, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    // An error partway through stops the walk and keeps what was summed so far.
    for (const fs::recursive_directory_iterator end; iterator != end; iterator.increment(error)) {
        if (error)
            return;
        std::error_code itemError;
        // symlink_status looks at the link itself, so links add nothing, whatever they point to.
        const fs::file_status status = iterator->symlink_status(itemError);
        if (itemError || !fs::is_regular_file(status))
            continue;
        const std::uintmax_t fileSize = iterator->file_size(itemError);
        if (itemError)
            continue;
        size += qint64(fileSize);
        ++count;
    }
}

[[noreturn]] void throwFileError(const QString& what, const QString& path, std::errc code)
{
    // Thrown as the same filesystem_error type that std::filesystem throws, so callers catch one
    // kind for both.
    throw fs::filesystem_error(what.toStdString(), toPath(path), std::make_error_code(code));
}

// Copies through a temporary file in the destination's folder that is renamed over the
// destination once complete, so an existing copy is never left half-written.
void copyReplacing(const QString& source, const QString& destination)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        throwFileError(QStringLiteral("Could not open the recording: %1").arg(input.errorString()), source,
                       QFile::exists(source) ? std::errc::permission_denied : std::errc::no_such_file_or_directory);
    }
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly))
        throwFileError(QStringLiteral("Could not create the copy: %1").arg(output.errorString()), destination, std::errc::io_error);
    QByteArray buffer;
    while (!input.atEnd()) {
        buffer = input.read(kCopyChunk);
        // An empty read with no error is the end of the data; only a real read error stops the
        // copy.
        if (buffer.isEmpty() && input.error() != QFileDevice::NoError)
            throwFileError(QStringLiteral("Could not read the recording: %1").arg(input.errorString()), source, std::errc::io_error);
        if (output.write(buffer) != buffer.size())
            throwFileError(QStringLiteral("Could not write the copy: %1").arg(output.errorString()), destination, std::errc::io_error);
    }
    // The copy is the user's alone, whatever the source's mode.
    if (::fchmod(output.handle(), 0600) != 0)
        throwFileError(QStringLiteral("Could not make the copy private"), destination, std::errc(errno));
    // The mode was set on the still-temporary file, so the copy appears under its name already
    // private. Until commit, an existing copy stays whole, and on any earlier throw QSaveFile
    // discards the temporary file.
    if (!output.commit())
        throwFileError(QStringLiteral("Could not write the copy: %1").arg(output.errorString()), destination, std::errc::io_error);
}

void diagnose(const QString& line)
{
#ifndef NDEBUG
    // Only debug builds print; release builds drop the text.
    qDebug().noquote() << line;
#else
    Q_UNUSED(line);
#endif
}

} // namespace

LocalStorageManager::LocalStorageManager(LocalTranscriptionDatabase& database, LocalStorageConfiguration configuration, Clock clock,
                                         RetentionRule retention, std::unique_ptr<OneShotTimer> startDelay, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_configuration(std::move(configuration))
    , m_clock(std::move(clock))
    , m_retention(std::move(retention))
    , m_startDelay(startDelay ? std::move(startDelay) : std::make_unique<QtOneShotTimer>())
{
    // The default rule gives no cutoff when auto-cleanup is off, otherwise now minus
    // maxRecordingAge seconds. For example, 2592000 s becomes 2,592,000,000 ms, which is 30 days
    // before now. Both values are captured here.
    if (!m_retention) {
        m_retention = [autoCleanup = m_configuration.autoCleanup,
                       ageMs = qint64(m_configuration.maxRecordingAge * 1000)](const QDateTime& now) -> std::optional<QDateTime> {
            if (!autoCleanup)
                return std::nullopt;
            return now.addMSecs(-ageMs);
        };
    }
    // Runs before the delay starts, so the folders exist by the first cleanup.
    createDirectories();
    // The delayed callback checks autoCleanup again before creating the cleanup timer.
    m_startDelay->start(std::chrono::milliseconds(100), [this] {
        if (m_configuration.autoCleanup)
            startCleanupTimer();
    });
}

QDateTime LocalStorageManager::now() const
{
    // Without an injected clock, the current UTC time is used.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void LocalStorageManager::startCleanupTimer()
{
    m_cleanupTimer = new QTimer(this);
    m_cleanupTimer->setInterval(cleanupIntervalSeconds * 1000);
    // The timer is a child of this object, so each tick calls cleanupOldRecordings until the
    // manager goes.
    connect(m_cleanupTimer, &QTimer::timeout, this, &LocalStorageManager::cleanupOldRecordings);
    m_cleanupTimer->start();
}

void LocalStorageManager::createDirectories()
{
    // Both folders are the user's alone, and so is every recording already saved (an older
    // version left them open to others).
    if (!PrivateFiles::makeFolder(m_configuration.recordingsDirectory) || !PrivateFiles::makeFolder(m_configuration.modelsDirectory)) {
        // When either folder cannot be made, the tightening walk is not started.
        diagnose(QStringLiteral("LocalStorageManager: Error creating directories"));
        return;
    }
    // Thousands of recordings take a while to walk; the closed folder already keeps them from
    // others, so the main thread does not wait for it.
    if (m_recordingsTightening.isRunning())
        return;
    // A walk still running from an earlier call is not started twice. The lambda holds a copy of
    // the folder path, not this object.
    m_recordingsTightening = QtConcurrent::run([folder = m_configuration.recordingsDirectory] { PrivateFiles::tightenTree(folder); });
}

LocalStorageManager::~LocalStorageManager()
{
    // Waiting here keeps the pool thread's walk from outliving the manager.
    m_recordingsTightening.waitForFinished();
}

QString LocalStorageManager::saveAudioFile(const QString& sourcePath, const std::optional<QUuid>& transcriptionId)
{
    const QDir recordings(m_configuration.recordingsDirectory);
    QString destination;
    // With an id the copy is <recordings>/<UPPER-UUID>/audio.wav. Without one, a fresh upper-case
    // UUID names a top-level .wav, so each such save makes a new file.
    if (transcriptionId) {
        const QString folder = recordings.filePath(UuidText::upper(*transcriptionId));
        if (!PrivateFiles::makeFolder(folder))
            throw fs::filesystem_error("Could not create the recording folder", toPath(folder), std::make_error_code(std::errc::io_error));
        destination = QDir(folder).filePath(QStringLiteral("audio.wav"));
    } else {
        destination = recordings.filePath(UuidText::makeUpper() + QStringLiteral(".wav"));
    }

    if (!m_configuration.saveAudioFiles)
        throw StorageError(StorageError::Kind::audioSavingDisabled);

    // A missing destination makes symlink_status report no link, and the copy goes ahead.
    std::error_code error;
    // A link in the copy's place is replaced, never written through.
    if (fs::is_symlink(fs::symlink_status(toPath(destination), error)) && !fs::remove(toPath(destination), error))
        throw fs::filesystem_error("Could not replace the old copy", toPath(destination), error);

    // The recording may already be the copy (a save of an entry whose audio was stored before):
    // copying a file onto itself would destroy it.
    if (!fs::equivalent(toPath(sourcePath), toPath(destination), error))
        copyReplacing(sourcePath, destination);

    // When the destination does not exist yet, equivalent() sets error and the copy runs. The
    // error-code overloads clear error on success, so that earlier code does not reach the check
    // below. The time is set even when no copy was made, which restarts the recording's age.
    fs::last_write_time(toPath(destination), toFileTime(now()), error);
    if (error)
        throw fs::filesystem_error("Could not set the copy's time", toPath(destination), error);
    return destination;
}

void LocalStorageManager::deleteAudioFile(const QString& path, const std::optional<QUuid>& entryId)
{
    // The stored path is data that anyone may have written: it is acted on only when it plainly
    // names a recording inside the recordings folder. A relative path would depend on the working
    // folder, and a trailing separator names a folder, never a recording.
    const fs::path given = toPath(path);
    // For example, "recordings/x.wav" is relative and "/r/ABC/" ends in a separator; both are left
    // alone.
    if (path.isEmpty() || !given.is_absolute() || !given.has_filename()) {
        diagnose(QStringLiteral("LocalStorageManager: Not deleting %1: not a recording's path").arg(path));
        return;
    }
    const fs::path normal = given.lexically_normal();
    const fs::path name = normal.filename();
    if (name.empty() || name == "." || name == "..")
        return; // names a folder

    // The item itself, with every link on the way to it resolved but the item never followed.
    std::error_code error;
    // Links in the folders leading to the item are resolved, but the last part is joined
    // unresolved, so a link named like a recording is removed as a link and never followed.
    const fs::path parent = fs::canonical(normal.parent_path(), error);
    if (error)
        return;
    const fs::path item = parent / name;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error || !fs::exists(status))
        return;
    const bool isFolder = fs::is_directory(status);

    // Both tests must hold. With recordings /r, the path /r/link/x.wav, where /r/link leads
    // elsewhere, fails the resolved test. A path outside /r whose parent links into /r fails the
    // named test. A missing recordings folder fails both.
    const fs::path recordings = canonicalFolder(m_configuration.recordingsDirectory);
    const bool resolvedInRecordings = isInside(item, recordings);
    const bool namedInRecordings = isInside(normal, normalFolder(m_configuration.recordingsDirectory)) || isInside(normal, recordings);
    if (!resolvedInRecordings || !namedInRecordings) {
        // Elsewhere, or a link leads across the recordings folder: the history row goes, the file
        // stays.
        diagnose(QStringLiteral("LocalStorageManager: Not deleting %1: not inside the recordings folder").arg(path));
        return;
    }

    auto removeFile = [&](const fs::path& file) {
        std::error_code removeError;
        fs::remove(file, removeError);
        if (removeError)
            diagnose(QStringLiteral("LocalStorageManager: Error deleting audio file: %1").arg(QString::fromStdString(removeError.message())));
        else
            diagnose(QStringLiteral("LocalStorageManager: Deleted individual audio file: %1").arg(nameOf(file)));
    };

    // isInside already proved relative non-empty, so it has a first part. For example,
    // /r/ABC/audio.wav gives depth 2 and top "ABC".
    const fs::path relative = item.lexically_relative(recordings);
    const std::string top = relative.begin()->string();
    const auto depth = std::distance(relative.begin(), relative.end());
    // A top-level file is removed; a top-level folder is kept.
    if (depth == 1) {
        if (!isFolder)
            removeFile(item);
        return;
    }
    // With an entry id, only the exact upper-case text of that id names its folder; without one,
    // any UUID-named folder counts.
    const bool isEntryFolder = entryId ? top == UuidText::upper(*entryId).toStdString() : isUuidName(top);
    // Any item directly inside the entry's folder removes the whole folder, with everything in it.
    if (isEntryFolder && depth == 2) {
        const fs::path folder = recordings / top;
        std::error_code removeError;
        fs::remove_all(folder, removeError);
        if (removeError)
            diagnose(QStringLiteral("LocalStorageManager: Error deleting audio file: %1").arg(QString::fromStdString(removeError.message())));
        else
            diagnose(QStringLiteral("LocalStorageManager: Deleted recording directory: %1").arg(QString::fromStdString(top)));
        return;
    }
    // A path into another entry's UUID folder is left alone.
    if (!isEntryFolder && isUuidName(top))
        return; // another entry's recording
    // Deeper items, and items in folders that are not UUID-named, are removed one file at a time;
    // folders stay.
    if (!isFolder)
        removeFile(item);
}

LocalStorageManager::StorageReport LocalStorageManager::calculateStorageSize() const
{
    StorageReport report;
    // Recordings are counted as regular files at any depth, so an entry folder counts once for
    // each file in it.
    addRegularFiles(toPath(m_configuration.recordingsDirectory), report.recordingsSize, report.recordingCount);
    int modelFiles = 0;
    addRegularFiles(toPath(m_configuration.modelsDirectory), report.modelsSize, modelFiles);
    // modelCount is the number of visible top-level items, not the file count gathered above; a
    // folder that cannot be listed leaves it at its default.
    if (const auto models = visibleContents(toPath(m_configuration.modelsDirectory)))
        report.modelCount = int(models->size());
    report.totalSize = report.recordingsSize + report.modelsSize;
    return report;
}

void LocalStorageManager::cleanupOldRecordings()
{
    if (!m_configuration.autoCleanup)
        return;
    // The rule may answer no cutoff or an invalid time; both skip the run.
    const std::optional<QDateTime> cutoff = m_retention(now());
    if (!cutoff || !cutoff->isValid())
        return;
    removeRecordingsBefore(m_configuration.recordingsDirectory, *cutoff);
}

int LocalStorageManager::removeRecordingsBefore(const QString& folder, const QDateTime& cutoff)
{
    // Only visible top-level items are judged, each by its own modification time, and an entry
    // folder goes whole.
    const auto items = visibleContents(toPath(folder));
    if (!items)
        return 0;
    int removed = 0;
    for (const fs::path& item : *items) {
        std::error_code error;
        const fs::file_time_type modified = fs::last_write_time(item, error);
        if (error)
            continue;
        // An item exactly at the cutoff stays.
        if (toDateTime(modified) >= cutoff)
            continue;
        fs::remove_all(item, error);
        if (error) {
            qCWarning(lcStorage).noquote() << "Could not remove the old recording" << nameOf(item) << ":" << QString::fromStdString(error.message());
            continue;
        }
        qCInfo(lcStorage).noquote() << "Removed the old recording" << nameOf(item) << "(older than" << cutoff.toString(Qt::ISODate) << ")";
        ++removed;
    }
    return removed;
}

LocalStorageManager::RemovalReport LocalStorageManager::deleteAllRecordings()
{
    RemovalReport report;
    const auto items = visibleContents(toPath(m_configuration.recordingsDirectory));
    if (!items) {
        std::error_code error;
        // A folder that does not exist holds nothing to remove.
        report.folderReadable = !fs::exists(toPath(m_configuration.recordingsDirectory), error) && !error;
        if (!report.folderReadable)
            diagnose(QStringLiteral("LocalStorageManager: Error cleaning up recordings: the folder cannot be read"));
        return report;
    }
    // Hidden items are never listed, so they stay; a failure does not stop the loop and adds the
    // item's name to remainingNames.
    for (const fs::path& item : *items) {
        std::error_code error;
        fs::remove_all(item, error);
        if (error) {
            diagnose(QStringLiteral("LocalStorageManager: Error cleaning up recordings: %1: %2").arg(nameOf(item), QString::fromStdString(error.message())));
            report.remainingNames.append(nameOf(item));
        } else {
            ++report.removedCount;
        }
    }
    return report;
}

#include "moc_LocalStorageManager.cpp"
