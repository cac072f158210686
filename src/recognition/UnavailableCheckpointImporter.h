#pragma once

#include "recognition/CheckpointImporter.h"

// Stands in while this build has no importer for model checkpoints: every import fails with a
// clear message.
class UnavailableCheckpointImporter final : public CheckpointImporter {
public:
    void importCheckpoint(const QString& checkpointPath, const QString& destinationFolder,
                          const std::function<void(double)>& progress, const std::atomic<bool>& cancelled) override;
};
