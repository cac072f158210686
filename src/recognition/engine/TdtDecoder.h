#pragma once

#include <vector>

namespace parakeet {

class TransducerModel;

// Greedy decoding of a token-and-duration transducer, one utterance, in one go or stretch by
// stretch of encoder frames (long audio). Per step the joint outputs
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

    // Where decoding stands: the frame to look at next, counted from the start of the current
    // stretch, and the tokens emitted on it so far.
    struct Position {
        int frame = 0;
        int emittedOnFrame = 0;
    };

    TdtDecoder(int blankId, std::vector<int> durations, int maxSymbolsPerStep);

    // The whole utterance: starts the prediction and decodes frames 0 ... frameCount-1.
    std::vector<Token> decode(TransducerModel& model, int frameCount) const;
    // Decodes on from `position` while it lies inside the stretch of `frameCount` frames, with the
    // prediction state that `model` holds, and appends the tokens with frames counted from
    // `firstFrame`, the stretch's first frame in the utterance. Afterwards `position` is past the
    // stretch; moving it back by `frameCount` makes it a position in the next stretch.
    void decodeStretch(
        TransducerModel& model, int frameCount, int firstFrame, Position& position, std::vector<Token>& tokens) const;

private:
    int m_blankId;
    std::vector<int> m_durations;
    int m_maxSymbolsPerStep;
};

} // namespace parakeet
