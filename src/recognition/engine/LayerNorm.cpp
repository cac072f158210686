#include "recognition/engine/LayerNorm.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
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
    apply(x, y);
    return y;
}

void LayerNorm::apply(const Matrix& x, Matrix& y) const
{
    ComputeThreads::pool()->parallelFor(x.rows(), [&](int begin, int end) { normaliseRows(x, y, begin, end); }, 8);
}

void LayerNorm::normaliseRows(const Matrix& x, Matrix& y, int begin, int end) const
{
    for (int r = begin; r < end; ++r) {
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
}

} // namespace parakeet
