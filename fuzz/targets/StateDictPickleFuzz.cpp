// The pickled state dict (data.pkl) inside a checkpoint's torch.save archive.
#include "FuzzSupport.h"

#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/StateDictPickle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)StateDictPickle::read(fuzzsupport::bytes(data, size));
    } catch (const NemoImportError&) {
    }
    return 0;
}
