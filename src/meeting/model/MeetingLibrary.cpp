/*
 * Keeps the meetings list in step with a folder holding one folder per meeting. readFolder() scans
 * the root, either on the calling thread or through QtConcurrent, and apply() merges what it found
 * with saves and deletes made in the meantime. save() writes on the main thread after waiting out
 * any queued background write of the same meeting. saveInBackground() hands a copy to Writer,
 * whose single thread writes in order and posts deliverWrites() back to the main thread. Both
 * paths write through write() and end in stored(), which updates and re-sorts the list.
 * m_changedWhileLoading is the shared state that lets saves and deletes win over a slower
 * background read.
 */
#include "meeting/model/MeetingLibrary.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingLog.h"
#include "platform/AppPaths.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The one thread that writes meetings handed to saveInBackground(). Its queue holds at most one
// write per meeting; the ended writes wait in `ended` until the main thread reports them.
class MeetingLibrary::Writer {
public:
    // One handed-over save: id finds a waiting write of the same meeting to replace, ticket goes
    // back in saveFinished(), folder is worked out on the main thread, and session is the copy
    // that gets written.
    struct Job {
        QUuid id;
        quint64 ticket = 0;
        QString folder;
        MeetingSession session;
    };
    // A finished write waiting for the main thread: error is empty on success, otherwise it holds
    // the failure text.
    struct Ended {
        MeetingSession session;
        quint64 ticket = 0;
        QString error;
    };

    Writer(QString rootDirectory, MeetingLibrary* library)
        : m_rootDirectory(std::move(rootDirectory))
        , m_library(library)
    {
    }

    ~Writer() { stop(); }

    void hand(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job& queued) { return queued.id == job.id; });
            if (waiting != m_queue.end())
                *waiting = std::move(job); // the newer state takes the older one's place in line
            else
                m_queue.push_back(std::move(job));
            // The thread starts with the first hand-over, not when the Writer is made, so
            // setBeforeWrite() alone never starts it.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_all();
    }

    // Until nothing of the meeting waits or is being written.
    void waitFor(const QUuid& id)
    {
        // The predicate is checked again on each m_idle notification, and run() sends one after
        // every write ends.
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] {
            return m_writing != id && std::none_of(m_queue.cbegin(), m_queue.cend(), [&](const Job& job) { return job.id == id; });
        });
    }

    void setBeforeWrite(std::function<void()> hook)
    {
        const std::lock_guard lock(m_mutex);
        m_beforeWrite = std::move(hook);
    }

    std::deque<Ended> takeEnded()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_ended, {});
    }

    // Writes what is queued, then ends the thread.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Wakes for a new job or for stop(). The queue is checked before stopping, so stop()
            // with jobs left keeps writing until the queue is empty and only then returns.
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            // Marks the job as in flight: it has already left the queue, so without this waitFor()
            // would see nothing of the meeting while it is being written.
            m_writing = job.id;
            // The hook is copied under the lock and called with the lock released, so it may block
            // without holding up hand() on the main thread.
            const std::function<void()> beforeWrite = m_beforeWrite;
            lock.unlock();
            if (beforeWrite)
                beforeWrite();
            QString error;
            // Only MeetingFileError becomes an error text, and an empty description is replaced,
            // so an empty error means success.
            try {
                write(m_rootDirectory, job.folder, job.session);
            } catch (const MeetingFileError& failure) {
                error = failure.localizedDescription();
                if (error.isEmpty())
                    error = QStringLiteral("The meeting could not be written.");
            }
            lock.lock();
            m_writing.reset();
            m_ended.push_back(Ended{std::move(job.session), job.ticket, error});
            // A report is posted only when the batch goes from empty to one entry; later writes
            // join the batch that the already posted call will take. After stop() nothing is
            // posted, so writes that end while stopping get no saveFinished().
            const bool first = m_ended.size() == 1;
            if (first && !m_stopping) {
                // One report per batch: the main thread takes every ended write at once.
                QMetaObject::invokeMethod(m_library, [library = m_library] { library->deliverWrites(); }, Qt::QueuedConnection);
            }
            m_idle.notify_all();
        }
    }

    const QString m_rootDirectory;
    MeetingLibrary* const m_library;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::optional<QUuid> m_writing;
    std::function<void()> m_beforeWrite;
    std::deque<Ended> m_ended;
    bool m_stopping = false;
    std::thread m_thread;
};

MeetingLibrary::MeetingLibrary(const QString& rootDirectory, QObject* parent)
    : MeetingLibrary(rootDirectory, Reading::now, parent)
{
}

