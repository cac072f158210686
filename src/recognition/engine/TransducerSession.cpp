/*
 * Implements TransducerModel on a PredictionNetwork and a JointNetwork. setFrames projects a range
 * of encoder rows once, and predict steps the prediction network and projects its output. joint
 * combines one projected frame with the projected prediction into logits. After each of these
 * steps the numbers are checked, and a non-finite one throws. Buffers are sized in the constructor
 * and reused, so the span joint returns is overwritten by the next call.
 */
#include "recognition/engine/TransducerSession.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/JointNetwork.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QString>

namespace parakeet {

namespace {

// A damaged model (NaN or infinite weights) turns its numbers into NaN; decoding them would give
// an empty or arbitrary text.
void requireFinite(const float* values, std::size_t count, const QString& where)
{
    if (!activations::allFinite(values, count))
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::nonFiniteActivations, where);
}

} // namespace

// The buffers take the networks' widths; m_projectedFrames stays empty until setFrames.
TransducerSession::TransducerSession(const PredictionNetwork& prediction, const JointNetwork& joint)
    : m_prediction(prediction)
    , m_joint(joint)
    , m_state(prediction.initialState())
    , m_predictionOutput(static_cast<std::size_t>(prediction.hiddenSize()))
    , m_projectedPrediction(static_cast<std::size_t>(joint.hiddenSize()))
    , m_logits(static_cast<std::size_t>(joint.outputCount()))
{
}

TransducerSession::TransducerSession(
    const PredictionNetwork& prediction, const JointNetwork& joint, const Matrix& encoded)
    : TransducerSession(prediction, joint)
{
    // The whole encoder output forms one stretch.
    setFrames(encoded, 0, encoded.rows());
}

void TransducerSession::setFrames(const Matrix& encoded, int first, int count)
{
    // Frame indices passed to joint are relative to `first`: joint(0) reads row `first` of
    // `encoded`.
    m_projectedFrames = Matrix(count, m_joint.hiddenSize());
    m_joint.projectEncoder(encoded.row(first), count, m_projectedFrames.data());
    requireFinite(m_projectedFrames.data(), m_projectedFrames.size(), QStringLiteral("the joint network's encoder projection"));
}

void TransducerSession::startPrediction()
{
    // The state is reset, so a new utterance starts from the zero state whatever came before.
    m_state = m_prediction.initialState();
    predict(PredictionNetwork::startSymbol);
}

void TransducerSession::advancePrediction(int token)
{
    predict(token);
}

void TransducerSession::predict(int token)
{
    // step updates m_state in place, so successive tokens chain.
    m_prediction.step(token, m_state, m_predictionOutput.data());
    requireFinite(m_predictionOutput.data(), m_predictionOutput.size(), QStringLiteral("the prediction network's output"));
    // The projected prediction is kept and reused by each joint call until the next token.
    m_joint.projectPrediction(m_predictionOutput.data(), m_projectedPrediction.data());
    requireFinite(m_projectedPrediction.data(), m_projectedPrediction.size(),
        QStringLiteral("the joint network's prediction projection"));
}

std::span<const float> TransducerSession::joint(int frame)
{
    m_joint.logits(m_projectedFrames.row(frame), m_projectedPrediction.data(), m_logits.data());
    requireFinite(m_logits.data(), m_logits.size(), QStringLiteral("the joint network's output"));
    // A view of m_logits, valid until the next joint call.
    return m_logits;
}

} // namespace parakeet
