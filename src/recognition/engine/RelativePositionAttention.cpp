#include "recognition/engine/RelativePositionAttention.h"

#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace parakeet {

namespace {

constexpr int queryBlock = 256;

Matrix withHeadBias(const Matrix& q, const FloatTensor& bias)
{
    Matrix result = q;
    for (int t = 0; t < result.rows(); ++t) {
        float* row = result.row(t);
        for (int c = 0; c < result.cols(); ++c)
            row[c] += bias[c];
    }
    return result;
}

void softmaxInPlace(float* values, int count)
{
    const float largest = *std::max_element(values, values + count);
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) {
        values[j] = std::exp(values[j] - largest);
        sum += values[j];
    }
    const float scale = 1.0f / sum;
    for (int j = 0; j < count; ++j)
        values[j] *= scale;
}

} // namespace

RelativePositionAttention::RelativePositionAttention(
    const SafetensorsFile& file, const std::string& prefix, int modelDimension, int heads, LinearLayer::Bias bias)
    : m_modelDimension(modelDimension)
    , m_heads(heads)
    , m_headSize(modelDimension / heads)
    , m_query(file, prefix + ".linear_q", modelDimension, modelDimension, bias)
    , m_key(file, prefix + ".linear_k", modelDimension, modelDimension, bias)
    , m_value(file, prefix + ".linear_v", modelDimension, modelDimension, bias)
    , m_out(file, prefix + ".linear_out", modelDimension, modelDimension, bias)
    , m_position(file, prefix + ".linear_pos", modelDimension, modelDimension, LinearLayer::Bias::without)
    , m_contentBias(file.tensor(prefix + ".pos_bias_u", {heads, m_headSize}))
    , m_positionBias(file.tensor(prefix + ".pos_bias_v", {heads, m_headSize}))
{
}

Matrix RelativePositionAttention::apply(const Matrix& x, const Matrix& positions) const
{
    const int steps = x.rows();
    const int d = m_modelDimension;
    const int dk = m_headSize;
    const Matrix q = m_query.apply(x);
    const Matrix k = m_key.apply(x);
    const Matrix v = m_value.apply(x);
    const Matrix p = m_position.apply(positions);
    const Matrix qu = withHeadBias(q, m_contentBias);
    const Matrix qv = withHeadBias(q, m_positionBias);
    const float scale = 1.0f / std::sqrt(static_cast<float>(dk));

    Matrix context(steps, d);
    const int block = std::min(steps, queryBlock);
    std::vector<float> scores(static_cast<std::size_t>(block) * steps);
    std::vector<float> positional(static_cast<std::size_t>(block) * (steps + block - 1));
    for (int h = 0; h < m_heads; ++h) {
        const int column = h * dk;
        for (int first = 0; first < steps; first += block) {
            const int rows = std::min(block, steps - first);
            // Content scores [rows, T].
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, steps, dk, 1.0f, qu.row(first) + column, d,
                k.data() + column, d, 0.0f, scores.data(), steps);
            // Position scores. Row i needs the positions i - j for j = 0 ... T-1, which are the rows
            // T-1-i ... 2T-2-i of the table; for this block that is `width` rows from `lowest`.
            const int lowest = steps - rows - first;
            const int width = steps + rows - 1;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, width, dk, 1.0f, qv.row(first) + column, d,
                p.row(lowest) + column, d, 0.0f, positional.data(), width);
            for (int r = 0; r < rows; ++r) {
                float* row = scores.data() + static_cast<std::size_t>(r) * steps;
                const float* shifted = positional.data() + static_cast<std::size_t>(r) * width + (rows - 1 - r);
                for (int j = 0; j < steps; ++j)
                    row[j] = (row[j] + shifted[j]) * scale;
                softmaxInPlace(row, steps);
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, dk, steps, 1.0f, scores.data(), steps,
                v.data() + column, d, 0.0f, context.row(first) + column, d);
        }
    }
    return m_out.apply(context);
}

} // namespace parakeet
