#pragma once

#include "recognition/CheckpointImporter.h"

// Imports NVIDIA's .nemo checkpoints with the engine's importer.
class NemoCheckpointImporter final : public CheckpointImporter {
public:
    // Throws ModelDownloadError (domain "NemoImporter", the importer's kind as code, its message
    // fit to show as description).
    void importCheckpoint(const QString& checkpointPath, const QString& destinationFolder,
                          const std::function<void(double)>& progress, const std::atomic<bool>& cancelled) override;
};
