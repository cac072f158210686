// The model_config.yaml of a .nemo checkpoint.
#include "FuzzSupport.h"

#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/NemoModelConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // parse takes the bytes directly, with no scratch file; only NemoImportError is caught here.
    try {
        (void)NemoModelConfig::parse(fuzzsupport::bytes(data, size));
    } catch (const NemoImportError&) {
    }
    return 0;
}
