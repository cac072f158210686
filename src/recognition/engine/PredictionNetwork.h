#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/PackedWeights.h"

#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// The transducer's prediction network: an embedding of the last emitted token followed by a
// stacked LSTM (gate order i, f, g, o). The start symbol is a zero input. With reduced weights each
// layer's input and recurrent weights are packed side by side (bfloat16 or int8), one product per
// step.
class PredictionNetwork {
public:
    struct State {
        std::vector<float> hidden; // [layers, H]
        std::vector<float> cell; // [layers, H]
    };

    PredictionNetwork(const ParakeetConfig& config, const SafetensorsFile& file);

    int hiddenSize() const { return m_hidden; }
    State initialState() const;
    // Feeds `token` (startSymbol for the zero input) and advances `state`; writes the top
    // layer's output [H] to `output`.
    void step(int token, State& state, float* output) const;

    static constexpr int startSymbol = -1;

private:
    struct Layer {
        FloatTensor inputWeights; // [4H, H]
        FloatTensor recurrentWeights; // [4H, H]
        std::vector<float> bias; // [4H]: both biases of the layer summed
        PackedWeights packed; // [4H, 2H]: input and recurrent weights, reduced
    };

    int m_hidden;
    int m_vocabularyRows;
    FloatTensor m_embedding; // [vocabulary + 1, H]
    std::vector<Layer> m_layers;
};

} // namespace parakeet
