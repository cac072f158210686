#pragma once

#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The on-disk store of meetings and the list the meeting screens show. Every meeting lives in a
// folder of its own under the root, named by its id in upper case, holding meeting.json and one
// page-index file per document (document-index-<document id>.json). The library reads every folder
// once when it is made, shows meetings that were left recording as "Interrupted" (with the audio
// files found in their folder), and keeps `meetings` in step with each save and delete. A file it
// cannot read is never rewritten, moved or deleted: such files are counted and reported once in
// errorMessage(). Nothing is read or written through a symbolic link in the place of a meeting
// folder or of a file in it, and only regular files of a bounded size are read: a meeting whose
// folder or record is anything else counts as unreadable, and a save of it throws.
//
// Main thread only; every operation does its file work before it returns, but for the first
// reading, which may run in the background, and saveInBackground(), whose writes one thread of
// the library's own makes in order.
class MeetingLibrary : public QObject {
    Q_OBJECT
public:
    // `rootDirectory`: the folder holding one folder per meeting; empty for the default,
    // ~/.quillvoice/meetings. Reads the library before it returns.
    explicit MeetingLibrary(const QString& rootDirectory = QString(), QObject* parent = nullptr);
    // Waits for the writes still handed over (see saveInBackground()).
    ~MeetingLibrary() override;
    // Reading the folder of hundreds of meetings takes longer than a frame: in the background the
    // library starts empty and isLoading() until the meetings arrive with meetingsChanged().
    // Saves and deletes made meanwhile are kept over what was read.
    enum class Reading { now, inBackground };
    MeetingLibrary(const QString& rootDirectory, Reading reading, QObject* parent = nullptr);

    // The application's library with the default root, made on first use by the composition root
    // (app/AppServices); only src/app/ calls it.
    static MeetingLibrary& shared();

    static QString defaultRootDirectory();

    // Every readable meeting, newest updatedAt first (stable for equal dates).
    const QList<MeetingSession>& meetings() const { return m_meetings; }
    // Whether the folder is still being read in the background.
    bool isLoading() const { return m_isLoading; }
    // The last problem found while opening the library; absent when it opened cleanly. The
    // library screen also writes the text of a failed save or delete here.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);
    const QString& rootDirectory() const { return m_rootDirectory; }

    // The folder of a meeting: the root joined with the id's upper-case text.
    QString meetingFolder(const QUuid& sessionID) const;

    // Writes the meeting's folder (0700), the page-index file of every document with pages whose
    // file does not exist yet, and meeting.json with the documents' pages left out (all 0600,
    // written atomically); then replaces or adds the session in meetings(). Throws
    // MeetingFileError, leaving meetings() unchanged, also before writing anything when the
    // session holds a number or date that JSON cannot carry. updatedAt is the caller's to set.
    void save(const MeetingSession& session);

    // save() on the library's writer thread: the caller keeps the frame that encoding and writing a
    // long meeting take. Returns the write's ticket (tickets grow with every call); throws, handing
    // nothing over, when the session holds a number or date that JSON cannot carry. The writes of
    // one meeting are made one at a time, in the order handed over; a write still waiting is
    // replaced by a newer one of the same meeting, so only the latest state is written. Each write
    // made ends in saveFinished() on the main thread (a replaced one never does), after meetings()
    // took the written session. Whatever the moment of a crash, meeting.json holds a whole version.
    quint64 saveInBackground(const MeetingSession& session);
    // Blocks until no write of the meeting waits or runs, and reports the ended ones (saveFinished())
    // before it returns.
    void waitForWrites(const QUuid& sessionID);
    // Runs on the writer thread before each write of saveInBackground(), which waits for it: lets
    // a test hold a write back while it looks at what the main thread does meanwhile.
    void setBeforeWrite(std::function<void()> hook);

    // Removes the meeting's folder, then drops the session from meetings(). A symbolic link in
    // the folder's place is removed itself and never followed, and links inside the folder are
    // removed, not followed: nothing outside the root is deleted. Throws MeetingFileError when
    // something exists there and cannot be removed; meetings() then stays as it was.
    void deleteMeeting(const QUuid& sessionID);

    static QString meetingFileName() { return QStringLiteral("meeting.json"); }
    static QString indexFileName(const QUuid& documentID);

    // A meeting.json's bytes as a session (a record without "captureTeamsAudio" reads with the
    // option off), or nothing when they do not read.
    static std::optional<MeetingSession> decodeRecord(const QByteArray& bytes);
    // A page-index file's bytes as pages, or nothing when they do not read.
    static std::optional<QList<MeetingDocumentPage>> decodeIndex(const QByteArray& bytes);

    // The JSON text the library writes: indented, keys sorted, dates in UTC with whole seconds.
    static QByteArray encode(const QJsonValue& value);

signals:
    void meetingsChanged();
    void errorMessageChanged();
    // A write handed to saveInBackground() ended: `error` is empty when it succeeded, otherwise
    // the text save() would have thrown.
    void saveFinished(const QUuid& sessionID, quint64 ticket, const QString& error);

private:
    // What reading the folder found: the meetings, the folders (by name) of each record or index
    // that did not read, or why the folder could not be listed. Safe on any thread.
    struct Read {
        QList<MeetingSession> meetings;
        QStringList failedFolders;
        std::optional<QString> openError;
    };
    static Read readFolder(const QString& rootDirectory);
    void apply(Read read);
    void loadInBackground();
    void load();
    // The files of a save(), without touching meetings(). Safe on any thread; throws MeetingFileError.
    static void write(const QString& rootDirectory, const QString& folder, const MeetingSession& session);
    void stored(const MeetingSession& session);
    void deliverWrites();
    void sortMeetings();

    class Writer;
    std::shared_ptr<Writer> m_writer;
    quint64 m_lastTicket = 0;

    QString m_rootDirectory;
    QList<MeetingSession> m_meetings;
    std::optional<QString> m_errorMessage;
    bool m_isLoading = false;
    // Meetings saved or deleted while the folder was read in the background.
    QSet<QUuid> m_changedWhileLoading;
};
