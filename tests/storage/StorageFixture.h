/*
 * Sets up the shared storage test environment: a fresh data folder with the database, the
 * transcription store and the storage manager over it, plus helpers that write, read and date
 * files. The members are built in declaration order, so each one can use those above it. The
 * manager reads the time through a callback on `now`, so a test moves the clock by assigning
 * `now`. It fires the start delay through `startDelay`.
 */
#pragma once

#include "storage/DatabaseManager.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include "ManualOneShotTimer.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <chrono>
#include <filesystem>
#include <memory>

// A data folder of its own with the database, the history store and the storage manager over it;
// a second folder stands for places outside the data folder. The manager's start delay passes
// when the test moves it on.
struct StorageFixture {
    testsupport::TempFolder data;
    testsupport::TempFolder outside;
    // This uses data.path(), so data must stay declared above database.
    DatabaseManager database{data.path()};
    LocalTranscriptionDatabase store{database};
    QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), QTimeZone::utc());
    // Not owned: the manager owns the timer, so this pointer is valid only while storage exists.
    ManualOneShotTimer* startDelay = nullptr;
    std::unique_ptr<LocalStorageManager> storage;

    explicit StorageFixture(bool saveAudioFiles = true, bool autoCleanup = true)
    {
        // Recordings and models go under the data folder; neither folder is created here.
        LocalStorageConfiguration configuration(recordings(), data.filePath(QStringLiteral("models")));
        configuration.saveAudioFiles = saveAudioFiles;
        configuration.autoCleanup = autoCleanup;
        auto delay = std::make_unique<ManualOneShotTimer>();
        // The raw pointer is taken before ownership moves into the manager.
        startDelay = delay.get();
        // The clock callback captures this, so the fixture must not change address while storage
        // lives.
        storage = std::make_unique<LocalStorageManager>(store, configuration, [this] { return now; }, LocalStorageManager::RetentionRule(),
                                                        std::move(delay));
    }

    QString recordings() const { return data.filePath(QStringLiteral("recordings")); }
    QString models() const { return data.filePath(QStringLiteral("models")); }
};

namespace storagetest {

inline void writeFile(const QString& path, const QByteArray& content)
{
    // Missing parent folders are created first; if the file still cannot be opened nothing is
    // written and nothing is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void setModified(const QString& path, const QDateTime& time)
{
    // Milliseconds since the epoch become a system-clock time, then a file-clock time; finer
    // precision is not kept.
    const std::chrono::sys_time<std::chrono::milliseconds> system{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
    std::filesystem::last_write_time(path.toStdString(), std::chrono::file_clock::from_sys(system));
}

inline QDateTime modified(const QString& path)
{
    // The reverse of setModified: file clock to system clock, truncated to milliseconds, as a UTC
    // time.
    const auto system = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path.toStdString()));
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count(), Qt::UTC);
}

inline bool existsNoFollow(const QString& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing; on error the status reads as not found.
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), error));
}

} // namespace storagetest
