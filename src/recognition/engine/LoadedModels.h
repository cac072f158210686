#pragma once

#include <QString>

#include <memory>

namespace parakeet {

class ParakeetModel;

// The models loaded in this process, by folder. A folder that is loaded already is handed out
// again instead of being read a second time, so the dictation and a meeting's transcription
// share one copy of the weights; the weights go when the last holder lets go of them. A folder
// whose files changed since (a model installed again in its place) is loaded afresh. Loads of
// one folder made at once wait for each other; loads of different folders do not.
class LoadedModels {
public:
    // ParakeetModel::load's errors pass through; a failed load is not remembered.
    static std::shared_ptr<const ParakeetModel> acquire(const QString& folder);
};

} // namespace parakeet
