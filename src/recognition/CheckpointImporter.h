#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Turns a downloaded model checkpoint into the engine's model folder.
class CheckpointImporter {
public:
    virtual ~CheckpointImporter();

    // Imports `checkpointPath` into `destinationFolder` (which must not exist yet), reporting
    // fractions from 0 to 1 to `progress` from the calling thread. Throws a std::exception whose
    // what() says what went wrong; stops early when `cancelled` becomes true.
    virtual void importCheckpoint(const QString& checkpointPath, const QString& destinationFolder,
                                  const std::function<void(double)>& progress, const std::atomic<bool>& cancelled) = 0;
};
