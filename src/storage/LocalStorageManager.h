#pragma once

#include "platform/Clock.h"
#include "platform/OneShotTimer.h"
#include "storage/LocalStorageConfiguration.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LocalTranscriptionDatabase;
class QTimer;

// Owner of the folders in which the data folder keeps files: `recordings` (saved audio of history
// entries: recordings/<entry id>/audio.wav, or recordings/<UUID>.wav for audio saved without an
// entry) and `models` (installed speech models). Creates them, copies a recording into place,
// deletes an entry's audio, measures the space they take and removes recordings older than the
// retention period once an hour.
//
// The file operations are plain synchronous calls on the caller's thread and may run on a
// background thread; the object itself (and its hourly timer) belongs to the main thread. The
// configuration never changes while the process runs.
class LocalStorageManager : public QObject {
    Q_OBJECT

public:

    struct StorageReport {
        qint64 recordingsSize = 0;
        int recordingCount = 0;
        qint64 modelsSize = 0;
        int modelCount = 0;
        qint64 totalSize = 0;
    };

    // What a removal of recordings did: how many items went, and the names of those it was asked
    // to remove that are still there (nothing listed when the folder could not be read at all).
    struct RemovalReport {
        int removedCount = 0;
        QStringList remainingNames;
        bool folderReadable = true;
        bool complete() const { return folderReadable && remainingNames.isEmpty(); }
    };

    static constexpr int cleanupIntervalSeconds = 3600;

    // Given "now", the moment before which recordings go, or nothing when none may go (the user
    // switched the clean-up off). Asked at every run of the clean-up, so a changed setting
    // applies from the next run on.
    using RetentionRule = std::function<std::optional<QDateTime>(const QDateTime& now)>;

    // Creates the folders at once and, 0.1 s later, the hourly clean-up timer (when automatic
    // clean-up is on). `clock` answers "now" for the clean-up and the saved copies' times.
    // `retention` decides what the clean-up removes; without one, the configuration's
    // maxRecordingAge and autoCleanup do. `startDelay` times the 0.1 s (a Qt timer when none is
    // given).
    LocalStorageManager(LocalTranscriptionDatabase& database, LocalStorageConfiguration configuration = LocalStorageConfiguration(),
                        Clock clock = {}, RetentionRule retention = {}, std::unique_ptr<OneShotTimer> startDelay = {},
                        QObject* parent = nullptr);
    // Waits for the pass over the saved recordings.
    ~LocalStorageManager() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LocalStorageManager& shared();

    const LocalStorageConfiguration& storageConfiguration() const { return m_configuration; }
    LocalTranscriptionDatabase& database() const { return m_database; }

    // The recordings folder, then the models folder, both for the user alone; failures are only
    // diagnosed. Then, on a worker thread, the saved recordings an older version left open to
    // others are made private too (the closed folder already keeps them from others).
    void createDirectories();
    // The worker's pass over the saved recordings of the last createDirectories().
    QFuture<void> recordingsTightening() const { return m_recordingsTightening; }

    // Copies `sourcePath` to recordings/<id>/audio.wav (with an id) or recordings/<new UUID>.wav
    // and answers the copy's path; the source stays. An existing copy is replaced atomically.
    // Throws StorageError(audioSavingDisabled) when saving is off (the entry's folder is made
    // first and stays), std::filesystem::filesystem_error when the file system fails.
    QString saveAudioFile(const QString& sourcePath, const std::optional<QUuid>& transcriptionId = std::nullopt);

    // Removes a history entry's audio; never fails. The path comes from the database, where a
    // backup, an older version or another program may have written anything, so only a recording
    // inside the recordings folder is ever removed:
    // - recordings/<entry id>/<file>: the whole folder recordings/<entry id> goes (without an
    //   entry id, any folder directly in recordings whose name is a UUID counts as the entry's);
    // - a file directly in recordings, or in one of its other non-entry folders: only that file;
    // - nothing happens for any other path: a relative one, one that ends in a separator, a file
    //   anywhere outside the recordings folder, a folder, another entry's folder, or a link that
    //   leads into or out of the recordings folder. A link is removed as a link, never followed.
    void deleteAudioFile(const QString& path, const std::optional<QUuid>& entryId = std::nullopt);

    // Unreadable parts count as 0.
    StorageReport calculateStorageSize() const;

    // Removes what the retention rule marks as old (removeRecordingsBefore); nothing when the rule
    // answers no cut-off.
    void cleanupOldRecordings();

    // The one walk of every clean-up of old recordings (hourly and at launch): removes each item
    // directly in `folder` (hidden ones skipped, an entry's folder whole) whose
    // last modification lies strictly before `cutoff`; an item whose time cannot be read stays,
    // a failed removal is logged and skipped. Each removal is logged. Answers how many items
    // went. Runs on any thread.
    static int removeRecordingsBefore(const QString& folder, const QDateTime& cutoff);

    // Removes every item directly in the recordings folder (not hidden), in name order, going on
    // past an item that cannot be removed. History rows are not touched.
    RemovalReport deleteAllRecordings();


    // The hourly clean-up timer; null until it was started (or when automatic clean-up is off).
    QTimer* cleanupTimer() const { return m_cleanupTimer; }

    // Announces that the storage figures changed (the settings page calls it after deleting).
    void notifyChanged() { emit changed(); }

signals:
    void changed();

private:
    QDateTime now() const;
    void startCleanupTimer();

    LocalTranscriptionDatabase& m_database;
    LocalStorageConfiguration m_configuration;
    Clock m_clock;
    RetentionRule m_retention;
    std::unique_ptr<OneShotTimer> m_startDelay;
    QTimer* m_cleanupTimer = nullptr;
    QFuture<void> m_recordingsTightening;
};
