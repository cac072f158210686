#include "recognition/engine/RelativePositionAttention.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/WideMath.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace parakeet {

namespace {

constexpr int queryBlock = 256;
constexpr int reducedQueryBlock = 64;
// Positions projected in one product (see projectPositions).
constexpr int positionBlock = 64;

QV_WIDE_TARGET void softmaxInPlaceWide(float* values, int count)
{
    __m512 largest = _mm512_set1_ps(-INFINITY);
    for (int j = 0; j < count; j += 16)
        largest = _mm512_max_ps(largest, _mm512_mask_loadu_ps(largest, wide::firstLanes(count - j), values + j));
    const __m512 shift = _mm512_set1_ps(_mm512_reduce_max_ps(largest));
    __m512 sum = _mm512_setzero_ps();
    for (int j = 0; j < count; j += 16) {
        const __mmask16 mask = wide::firstLanes(count - j);
        const __m512 value = _mm512_maskz_mov_ps(mask, wide::exp(_mm512_sub_ps(_mm512_maskz_loadu_ps(mask, values + j), shift)));
        _mm512_mask_storeu_ps(values + j, mask, value);
        sum = _mm512_add_ps(sum, value);
    }
    const __m512 scale = _mm512_set1_ps(1.0f / _mm512_reduce_add_ps(sum));
    for (int j = 0; j < count; j += 16) {
        const __mmask16 mask = wide::firstLanes(count - j);
        _mm512_mask_storeu_ps(values + j, mask, _mm512_mul_ps(_mm512_maskz_loadu_ps(mask, values + j), scale));
    }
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

// Buffers of one head's work, kept per thread from call to call.
struct HeadScratch {
    std::vector<float> contentQuery;
    std::vector<float> positionQuery;
    std::vector<float> scores;
    std::vector<float> positional;
};

HeadScratch& headScratch()
{
    thread_local HeadScratch scratch;
    return scratch;
}

void ensureSize(Matrix& matrix, int rows, int cols)
{
    if (matrix.rows() != rows || matrix.cols() != cols)
        matrix = Matrix(rows, cols);
}

void ensureSize(std::vector<float>& values, std::size_t size)
{
    if (values.size() < size)
        values.resize(size);
}

} // namespace

RelativePositionAttention::RelativePositionAttention(const SafetensorsFile& file, const std::string& prefix,
    int modelDimension, int heads, LinearLayer::Bias bias, WeightPrecision precision)
    : m_modelDimension(modelDimension)
    , m_heads(heads)
    , m_headSize(modelDimension / heads)
    , m_reduced(precision != WeightPrecision::float32)
    , m_queryKeyValue(LinearLayer::stacked(file, {prefix + ".linear_q", prefix + ".linear_k", prefix + ".linear_v"},
          modelDimension, modelDimension, bias, precision))
    , m_out(file, prefix + ".linear_out", modelDimension, modelDimension, bias, precision)
    , m_position(file, prefix + ".linear_pos", modelDimension, modelDimension, LinearLayer::Bias::without, precision)
    , m_contentBias(file.tensor(prefix + ".pos_bias_u", {heads, m_headSize}))
    , m_positionBias(file.tensor(prefix + ".pos_bias_v", {heads, m_headSize}))
{
}

RelativePositionAttention::Positions RelativePositionAttention::projectPositions(const Matrix& table) const
{
    Positions result;
    result.steps = (table.rows() + 1) / 2;
    Matrix projected(table.rows(), m_modelDimension);
    // A matrix product's rounding may depend on its shape and on where a row falls in it (BLAS
    // kernels treat the rows of a partial block apart), so the table is projected in blocks of
    // positions fixed on the line of positions, each a product of the same shape, the rows past
    // the table's ends zero. Every position then comes out the same, bit for bit, whatever the
    // table's length: positions kept for a longer input serve a shorter one exactly.
    const int centre = result.steps - 1;
    const int inputs = table.cols();
    const auto floorDiv = [](int value, int divisor) {
        return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
    };
    Matrix blockIn(positionBlock, inputs);
    Matrix blockOut(positionBlock, m_modelDimension);
    for (int block = floorDiv(centre, positionBlock); block >= floorDiv(-centre, positionBlock); --block) {
        // Row o of the block is position top - o.
        const int top = block * positionBlock + positionBlock - 1;
        std::fill(blockIn.data(), blockIn.data() + blockIn.size(), 0.0f);
        for (int o = 0; o < positionBlock; ++o) {
            const int position = top - o;
            if (position <= centre && position >= -centre)
                std::copy_n(table.row(centre - position), inputs, blockIn.row(o));
        }
        m_position.apply(blockIn.data(), positionBlock, blockOut.data());
        for (int o = 0; o < positionBlock; ++o) {
            const int position = top - o;
            if (position <= centre && position >= -centre)
                std::copy_n(blockOut.row(o), m_modelDimension, projected.row(centre - position));
        }
    }
    if (!m_reduced) {
        result.projected = std::move(projected);
        return result;
    }
    // Packed per head as the scores' products read them; the floats are not kept.
    result.heads.resize(static_cast<std::size_t>(m_heads));
    ComputeThreads::pool()->parallelFor(m_heads, [&](int first, int end) {
        for (int h = first; h < end; ++h) {
            result.heads[static_cast<std::size_t>(h)] = PackedWeights(projected.data() + static_cast<std::size_t>(h) * m_headSize,
                projected.rows(), m_headSize, static_cast<std::size_t>(m_modelDimension), 1);
        }
    });
    return result;
}

Matrix RelativePositionAttention::apply(const Matrix& x, const Positions& positions) const
{
    Matrix result(x.rows(), m_modelDimension);
    Workspace workspace;
    addTo(x, positions, result, workspace);
    return result;
}

void RelativePositionAttention::addTo(
    const Matrix& x, const Positions& positions, Matrix& residual, Workspace& workspace) const
{
    const int steps = x.rows();
    const int d = m_modelDimension;
    if (steps > positions.steps)
        throw std::logic_error("the attention's positions are shorter than its input");
    // This input's positions T-1 ... -(T-1) start `skip` rows into the table.
    const int skip = positions.steps - steps;
    ensureSize(workspace.projected, steps, 3 * d);
    ensureSize(workspace.context, steps, d);
    m_queryKeyValue.apply(x.data(), steps, workspace.projected.data());

    Matrix& context = workspace.context;
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    if (m_reduced) {
        // Keys and values of each head packed once, then the heads' query blocks side by side.
        workspace.keys.resize(static_cast<std::size_t>(m_heads));
        workspace.values.resize(static_cast<std::size_t>(m_heads));
        pool->parallelFor(2 * m_heads, [&](int first, int end) {
            for (int item = first; item < end; ++item) {
                const int h = item / 2;
                const std::size_t column = static_cast<std::size_t>(h) * m_headSize;
                const float* projected = workspace.projected.data();
                if (item % 2 == 0)
                    workspace.keys[h] = PackedWeights(projected + d + column, steps, m_headSize, 3 * d, 1);
                else
                    workspace.values[h] = PackedWeights(projected + 2 * d + column, m_headSize, steps, 1, 3 * d);
            }
        });
        const int blocks = (steps + reducedQueryBlock - 1) / reducedQueryBlock;
        pool->parallelFor(m_heads * blocks, [&](int first, int end) {
            for (int item = first; item < end; ++item) {
                const int h = item / blocks;
                const int row = (item % blocks) * reducedQueryBlock;
                attendBlockReduced(h, row, std::min(reducedQueryBlock, steps - row), workspace,
                    positions.heads[static_cast<std::size_t>(h)], skip, context);
            }
        });
    } else {
        pool->parallelFor(m_heads, [&](int first, int end) {
            for (int h = first; h < end; ++h)
                attendHead(h, workspace, positions.projected, skip, context);
        });
    }
    m_out.apply(context.data(), steps, residual.data(), LinearLayer::Output{LinearLayer::Activation::none, 1.0f, true});
}

void RelativePositionAttention::attendHead(
    int h, const Workspace& workspace, const Matrix& p, int skip, Matrix& context) const
{
    // Queries, keys and values lie side by side in rows of 3d.
    const Matrix& q = workspace.projected;
    const int d = m_modelDimension;
    const float* k = q.data() + d;
    const float* v = q.data() + 2 * d;
    const int steps = q.rows();
    const int dk = m_headSize;
    const int column = h * dk;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dk));
    const float* u = m_contentBias.data() + column;
    const float* w = m_positionBias.data() + column;

    const int block = std::min(steps, queryBlock);
    HeadScratch& scratch = headScratch();
    ensureSize(scratch.contentQuery, static_cast<std::size_t>(block) * dk);
    ensureSize(scratch.positionQuery, static_cast<std::size_t>(block) * dk);
    ensureSize(scratch.scores, static_cast<std::size_t>(block) * steps);
    ensureSize(scratch.positional, static_cast<std::size_t>(block) * (steps + block - 1));
    float* qu = scratch.contentQuery.data();
    float* qv = scratch.positionQuery.data();
    float* scores = scratch.scores.data();
    float* positional = scratch.positional.data();

    for (int first = 0; first < steps; first += block) {
        const int rows = std::min(block, steps - first);
        for (int r = 0; r < rows; ++r) {
            const float* query = q.row(first + r) + column;
            for (int c = 0; c < dk; ++c) {
                qu[r * dk + c] = query[c] + u[c];
                qv[r * dk + c] = query[c] + w[c];
            }
        }
        // Content scores [rows, T].
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, steps, dk, 1.0f, qu, dk, k + column, 3 * d, 0.0f,
            scores, steps);
        // Position scores. Row i needs the positions i - j for j = 0 ... T-1, which are the rows
        // T-1-i ... 2T-2-i of the table; for this block that is `width` rows from `lowest`.
        const int lowest = skip + steps - rows - first;
        const int width = steps + rows - 1;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, width, dk, 1.0f, qv, dk, p.row(lowest) + column, d,
            0.0f, positional, width);
        for (int r = 0; r < rows; ++r) {
            float* row = scores + static_cast<std::size_t>(r) * steps;
            const float* shifted = positional + static_cast<std::size_t>(r) * width + (rows - 1 - r);
            for (int j = 0; j < steps; ++j)
                row[j] = (row[j] + shifted[j]) * scale;
            softmaxInPlace(row, steps);
        }
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, dk, steps, 1.0f, scores, steps, v + column,
            3 * d, 0.0f, context.row(first) + column, d);
    }
}

