// The torch.save zip of a checkpoint's weights: its entries, the pickle and every storage read in
// pieces as the importer streams them.
#include "FuzzSupport.h"

#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/TorchCheckpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("model_weights.ckpt"), data, size);
    try {
        const auto checkpoint = TorchCheckpoint::open(path);
        for (const CheckpointTensor& tensor : checkpoint->tensors())
            checkpoint->readTensor(tensor, [](const unsigned char*, std::size_t) {}, 4096);
    } catch (const NemoImportError&) {
    }
    return 0;
}
