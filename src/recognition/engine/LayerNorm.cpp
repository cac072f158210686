/*
 * Normalises each row to zero mean and unit variance, then scales and shifts it element by element
 * by the checkpoint's weight and bias. apply splits the rows over the compute pool. Each range of
 * rows takes the AVX-512 path when PackedWeights reports the wide kernel available, and otherwise
 * a scalar path that accumulates in double.
 */
#include "recognition/engine/LayerNorm.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/WideMath.h"

#include <cmath>

namespace parakeet {

namespace {

// One row with AVX-512, sums in float32 over sixteen lanes.
QV_WIDE_TARGET void normaliseRowWide(const float* in, float* out, const float* weight, const float* bias, int size)
{
    // Only the row's end is masked, so that the loops over whole vectors stay short; the sums run
    // in the same order as over masked vectors throughout.
    const int whole = size / 16 * 16;
    // whole is the largest multiple of 16 not above size, so a size of 1030 gives 1024 and leaves
    // 6 values for the masked steps.
    const __mmask16 rest = wide::firstLanes(size - whole);
    __m512 sum = _mm512_setzero_ps();
    for (int c = 0; c < whole; c += 16)
        sum = _mm512_add_ps(sum, _mm512_loadu_ps(in + c));
    if (rest)
        sum = _mm512_add_ps(sum, _mm512_maskz_loadu_ps(rest, in + whole));
    // Lanes loaded with maskz_loadu are zero past the row, so they add nothing to the sum that is
    // divided by size.
    const __m512 mean = _mm512_set1_ps(_mm512_reduce_add_ps(sum) / static_cast<float>(size));
    __m512 squares = _mm512_setzero_ps();
    for (int c = 0; c < whole; c += 16) {
        const __m512 centred = _mm512_sub_ps(_mm512_loadu_ps(in + c), mean);
        squares = _mm512_fmadd_ps(centred, centred, squares);
    }
    if (rest) {
        // maskz_sub zeroes the lanes past the row, so their centred value is 0 rather than -mean
        // and they add nothing to the squares.
        const __m512 centred = _mm512_maskz_sub_ps(rest, _mm512_maskz_loadu_ps(rest, in + whole), mean);
        squares = _mm512_fmadd_ps(centred, centred, squares);
    }
    // The reciprocal standard deviation uses the biased variance, divided by size rather than size
    // - 1, with 1e-5 added before the square root.
    const __m512 scale
        = _mm512_set1_ps(1.0f / std::sqrt(_mm512_reduce_add_ps(squares) / static_cast<float>(size) + 1e-5f));
    for (int c = 0; c < whole; c += 16) {
        const __m512 normalised = _mm512_mul_ps(_mm512_sub_ps(_mm512_loadu_ps(in + c), mean), scale);
        _mm512_storeu_ps(out + c, _mm512_fmadd_ps(normalised, _mm512_loadu_ps(weight + c), _mm512_loadu_ps(bias + c)));
    }
    if (rest) {
        const __m512 normalised = _mm512_mul_ps(_mm512_sub_ps(_mm512_maskz_loadu_ps(rest, in + whole), mean), scale);
        // The masked store writes only the row's remaining values, leaving the memory after the
        // row's end untouched.
        _mm512_mask_storeu_ps(out + whole, rest,
            _mm512_fmadd_ps(normalised, _mm512_maskz_loadu_ps(rest, weight + whole), _mm512_maskz_loadu_ps(rest, bias + whole)));
    }
}

} // namespace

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
    // y must already have x's shape, since it is not resized here; each call on a range of rows
    // writes only those rows.
    ComputeThreads::pool()->parallelFor(x.rows(), [&](int begin, int end) { normaliseRows(x, y, begin, end); }, 8);
}

void LayerNorm::normaliseRows(const Matrix& x, Matrix& y, int begin, int end) const
{
    if (PackedWeights::wideKernelAvailable()) {
        for (int r = begin; r < end; ++r)
            normaliseRowWide(x.row(r), y.row(r), m_weight.data(), m_bias.data(), m_size);
        return;
    }
    for (int r = begin; r < end; ++r) {
        const float* in = x.row(r);
        // The fallback accumulates in double and rounds the mean and scale to float once, so its
        // results can differ slightly from the float32 sums of the wide path.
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
