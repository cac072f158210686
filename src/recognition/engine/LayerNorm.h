#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"

#include <string>

namespace parakeet {

class SafetensorsFile;

// Layer normalisation of each row (ε = 1e-5) with the checkpoint's `<prefix>.weight` and `.bias`.
class LayerNorm {
public:
    LayerNorm() = default;
    LayerNorm(const SafetensorsFile& file, const std::string& prefix, int size);

    Matrix apply(const Matrix& x) const;
    // Into `y` of x's shape, which may be x itself; rows are split over the compute threads.
    void apply(const Matrix& x, Matrix& y) const;

private:
    void normaliseRows(const Matrix& x, Matrix& y, int begin, int end) const;

    int m_size = 0;
    FloatTensor m_weight;
    FloatTensor m_bias;
};

} // namespace parakeet
