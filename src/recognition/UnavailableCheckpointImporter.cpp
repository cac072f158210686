/*
 * A checkpoint importer that ignores every argument and throws a downloader error, which reaches
 * callers by the same path as a real import failure.
 */
#include "recognition/UnavailableCheckpointImporter.h"

#include "recognition/ModelDownloadError.h"

void UnavailableCheckpointImporter::importCheckpoint(const QString&, const QString&, const std::function<void(double)>&,
                                                     const std::atomic<bool>&)
{
    throw ModelDownloadError::downloader(-5, QStringLiteral("This build cannot import model checkpoints."));
}
