#pragma once

#include "recognition/engine/Matrix.h"
#include "recognition/engine/PredictionNetwork.h"
#include "recognition/engine/TransducerModel.h"

#include <vector>

namespace parakeet {

class JointNetwork;

// The prediction and joint networks of the model over the encoder output of one utterance, all
// at once or one stretch of frames after another; the prediction state carries over. Numbers
// that are not finite in any of them are a SpeechRecognizerError (nonFiniteActivations).
class TransducerSession final : public TransducerModel {
public:
    TransducerSession(const PredictionNetwork& prediction, const JointNetwork& joint);
    TransducerSession(const PredictionNetwork& prediction, const JointNetwork& joint, const Matrix& encoded);

    // The frames the joint looks at from now on: rows first ... first+count-1 of `encoded`.
    void setFrames(const Matrix& encoded, int first, int count);

    void startPrediction() override;
    void advancePrediction(int token) override;
    std::span<const float> joint(int frame) override;

private:
    void predict(int token);

    const PredictionNetwork& m_prediction;
    const JointNetwork& m_joint;
    Matrix m_projectedFrames; // [T, joint width]
    PredictionNetwork::State m_state;
    std::vector<float> m_predictionOutput;
    std::vector<float> m_projectedPrediction;
    std::vector<float> m_logits;
};

} // namespace parakeet