void RelativePositionAttention::attendBlockReduced(int h, int first, int rows, const Workspace& workspace,
    const PackedWeights& positions, int skip, Matrix& context) const
{
    const int steps = workspace.projected.rows();
    const int d = m_modelDimension;
    const int dk = m_headSize;
    const int column = h * dk;
    const float scale = 1.0f / std::sqrt(static_cast<float>(dk));
    const float* u = m_contentBias.data() + column;
    const float* w = m_positionBias.data() + column;

    HeadScratch& scratch = headScratch();
    // Row i needs the positions i - j for j = 0 ... T-1: rows T-1-i ... 2T-2-i of the table; for
    // this block that is `width` rows from `lowest` (past the table's `skip` rows that this input
    // does not reach), computed from the start of lowest's panel.
    const int lowest = skip + steps - rows - first;
    const int width = steps + rows - 1;
    const int skipped = lowest - PackedWeights::panelStart(lowest);
    // Whole panels are written: rows of the positional scores hold a whole number of them.
    const int stride = (skipped + width + PackedWeights::panelWidth - 1) / PackedWeights::panelWidth
        * PackedWeights::panelWidth;
    ensureSize(scratch.contentQuery, static_cast<std::size_t>(rows) * dk);
    ensureSize(scratch.positionQuery, static_cast<std::size_t>(rows) * dk);
    ensureSize(scratch.scores, static_cast<std::size_t>(rows) * steps);
    ensureSize(scratch.positional, static_cast<std::size_t>(rows) * stride);
    float* qu = scratch.contentQuery.data();
    float* qv = scratch.positionQuery.data();
    float* scores = scratch.scores.data();
    float* positional = scratch.positional.data();
    for (int r = 0; r < rows; ++r) {
        const float* query = workspace.projected.row(first + r) + column;
        for (int c = 0; c < dk; ++c) {
            qu[r * dk + c] = query[c] + u[c];
            qv[r * dk + c] = query[c] + w[c];
        }
    }
    // Runs inline: this is already one part of the pool's work.
    ComputePool& pool = *ComputeThreads::pool();
    workspace.keys[h].apply(qu, rows, nullptr, scores, {}, pool);
    positions.applyRange(qv, rows, positional, stride, lowest, lowest + width, pool);
    const bool wide = PackedWeights::wideKernelAvailable();
    for (int r = 0; r < rows; ++r) {
        float* row = scores + static_cast<std::size_t>(r) * steps;
        const float* shifted = positional + static_cast<std::size_t>(r) * stride + skipped + (rows - 1 - r);
        for (int j = 0; j < steps; ++j)
            row[j] = (row[j] + shifted[j]) * scale;
        if (wide)
            softmaxInPlaceWide(row, steps);
        else
            softmaxInPlace(row, steps);
    }
    workspace.values[h].apply(scores, rows, nullptr, context.row(first) + column, {}, pool, d);
}

} // namespace parakeet
