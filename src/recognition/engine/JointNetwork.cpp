/*
 * Builds the joint's three linear layers from the checkpoint and runs them. Encoder frames and a
 * single prediction vector are projected separately. logits only adds two vectors that are already
 * projected, so callers project first and pass the projections in.
 */
#include "recognition/engine/JointNetwork.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ParakeetConfig.h"

#include <vector>

namespace parakeet {

JointNetwork::JointNetwork(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_encoderProjection(
          file, "joint.enc", config.modelDimension, config.jointHidden, LinearLayer::Bias::with, config.precision)
    , m_predictionProjection(
          file, "joint.pred", config.predictionHidden, config.jointHidden, LinearLayer::Bias::with, config.precision)
    // joint_net is ReLU, dropout, linear.
    , m_output(file, "joint.joint_net.2", config.jointHidden, config.jointOutputCount(), LinearLayer::Bias::with,
          config.feedForwardPrecision())
{
}

Matrix JointNetwork::projectEncoder(const Matrix& encoded) const
{
    return m_encoderProjection.apply(encoded);
}

void JointNetwork::projectEncoder(const float* frames, int count, float* projected) const
{
    m_encoderProjection.apply(frames, count, projected);
}

void JointNetwork::projectPrediction(const float* prediction, float* projected) const
{
    m_predictionProjection.apply(prediction, 1, projected);
}

void JointNetwork::logits(const float* encoderFrame, const float* prediction, float* out) const
{
    // hidden takes the encoder projection's width. Both inputs must hold at least that many
    // values, and out must hold outputCount() values.
    std::vector<float> hidden(static_cast<std::size_t>(hiddenSize()));
    for (std::size_t i = 0; i < hidden.size(); ++i)
        hidden[i] = activations::relu(encoderFrame[i] + prediction[i]);
    // The output layer is applied to one row, the summed and rectified hidden vector.
    m_output.apply(hidden.data(), 1, out);
}

} // namespace parakeet
