/*
 * Builds the transducer's prediction network from safetensors weights and advances it one token at
 * a time. The constructor reads the token embedding and then, for each layer, sums the two bias
 * vectors. It either keeps float input and recurrent matrices or, when the precision is bfloat16,
 * packs them into one [4h, 2h] matrix. step runs the layers in order, feeding each layer's new
 * hidden vector to the next layer. It updates the caller's State in place, so that State must come
 * from initialState or an earlier step and hold layers × h floats per vector.
 */
#include "recognition/engine/PredictionNetwork.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace parakeet {

PredictionNetwork::PredictionNetwork(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_hidden(config.predictionHidden)
    , m_vocabularyRows(config.vocabularySize + 1)
    , m_embedding(file.tensor("decoder.prediction.embed.weight", {config.vocabularySize + 1, config.predictionHidden}))
{
    const int h = m_hidden;
    const std::string prefix = "decoder.prediction.dec_rnn.lstm.";
    for (int index = 0; index < config.predictionLayers; ++index) {
        const std::string suffix = "_l" + std::to_string(index);
        const std::string inputName = prefix + "weight_ih" + suffix;
        const std::string recurrentName = prefix + "weight_hh" + suffix;
        // Both weight tensors and packed start empty and only one branch fills them; step chooses
        // its path by whether packed is empty.
        Layer layer{FloatTensor(), FloatTensor(), std::vector<float>(static_cast<std::size_t>(4) * h), PackedWeights()};
        if (config.precision == WeightPrecision::bfloat16) {
            // The input and the recurrent weights side by side, [4h, 2h], for one product per step.
            const TensorView inputWeights = file.view(inputName, {4 * h, h});
            const TensorView recurrentWeights = file.view(recurrentName, {4 * h, h});
            // The packed format follows feedForwardPrecision, which may differ from the bfloat16
            // that selected this branch.
            const PackedWeights::Format format = LinearLayer::packedFormat(config.feedForwardPrecision());
            layer.packed = file.packedMatrix(inputName + "+" + recurrentName, 4 * h, 2 * h, format, [&] {
                // Row r of joined holds the input weights' row r in columns 0 to h-1 and the
                // recurrent row r in columns h to 2h-1. A product with [x, hidden] then gives
                // W_ih·x + W_hh·hidden. For h = 640 that is 2560 rows of 1280 floats.
                std::vector<float> joined(static_cast<std::size_t>(4) * h * 2 * h);
                for (int row = 0; row < 4 * h; ++row) {
                    float* out = joined.data() + static_cast<std::size_t>(row) * 2 * h;
                    inputWeights.read(static_cast<std::size_t>(row) * h, static_cast<std::size_t>(h), out);
                    recurrentWeights.read(static_cast<std::size_t>(row) * h, static_cast<std::size_t>(h), out + h);
                }
                file.releasePages(inputWeights);
                file.releasePages(recurrentWeights);
                return PackedWeights(joined.data(), 4 * h, 2 * h, format);
            });
        } else {
            layer.inputWeights = file.tensor(inputName, {4 * h, h});
            layer.recurrentWeights = file.tensor(recurrentName, {4 * h, h});
        }
        const FloatTensor inputBias = file.tensor(prefix + "bias_ih" + suffix, {4 * h});
        const FloatTensor recurrentBias = file.tensor(prefix + "bias_hh" + suffix, {4 * h});
        // Both biases add to the same gate pre-activations, so one summed vector gives the same
        // result with a single add per step.
        for (int i = 0; i < 4 * h; ++i)
            layer.bias[i] = inputBias[i] + recurrentBias[i];
        m_layers.push_back(std::move(layer));
    }
}

PredictionNetwork::State PredictionNetwork::initialState() const
{
    const std::size_t size = m_layers.size() * static_cast<std::size_t>(m_hidden);
    // All-zero hidden and cell vectors, laid out layer by layer: layer k occupies floats k·h to
    // k·h+h-1.
    return State{std::vector<float>(size, 0.0f), std::vector<float>(size, 0.0f)};
}

void PredictionNetwork::step(int token, State& state, float* output) const
{
    const int h = m_hidden;
    std::vector<float> input(h, 0.0f);
    // The start symbol (-1) leaves the input at zero. It is tested before the range check, which
    // would otherwise reject it.
    if (token != startSymbol) {
        // With vocabularySize 1024, tokens 0 to 1024 pass and 1025 throws.
        if (token < 0 || token >= m_vocabularyRows)
            throw std::out_of_range("token outside the vocabulary");
        std::copy_n(m_embedding.data() + static_cast<std::size_t>(token) * h, h, input.data());
    }
    std::vector<float> gates(static_cast<std::size_t>(4) * h);
    // Reused across layers; assign clears it before each layer's input is copied in.
    std::vector<float> joined;
    for (std::size_t index = 0; index < m_layers.size(); ++index) {
        const Layer& layer = m_layers[index];
        float* hidden = state.hidden.data() + index * h;
        float* cell = state.cell.data() + index * h;
        if (!layer.packed.isEmpty()) {
            joined.assign(input.begin(), input.end());
            // The previous hidden state is appended before this layer overwrites it, matching the
            // packed [input, recurrent] column order.
            joined.insert(joined.end(), hidden, hidden + h);
            layer.packed.apply(joined.data(), 1, layer.bias.data(), gates.data(), {}, *ComputeThreads::pool());
        } else {
            // Gates start from the summed bias, and both products use beta 1.0 so they add onto
            // it.
            gates = layer.bias;
            cblas_sgemv(CblasRowMajor, CblasNoTrans, 4 * h, h, 1.0f, layer.inputWeights.data(), h, input.data(), 1,
                1.0f, gates.data(), 1);
            cblas_sgemv(CblasRowMajor, CblasNoTrans, 4 * h, h, 1.0f, layer.recurrentWeights.data(), h, hidden, 1,
                1.0f, gates.data(), 1);
        }
        // The four quarters of gates are read before hidden is written, so overwriting hidden here
        // cannot affect this step's products.
        for (int i = 0; i < h; ++i) {
            const float inputGate = activations::sigmoid(gates[i]);
            const float forgetGate = activations::sigmoid(gates[h + i]);
            const float candidate = std::tanh(gates[2 * h + i]);
            const float outputGate = activations::sigmoid(gates[3 * h + i]);
            cell[i] = forgetGate * cell[i] + inputGate * candidate;
            hidden[i] = outputGate * std::tanh(cell[i]);
        }
        // The new hidden state becomes the next layer's input; after the last layer, input holds
        // the top layer's output.
        std::copy_n(hidden, h, input.data());
    }
    // output must have room for h floats.
    std::copy_n(input.data(), h, output);
}

} // namespace parakeet
