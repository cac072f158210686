// The installation of a downloaded model: unpacking or importing it next to its destination and
// renaming the result into place.
#include "recognition/ModelDownloader.h"

#include "recognition/CheckpointImporter.h"
#include "recognition/ModelFileInstaller.h"
#include "recognition/RecognitionLog.h"
#include "recognition/ZipArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>
#include <system_error>

namespace {

// The three ways a finished download is installed, chosen by kindOf.
enum class DownloadKind { zipArchive, checkpoint, plainFile };

bool looksLikeCheckpoint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(512);
    // A gzip stream, or a tar archive (its magic sits at offset 257).
    return head.startsWith("\x1f\x8b") || head.mid(257, 5) == QByteArrayLiteral("ustar");
}

// The file's content is checked before the URL. A ".nemo" address whose body is really a zip is
// unpacked as a zip, and a body with gzip or tar magic is imported as a checkpoint whatever its
// address.
DownloadKind kindOf(const QString& downloadedFile, const WhisperModel& model)
{
    if (ZipArchiveExtractor::looksLikeZip(downloadedFile))
        return DownloadKind::zipArchive;
    const QString path = QUrl(model.downloadURL).path();
    if (path.endsWith(QLatin1String(".nemo")) || looksLikeCheckpoint(downloadedFile))
        return DownloadKind::checkpoint;
    // A ".zip" address or a model with an architecture set is treated as a zip even when the
    // content check failed, so the extractor decides what happens to it.
    if (path.endsWith(QLatin1String(".zip")) || model.architecture)
        return DownloadKind::zipArchive;
    return DownloadKind::plainFile;
}

void renameInto(const QString& from, const QString& to)
{
    // The error_code overload reports failure without throwing std::filesystem_error, so every
    // failure surfaces as a ModelDownloadError -3.
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (error)
        throw ModelDownloadError::downloader(-3, QStringLiteral("Could not move %1 to %2: %3").arg(from, to, QString::fromStdString(error.message())));
}

// What the archive put at the top of `unpacked`, hidden entries left out.
QFileInfoList visibleEntries(const QString& unpacked)
{
    // QDir::Hidden is left out, so dot-files such as archive metadata do not count when the
    // single-folder case is decided.
    return QDir(unpacked).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

void ModelDownloader::processDownloadedFile(const QString& downloadedFile, const QString& destination, const WhisperModel& model,
                                            CheckpointImporter& importer, const std::function<void(double)>& progress,
                                            const std::atomic<bool>& cancelled)
{
    const QString staging = ModelFileInstaller::hiddenSibling(destination, QStringLiteral("staging"));
    // Runs on every exit, including a throw, so the staging folder and the downloaded file never
    // outlive this call. After a plain-file rename, the downloaded path no longer exists.
    const auto cleanUp = qScopeGuard([&] {
        ModelFileInstaller::removePath(staging);
        ModelFileInstaller::removePath(downloadedFile);
    });

    // An earlier model at the destination is deleted before anything is built, so a failure after
    // this point leaves no model at all.
    if (!ModelFileInstaller::removePath(destination))
        throw ModelDownloadError::downloader(-3, QStringLiteral("Could not remove the earlier model at %1").arg(destination));
    if (!QDir().mkpath(staging))
        throw ModelDownloadError::downloader(-3, QStringLiteral("Could not create %1").arg(staging));

    switch (kindOf(downloadedFile, model)) {
    case DownloadKind::zipArchive: {
        const QString unpacked = QDir(staging).filePath(QStringLiteral("unpacked"));
        ZipArchiveExtractor::extract(downloadedFile, unpacked, progress);
        qCInfo(lcRecognition).noquote() << "   🏁 Unzip process finished with status: 0";
        const QFileInfoList entries = visibleEntries(unpacked);
        // Example: an archive holding only "base/" moves that folder to the destination; an
        // archive holding loose files moves the whole "unpacked" folder instead.
        if (entries.size() == 1 && entries.first().isDir() && !entries.first().isSymLink()) {
            // The archive's top folder becomes the model folder.
            renameInto(entries.first().absoluteFilePath(), destination);
        } else {
            // In the loose-files case, dot entries are deleted first so they do not end up in the
            // installed model folder.
            for (const QString& hidden : QDir(unpacked).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (hidden.startsWith(QLatin1Char('.')))
                    ModelFileInstaller::removePath(QDir(unpacked).filePath(hidden));
            }
            renameInto(unpacked, destination);
        }
        break;
    }
    case DownloadKind::checkpoint: {
        const QString imported = QDir(staging).filePath(QStringLiteral("model"));
        importer.importCheckpoint(downloadedFile, imported, progress, cancelled);
        // The flag is read after the import returns, so a cancel during the import throws -6
        // instead of renaming a partial result into place.
        if (cancelled)
            throw ModelDownloadError::downloader(-6, QStringLiteral("The installation was cancelled."));
        renameInto(imported, destination);
        break;
    }
    case DownloadKind::plainFile:
        renameInto(downloadedFile, destination);
        break;
    }

    // A last check that the rename really produced the destination; otherwise the error is -1.
    if (!QFileInfo::exists(destination))
        throw ModelDownloadError::downloader(-1, QStringLiteral("Destination not found after operation"));
}
