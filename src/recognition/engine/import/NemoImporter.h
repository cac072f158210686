#pragma once

#include "recognition/engine/import/NemoImportError.h"

#include "recognition/engine/WeightPrecision.h"

#include <QString>

#include <atomic>
#include <functional>

// Imports a NeMo Parakeet TDT checkpoint (.nemo) into a model folder of the speech engine
// (config.json, model.safetensors, parakeet_vocab.json, and with reduced weights model.packed:
// the weight matrices packed as this CPU multiplies them). No Python is involved: the archive, the
// weights and the configuration are read here, and the weights are streamed, so the import's own
// memory stays small whatever the model's size. The folder is written beside the destination
// under a hidden name and renamed into place when complete: the destination holds either its
// previous contents or the whole new model, never a part.
//
// Runs on the caller's thread and takes a while for a full-size model (it reads and writes a few
// gigabytes): call it from a worker thread, one import per destination at a time.
class NemoImporter {
public:
    // Receives the fraction done, from 0 to 1, rising; called on the importing thread.
    using Progress = std::function<void(double fraction)>;

    // Throws NemoImportError; its userMessage() is fit to show. When `cancelled` becomes true the
    // import stops soon after with the `cancelled` kind and leaves the destination as it was.
    // `weights` is the type the engine is to compute with: bfloat16 writes the weight matrices
    // it multiplies in bfloat16 (half the size; the other tensors stay float32), float32 keeps
    // every tensor in float32, the reference.
    static void importModel(const QString& nemoPath, const QString& destinationFolder, const Progress& progress = {},
        const std::atomic_bool* cancelled = nullptr,
        parakeet::WeightPrecision weights = parakeet::WeightPrecision::bfloat16);
};
