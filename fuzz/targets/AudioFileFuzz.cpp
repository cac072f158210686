// An audio file as the recogniser reads it: decoded by libsndfile, mixed down and resampled to
// 16 kHz mono.
#include "FuzzSupport.h"

#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/SpeechRecognizerError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("audio"), data, size);
    try {
        (void)AudioConverter::readFile(path);
    } catch (const SpeechRecognizerError&) {
    }
    return 0;
}
