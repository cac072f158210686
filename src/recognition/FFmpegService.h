#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

// Turns an imported audio or video file into a 16 kHz mono 16-bit working WAV for the recogniser
// and a compact Ogg/Opus archive copy, with one run of the `ffmpeg` program. The program is looked
// for among the application's files first, then on the system. Each run is started and waited for
// on the thread pool; the caller's coroutine waits without blocking its thread.
class FFmpegService {
public:
    // Set by the caller to stop a run: the ffmpeg process is killed within about a tenth of a
    // second and the run throws FFmpegError(cancelled).
    using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

    struct NormalizedFiles {
        QString workingWAV;
        QString archiveOgg;
    };

    // `resourcesFolder` holds the files shipped with the application; `searchPaths` are the
    // folders searched for the system's program (empty: the PATH).
    explicit FFmpegService(QString resourcesFolder, QStringList searchPaths = {});

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static FFmpegService& shared();

    // Writes "<workingFolder>/<baseName>.wav" and "<archiveFolder>/<baseName>.ogg" (both folders
    // are created). Throws FFmpegError, or std::filesystem::filesystem_error when a folder cannot
    // be created. A cancelled run leaves neither file behind.
    QCoro::Task<NormalizedFiles> normalize(QString input, QString workingFolder, QString archiveFolder, QString baseName,
                                           CancelFlag cancelled = {});
    // Runs ffmpeg once and answers what it wrote to its standard error. Throws FFmpegError.
    QCoro::Task<QString> run(QStringList arguments, CancelFlag cancelled = {});
    // The executable to run; throws FFmpegError(binaryNotFound).
    QString locateBinary() const;

    // The arguments of one normalisation run.
    static QStringList normalizeArguments(const QString& input, const QString& workingWAV, const QString& archiveOgg);

private:
    QString m_resourcesFolder;
    QStringList m_searchPaths;
};
