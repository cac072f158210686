#pragma once

#include <span>

namespace parakeet {

// The networks the TDT decoder drives for one utterance: the prediction network, whose state
// moves only when a token is emitted, and the joint network over an encoder frame and the latest
// prediction output.
class TransducerModel {
public:
    virtual ~TransducerModel() = default;

    // The prediction for the start symbol from the zero state; the state it leaves is kept.
    virtual void startPrediction() = 0;
    // Feeds an emitted token to the prediction network and keeps the new state.
    virtual void advancePrediction(int token) = 0;
    // The joint outputs for encoder frame `frame` and the current prediction: the token logits
    // (blank last), then the duration logits. Valid until the next call.
    virtual std::span<const float> joint(int frame) = 0;
};

} // namespace parakeet
