// The model folder's vocabulary, parakeet_vocab.json, read for a model of a given size; the first
// byte of the input picks the size the configuration would have given.
#include "FuzzSupport.h"

#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/engine/TokenVocabulary.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int expectedSize = data[0];
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("parakeet_vocab.json"), data + 1, size - 1);
    try {
        const parakeet::TokenVocabulary vocabulary = parakeet::TokenVocabulary::read(path, expectedSize);
        std::vector<int> ids;
        for (int id = 0; id < vocabulary.size(); ++id) {
            (void)vocabulary.displayPiece(id);
            ids.push_back(id);
        }
        (void)vocabulary.text(ids);
    } catch (const SpeechRecognizerError&) {
    }
    return 0;
}
