#include "recognition/engine/LayerNorm.h"

#include "recognition/engine/SafetensorsFile.h"

#include <cmath>

namespace parakeet {

LayerNorm::LayerNorm(const SafetensorsFile& file, const std::string& prefix, int size)
    : m_size(size)
    , m_weight(file.tensor(prefix + ".weight", {size}))
    , m_bias(file.tensor(prefix + ".bias", {size}))
{
}

Matrix LayerNorm::apply(const Matrix& x) const
{
    Matrix y(x.rows(), x.cols());
    for (int r = 0; r < x.rows(); ++r) {
        const float* in = x.row(r);
        double sum = 0.0;
        for (int c = 0; c < m_size; ++c)
            sum += in[c];
        const double mean = sum / m_size;
        double squares = 0.0;
        for (int c = 0; c < m_size; ++c)
            squares += (in[c] - mean) * (in[c] - mean);
        const auto scale = static_cast<float>(1.0 / std::sqrt(squares / m_size + 1e-5));
        const auto centre = static_cast<float>(mean);
        float* out = y.row(r);
        for (int c = 0; c < m_size; ++c)
            out[c] = (in[c] - centre) * scale * m_weight[c] + m_bias[c];
    }
    return y;
}

} // namespace parakeet
