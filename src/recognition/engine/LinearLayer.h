#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"

#include <string>

namespace parakeet {

class SafetensorsFile;

// y = x·Wᵀ + b over the rows of x, through OpenBLAS. W is [outputs, inputs]; a convolution with
// a kernel of size one ([outputs, inputs, 1] or [outputs, inputs, 1, 1]) over channel-last
// activations is the same layer.
class LinearLayer {
public:
    enum class Bias { with, without };

    LinearLayer() = default;
    // Reads `<prefix>.weight` [outputs, inputs] and, with a bias, `<prefix>.bias` [outputs].
    LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias);
    // The same from a pointwise convolution of `dimensions` (1 or 2) spatial dimensions.
    static LinearLayer pointwiseConvolution(
        const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias, int dimensions);

    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }

    Matrix apply(const Matrix& x) const;
    // `rows` rows of `inputs` values in, `rows` rows of `outputs` values out.
    void apply(const float* x, int rows, float* y) const;

private:
    LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias,
        int unitDimensions);

    int m_inputs = 0;
    int m_outputs = 0;
    FloatTensor m_weight;
    FloatTensor m_bias;
};

} // namespace parakeet