// stop() writes what is still queued and joins the thread before the library's members go away.
MeetingLibrary::~MeetingLibrary()
{
    if (m_writer)
        m_writer->stop();
}

// An empty root selects the default; any other is normalized by cleanPath, so "/tmp/m/" becomes
// "/tmp/m" and meeting folders join without a doubled slash.
MeetingLibrary::MeetingLibrary(const QString& rootDirectory, Reading reading, QObject* parent)
    : QObject(parent)
    , m_rootDirectory(rootDirectory.isEmpty() ? defaultRootDirectory() : QDir::cleanPath(rootDirectory))
{
    if (reading == Reading::inBackground)
        loadInBackground();
    else
        load();
}

QString MeetingLibrary::defaultRootDirectory()
{
    return AppPaths::homeFolder() + QStringLiteral("/.quillvoice/meetings");
}

void MeetingLibrary::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

QString MeetingLibrary::meetingFolder(const QUuid& sessionID) const
{
    return m_rootDirectory + QLatin1Char('/') + meetingjson::uuidText(sessionID);
}

QString MeetingLibrary::indexFileName(const QUuid& documentID)
{
    return QStringLiteral("document-index-") + meetingjson::uuidText(documentID) + QStringLiteral(".json");
}

QByteArray MeetingLibrary::encode(const QJsonValue& value)
{
    // QJsonObject keeps its members sorted by key.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

void MeetingLibrary::sortMeetings()
{
    // Stable and descending on updatedAt, so meetings with equal dates keep the order they had in
    // the list.
    std::stable_sort(m_meetings.begin(), m_meetings.end(),
                     [](const MeetingSession& left, const MeetingSession& right) { return left.updatedAt > right.updatedAt; });
}

namespace {

bool isRecordingFile(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 counts as no extension, so ".wav" is not a recording while "take.WAV" is,
    // because the extension is compared lower-cased.
    if (dot <= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return extension == QLatin1String("wav") || extension == QLatin1String("caf") || extension == QLatin1String("m4a");
}

} // namespace

// A record written before the Teams-audio option existed reads with the option off.
std::optional<MeetingSession> MeetingLibrary::decodeRecord(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (!document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // The key is added only when missing; a record that has it keeps its value, whatever its type.
    if (!object.contains(QLatin1String("captureTeamsAudio")))
        object.insert(QStringLiteral("captureTeamsAudio"), false);
    return MeetingSession::fromJson(object);
}

std::optional<QList<MeetingDocumentPage>> MeetingLibrary::decodeIndex(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return MeetingDocumentPage::listFromJson(document.array());
}

MeetingLibrary::Read MeetingLibrary::readFolder(const QString& rootDirectory)
{
    Read read;
    QFileInfoList entries;
    try {
        meetingfiles::makePrivateFolder(rootDirectory);
        // An older version or another program may have left them open to others.
        PrivateFiles::tighten(rootDirectory);
        const QFileInfo root(rootDirectory);
        if (!root.isDir() || !root.isReadable() || !root.isExecutable())
            throw MeetingFileError(QStringLiteral("The folder “%1” cannot be listed.").arg(rootDirectory));
        entries = QDir(rootDirectory).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    } catch (const MeetingFileError& error) {
        qCWarning(lcMeeting) << "The meeting library could not be opened:" << error.localizedDescription();
        read.openError = QStringLiteral("The meeting library could not be opened: ") + error.localizedDescription();
        return read;
    }

    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Only names that parse as UUIDs are meetings; other entries in the root are ignored, not
        // reported.
        if (!meetingjson::parseUuid(name))
            continue;
        const QString folder = entry.filePath();
        const QString recordPath = folder + QLatin1Char('/') + meetingFileName();
        // Nothing is read through a link in a meeting's place or in its record's place: it may
        // lead anywhere. Such a meeting counts as unreadable and stays as it is.
        const PrivateFiles::Entry folderEntry = PrivateFiles::entryAt(folder);
        const PrivateFiles::Entry recordEntry =
            folderEntry == PrivateFiles::Entry::folder ? PrivateFiles::entryAt(recordPath) : PrivateFiles::Entry::absent;
        if (folderEntry == PrivateFiles::Entry::link) {
            qCWarning(lcMeeting) << "Meeting folder left unread, it is a symbolic link:" << folder;
            read.failedFolders.append(name);
            continue;
        }
        if (folderEntry == PrivateFiles::Entry::folder)
            PrivateFiles::tighten(folder);
        // A folder without meeting.json is skipped silently rather than counted as a failure.
        if (recordEntry == PrivateFiles::Entry::absent)
            continue;

        std::optional<MeetingSession> session;
        try {
            session = decodeRecord(meetingfiles::readAll(recordPath, meetingfiles::recordByteLimit));
        } catch (const MeetingFileError& error) {
            qCWarning(lcMeeting) << error.localizedDescription();
        }
        // The folder name must equal the upper-case text of the record's id. A folder named with a
        // lower-case id passes parseUuid above but fails here and is counted.
        if (!session || meetingjson::uuidText(session->id) != name) {
            qCWarning(lcMeeting) << "Meeting record left unread:" << recordPath;
            read.failedFolders.append(name);
            continue;
        }

        // Only documents whose record carries no pages read their index file. A failed index
        // leaves that document without pages, keeps the meeting listed and appends the folder name
        // once more, so apply() counts each failed file.
        for (MeetingDocument& document : session->documents) {
            if (!document.pages.isEmpty())
                continue;
            const QString indexPath = folder + QLatin1Char('/') + indexFileName(document.id);
            std::optional<QList<MeetingDocumentPage>> pages;
            try {
                pages = decodeIndex(meetingfiles::readAll(indexPath, meetingfiles::indexByteLimit));
            } catch (const MeetingFileError& error) {
                qCWarning(lcMeeting) << error.localizedDescription();
            }
            if (!pages) {
                qCWarning(lcMeeting) << "Document index left unread:" << indexPath;
                read.failedFolders.append(name);
                continue;
            }
            document.pages = *pages;
        }

        // The status change stays in memory; meeting.json keeps the old status until the meeting
        // is saved again.
        if (session->status == QLatin1String(MeetingSession::statusLive)
            || session->status == QLatin1String(MeetingSession::statusRecording)) {
            session->status = QLatin1String(MeetingSession::statusInterrupted);
            QSet<QString> names(session->recordingFiles.cbegin(), session->recordingFiles.cend());
            const QStringList found =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& file : found) {
                if (isRecordingFile(file))
                    names.insert(file);
            }
            QList<QString> files(names.cbegin(), names.cend());
            // Sorted by code point, so "B.wav" comes before "a.wav"; duplicates were already
            // merged by the set.
            std::sort(files.begin(), files.end(), [](const QString& left, const QString& right) {
                return left.toUcs4() < right.toUcs4();
            });
            session->recordingFiles = files;
            qCInfo(lcMeeting) << "Meeting" << name << "was left recording; shown as interrupted";
        }
        read.meetings.append(*session);
    }
    return read;
}

void MeetingLibrary::load()
{
    apply(readFolder(m_rootDirectory));
}

void MeetingLibrary::loadInBackground()
{
    m_isLoading = true;
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this, [this, watcher] {
        watcher->deleteLater();
        apply(watcher->result());
    });
    // Runs the static readFolder() on a pool thread with a copy of the root. The finished handler
    // then applies the result on the library's thread.
    watcher->setFuture(QtConcurrent::run([root = m_rootDirectory] { return readFolder(root); }));
}

