#pragma once

#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/Matrix.h"

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// The TDT joint network: the encoder frame and the prediction output are each projected to the
// joint width, added, passed through ReLU and mapped to the token logits (blank last) followed
// by the duration logits. The encoder side is projected once per frame, the prediction side once
// per emitted token.
class JointNetwork {
public:
    JointNetwork(const ParakeetConfig& config, const SafetensorsFile& file);

    int hiddenSize() const { return m_encoderProjection.outputs(); }
    int outputCount() const { return m_output.outputs(); }

    // [T, d_model] -> [T, joint width]
    Matrix projectEncoder(const Matrix& encoded) const;
    // `count` rows of d_model values -> `count` rows of joint width
    void projectEncoder(const float* frames, int count, float* projected) const;
    // [prediction width] -> [joint width]
    void projectPrediction(const float* prediction, float* projected) const;
    // Both projections -> [outputs]
    void logits(const float* encoderFrame, const float* prediction, float* out) const;

private:
    LinearLayer m_encoderProjection;
    LinearLayer m_predictionProjection;
    LinearLayer m_output;
};

} // namespace parakeet
