#include "recognition/engine/LinearLayer.h"

#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>

#include <algorithm>

namespace parakeet {

LinearLayer::LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias)
    : LinearLayer(file, prefix, inputs, outputs, bias, 0)
{
}

LinearLayer LinearLayer::pointwiseConvolution(
    const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias, int dimensions)
{
    return LinearLayer(file, prefix, inputs, outputs, bias, dimensions);
}

LinearLayer::LinearLayer(
    const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias, int unitDimensions)
    : m_inputs(inputs)
    , m_outputs(outputs)
{
    std::vector<std::int64_t> weightShape = {outputs, inputs};
    weightShape.resize(2 + unitDimensions, 1);
    m_weight = file.tensor(prefix + ".weight", weightShape);
    if (bias == Bias::with)
        m_bias = file.tensor(prefix + ".bias", {outputs});
}

Matrix LinearLayer::apply(const Matrix& x) const
{
    Matrix y(x.rows(), m_outputs);
    apply(x.data(), x.rows(), y.data());
    return y;
}

void LinearLayer::apply(const float* x, int rows, float* y) const
{
    if (rows == 0)
        return;
    float beta = 0.0f;
    if (!m_bias.isEmpty()) {
        for (int r = 0; r < rows; ++r)
            std::copy_n(m_bias.data(), m_outputs, y + static_cast<std::size_t>(r) * m_outputs);
        beta = 1.0f;
    }
    if (rows == 1) {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, m_outputs, m_inputs, 1.0f, m_weight.data(), m_inputs, x, 1, beta,
            y, 1);
        return;
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, m_outputs, m_inputs, 1.0f, x, m_inputs,
        m_weight.data(), m_inputs, beta, y, m_outputs);
}

} // namespace parakeet