void MeetingLibrary::apply(Read read)
{
    m_isLoading = false;
    if (read.openError) {
        setErrorMessage(read.openError);
        // Even on an open error the change set is cleared and meetingsChanged() is sent, so
        // anything watching isLoading() sees the read end.
        m_changedWhileLoading.clear();
        emit meetingsChanged();
        return;
    }
    // Saves and deletes made while the folder was read in the background win over what was read.
    QList<MeetingSession> result;
    for (MeetingSession& session : read.meetings) {
        if (!m_changedWhileLoading.contains(session.id))
            result.append(std::move(session));
    }
    // Meetings already in the list were saved during the read and come after the read ones. Their
    // ids were filtered out of the read part above, so none appears twice.
    for (const MeetingSession& session : std::as_const(m_meetings))
        result.append(session);
    qsizetype failures = 0;
    for (const QString& name : std::as_const(read.failedFolders)) {
        const std::optional<QUuid> id = meetingjson::parseUuid(name);
        // A failed folder whose meeting was saved or deleted during the read is not reported.
        if (!id || !m_changedWhileLoading.contains(*id))
            ++failures;
    }
    m_changedWhileLoading.clear();

    m_meetings = result;
    sortMeetings();
    // With no failures errorMessage() stays as it was; it is not cleared here.
    if (failures > 0) {
        setErrorMessage(QString::number(failures)
                        + QStringLiteral(" meeting record(s) or document index(es) could not be opened. Their original files were "
                                         "preserved in ")
                        + m_rootDirectory + QStringLiteral(". Re-import any document whose text is unavailable."));
    }
    emit meetingsChanged();
}

