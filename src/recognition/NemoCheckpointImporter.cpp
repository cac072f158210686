/*
 * Adapts the engine's checkpoint import to the CheckpointImporter interface: progress and the
 * cancel flag pass straight through, and the importer's own errors become ModelDownloadError.
 */
#include "recognition/NemoCheckpointImporter.h"

#include "recognition/ModelDownloadError.h"
#include "recognition/RecognitionLog.h"
#include "recognition/engine/import/NemoImporter.h"

void NemoCheckpointImporter::importCheckpoint(const QString& checkpointPath, const QString& destinationFolder,
                                              const std::function<void(double)>& progress, const std::atomic<bool>& cancelled)
{
    try {
        NemoImporter::importModel(checkpointPath, destinationFolder, progress, &cancelled);
    } catch (const NemoImportError& error) {
        qCWarning(lcRecognition).noquote() << "ModelDownloader: Import failed:" << QString::fromUtf8(error.what());
        // The importer's error kind becomes the numeric code, so callers can tell failure kinds
        // apart without knowing NemoImportError.
        throw ModelDownloadError(QStringLiteral("NemoImporter"), static_cast<int>(error.kind()), error.userMessage());
    }
}
