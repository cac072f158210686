// A model folder's packed weights (model.packed) as the engine opens it: the trailer, the JSON
// index and the matrices it places in the file, checked against the file's size before their
// checksums are read. Opened as packed from the checkpoint of fingerprint 0.
#include "FuzzSupport.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/PackedWeightsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static parakeet::ComputePool pool(1);
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("model.packed"), data, size);
    const auto file = parakeet::PackedWeightsFile::open(path, 0, pool);
    if (file) {
        // Each matrix as the layers ask for it: taken from the file only when intact.
        for (const auto& [key, entry] : file->entries()) {
            const parakeet::PackedWeights weights = file->obtain(key, entry.outputs, entry.inputs, entry.format,
                [] { return parakeet::PackedWeights(); });
            if (!weights.isEmpty()) {
                std::uint32_t sum = 0;
                for (std::size_t i = 0; i < parakeet::PackedWeights::wordCount(entry.format, entry.outputs, entry.inputs); ++i)
                    sum += weights.words()[i];
                (void)sum;
            }
        }
    }
    return 0;
}