void MeetingLibrary::write(const QString& rootDirectory, const QString& folder, const MeetingSession& session)
{
    meetingfiles::makePrivateFolder(rootDirectory);
    meetingfiles::makePrivateFolder(folder);
    meetingfiles::requireOwnFolder(folder);
    MeetingSession stored = session;
    // Index files are written before meeting.json, so a crash between the two leaves at most an
    // unreferenced index, never a record whose document lacks its index. An index that already
    // exists is never rewritten.
    for (MeetingDocument& document : stored.documents) {
        const QString indexPath = folder + QLatin1Char('/') + indexFileName(document.id);
        if (!document.pages.isEmpty() && PrivateFiles::entryAt(indexPath) == PrivateFiles::Entry::absent)
            meetingfiles::writeAtomically(indexPath, encode(MeetingDocumentPage::listToJson(document.pages)));
        // The record is stored with an empty pages array, which is what makes readFolder() load
        // the index.
        document.pages.clear();
    }
    meetingfiles::writeAtomically(folder + QLatin1Char('/') + meetingFileName(), encode(stored.toJson()));
}

void MeetingLibrary::save(const MeetingSession& session)
{
    if (const std::optional<QString> reason = session.unwritableReason())
        throw MeetingFileError(QStringLiteral("The meeting “%1” could not be saved because %2.").arg(session.title, *reason));
    // A write of the same meeting still waiting would otherwise land over this one later.
    waitForWrites(session.id);
    write(m_rootDirectory, meetingFolder(session.id), session);
    stored(session);
}

void MeetingLibrary::stored(const MeetingSession& session)
{
    // Marked during a background read so that apply() keeps this version over the one being read.
    if (m_isLoading)
        m_changedWhileLoading.insert(session.id);
    const auto existing = std::find_if(m_meetings.begin(), m_meetings.end(),
                                       [&](const MeetingSession& listed) { return listed.id == session.id; });
    if (existing != m_meetings.end())
        *existing = session;
    else
        m_meetings.append(session);
    sortMeetings();
    emit meetingsChanged();
}

quint64 MeetingLibrary::saveInBackground(const MeetingSession& session)
{
    if (const std::optional<QString> reason = session.unwritableReason())
        throw MeetingFileError(QStringLiteral("The meeting “%1” could not be saved because %2.").arg(session.title, *reason));
    if (!m_writer)
        m_writer = std::make_shared<Writer>(m_rootDirectory, this);
    const quint64 ticket = ++m_lastTicket;
    if (m_isLoading)
        m_changedWhileLoading.insert(session.id);
    m_writer->hand(Writer::Job{session.id, ticket, meetingFolder(session.id), session});
    return ticket;
}

void MeetingLibrary::setBeforeWrite(std::function<void()> hook)
{
    if (!m_writer)
        m_writer = std::make_shared<Writer>(m_rootDirectory, this);
    m_writer->setBeforeWrite(std::move(hook));
}

void MeetingLibrary::waitForWrites(const QUuid& sessionID)
{
    if (!m_writer)
        return;
    m_writer->waitFor(sessionID);
    // Delivers every ended write, not only this meeting's, before returning.
    deliverWrites();
}

void MeetingLibrary::deliverWrites()
{
    if (!m_writer)
        return;
    for (Writer::Ended& ended : m_writer->takeEnded()) {
        // A failed write leaves the list as it was but still emits saveFinished() with the error.
        if (ended.error.isEmpty())
            stored(ended.session);
        emit saveFinished(ended.session.id, ended.ticket, ended.error);
    }
}

void MeetingLibrary::deleteMeeting(const QUuid& sessionID)
{
    const QString folder = meetingFolder(sessionID);
    const QFileInfo entry(folder);
    // isSymLink() is asked first because exists() and isDir() follow the link. A missing folder
    // removes nothing and the meeting is still dropped from the list.
    if (entry.isSymLink() || (entry.exists() && !entry.isDir())) {
        // A link (or a stray file) in a meeting's place goes itself; what a link points to stays.
        if (!QFile::remove(folder))
            throw MeetingFileError(QStringLiteral("The meeting folder “%1” could not be removed.").arg(folder));
    } else if (entry.isDir()) {
        // removeRecursively() unlinks the links it meets inside the folder without following them.
        if (!QDir(folder).removeRecursively())
            throw MeetingFileError(QStringLiteral("The meeting folder “%1” could not be removed.").arg(folder));
    }
    if (m_isLoading)
        m_changedWhileLoading.insert(sessionID);
    const qsizetype before = m_meetings.size();
    m_meetings.removeIf([&](const MeetingSession& listed) { return listed.id == sessionID; });
    if (m_meetings.size() != before)
        emit meetingsChanged();
}

#include "moc_MeetingLibrary.cpp"
