// The model folder's engine manifest, config.json.
#include "FuzzSupport.h"

#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SpeechRecognizerError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // read takes a file path, so the bytes are written to a scratch file under the name the engine
    // looks for.
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("config.json"), data, size);
    try {
        // The three accessors run only on a config that read accepted.
        const parakeet::ParakeetConfig config = parakeet::ParakeetConfig::read(path);
        (void)config.subsamplingStages();
        (void)config.frameSeconds();
        (void)config.jointOutputCount();
    } catch (const SpeechRecognizerError&) {
    }
    return 0;
}
