#pragma once

#include <vector>

namespace parakeet {

class TransducerModel;

// Greedy decoding of a token-and-duration transducer, one utterance. Per step the joint outputs
// give a token (argmax over the tokens with blank) and a duration (argmax over the duration
// logits, mapped through `durations`):
// - blank: move max(duration, 1) frames on;
// - a token: emit it at the current frame, feed it to the prediction network, move `duration`
//   frames on; a duration of 0 stays on the frame, but after `maxSymbolsPerStep` tokens on one
//   frame the decoder moves one frame on.
// The prediction network advances only on emitted tokens.
class TdtDecoder {
public:
    struct Token {
        int id = 0;
        int frame = 0; // encoder frame it was emitted on
        int duration = 0; // frames it covers
        float confidence = 0.0f; // softmax probability among the token logits

        bool operator==(const Token&) const = default;
    };

    TdtDecoder(int blankId, std::vector<int> durations, int maxSymbolsPerStep);

    std::vector<Token> decode(TransducerModel& model, int frameCount) const;

private:
    int m_blankId;
    std::vector<int> m_durations;
    int m_maxSymbolsPerStep;
};

} // namespace parakeet
