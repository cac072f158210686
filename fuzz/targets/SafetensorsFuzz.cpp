// A model's weights file as the engine opens it: the header length, the JSON header and the table
// of tensors it describes, checked against the file's size.
#include "FuzzSupport.h"

#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/SpeechRecognizerError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("model.safetensors"), data, size);
    try {
        const auto file = parakeet::SafetensorsFile::open(path);
        // Every described tensor read as the loader reads it, at the shape the header gives it.
        for (const auto& [name, shape] : file->describedShapes()) {
            try {
                (void)file->tensor(name, shape);
            } catch (const SpeechRecognizerError&) {
            }
        }
    } catch (const SpeechRecognizerError&) {
    }
    return 0;
}
