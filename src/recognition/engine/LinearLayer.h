#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/WeightPrecision.h"

#include <string>
#include <vector>

namespace parakeet {

class SafetensorsFile;

// y = x·Wᵀ + b over the rows of x. W is [outputs, inputs]; a convolution with a kernel of size one
// ([outputs, inputs, 1] or [outputs, inputs, 1, 1]) over channel-last activations is the same
// layer. In float32, W is used as the checkpoint holds it and the product runs through OpenBLAS;
// in bfloat16 it is packed once at load for the engine's own kernel. Either way the outputs are
// split over the compute threads.
class LinearLayer {
public:
    enum class Bias { with, without };
    using Output = PackedWeights::Output;
    using Activation = PackedWeights::Activation;

    LinearLayer() = default;
    // Reads `<prefix>.weight` [outputs, inputs] and, with a bias, `<prefix>.bias` [outputs].
    LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias,
        WeightPrecision precision = WeightPrecision::float32);
    // The same from a pointwise convolution of `dimensions` (1 or 2) spatial dimensions.
    static LinearLayer pointwiseConvolution(const SafetensorsFile& file, const std::string& prefix, int inputs,
        int outputs, Bias bias, int dimensions, WeightPrecision precision = WeightPrecision::float32);

    // Several layers of the same input as one: their outputs side by side, in the order given
    // (`<prefix>.weight` [outputs, inputs] each).
    static LinearLayer stacked(const SafetensorsFile& file, const std::vector<std::string>& prefixes, int inputs,
        int outputs, Bias bias, WeightPrecision precision = WeightPrecision::float32);

    // The packed form of reduced weights.
    static PackedWeights::Format packedFormat(WeightPrecision precision);

    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }

    Matrix apply(const Matrix& x) const;
    // `rows` rows of `inputs` values in, `rows` rows of `outputs` values out, written as `output`
    // says (an activation, a scale, added to what y holds).
    void apply(const float* x, int rows, float* y, const Output& output = {}) const;

private:
    LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias,
        int unitDimensions, WeightPrecision precision);

    int m_inputs = 0;
    int m_outputs = 0;
    FloatTensor m_weight; // float32
    PackedWeights m_packed; // bfloat16
    FloatTensor m_bias;
};

} // namespace parakeet
