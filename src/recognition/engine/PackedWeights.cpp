#include "recognition/engine/PackedWeights.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/TensorView.h"
#include "recognition/engine/WideMath.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace parakeet {

namespace {

constexpr int panelWidth = PackedWeights::panelWidth;
constexpr int panelVectors = panelWidth / 16;
constexpr int tileRows = 6; // rows of x per kernel call

std::atomic<bool>& wideKernelEnabled()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

bool cpuHasBfloat16Dot()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512bf16");
    return supported;
}

// How the sums of one panel become outputs.
struct Epilogue {
    const float* bias; // the panel's first output's bias, or null
    PackedWeights::Activation activation;
    float scale;
    bool accumulate;
    int width; // outputs of the panel that exist
};

QV_WIDE_TARGET inline __m512 activateWide(PackedWeights::Activation activation, __m512 value)
{
    switch (activation) {
    case PackedWeights::Activation::relu: return wide::relu(value);
    case PackedWeights::Activation::silu: return wide::silu(value);
    case PackedWeights::Activation::none: break;
    }
    return value;
}

// y[Rows][panel] = epilogue(a[Rows] · panel): `a` holds the rows' input pairs, `stride` words apart;
// the sums stay in registers from the first pair to the output.
template <int Rows>
QV_WIDE_TARGET void wideTile(const std::uint32_t* a, int stride, const std::uint32_t* panel, int pairs, float* y,
    int outputStride, const Epilogue& epilogue)
{
    __m512 sums[Rows][panelVectors];
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < panelVectors; ++v)
            sums[r][v] = _mm512_setzero_ps();
    }
    for (int k = 0; k < pairs; ++k) {
        const std::uint32_t* weights = panel + static_cast<std::size_t>(k) * panelWidth;
        __m512bh columns[panelVectors];
#pragma GCC unroll 4
        for (int v = 0; v < panelVectors; ++v)
            columns[v] = (__m512bh)_mm512_loadu_si512(weights + 16 * v);
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            const auto input = (__m512bh)_mm512_set1_epi32(static_cast<int>(a[static_cast<std::size_t>(r) * stride + k]));
#pragma GCC unroll 4
            for (int v = 0; v < panelVectors; ++v)
                sums[r][v] = _mm512_dpbf16_ps(sums[r][v], input, columns[v]);
        }
    }
    __mmask16 masks[panelVectors];
    __m512 bias[panelVectors];
#pragma GCC unroll 4
    for (int v = 0; v < panelVectors; ++v) {
        masks[v] = wide::firstLanes(epilogue.width - 16 * v);
        bias[v] = epilogue.bias ? _mm512_maskz_loadu_ps(masks[v], epilogue.bias + 16 * v) : _mm512_setzero_ps();
    }
    const __m512 scale = _mm512_set1_ps(epilogue.scale);
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
        float* out = y + static_cast<std::size_t>(r) * outputStride;
#pragma GCC unroll 4
        for (int v = 0; v < panelVectors; ++v) {
            if (masks[v] == 0)
                continue;
            __m512 value = _mm512_mul_ps(activateWide(epilogue.activation, _mm512_add_ps(sums[r][v], bias[v])), scale);
            if (epilogue.accumulate)
                value = _mm512_add_ps(value, _mm512_maskz_loadu_ps(masks[v], out + 16 * v));
            _mm512_mask_storeu_ps(out + 16 * v, masks[v], value);
        }
    }
}

QV_WIDE_TARGET void wideRows(const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel, int pairs,
    float* y, int outputStride, const Epilogue& epilogue)
{
    int r = 0;
    for (; r + tileRows <= rows; r += tileRows) {
        wideTile<tileRows>(a + static_cast<std::size_t>(r) * stride, stride, panel, pairs,
            y + static_cast<std::size_t>(r) * outputStride, outputStride, epilogue);
    }
    const std::uint32_t* rest = a + static_cast<std::size_t>(r) * stride;
    float* out = y + static_cast<std::size_t>(r) * outputStride;
    switch (rows - r) {
    case 5: wideTile<5>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 4: wideTile<4>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 3: wideTile<3>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 2: wideTile<2>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 1: wideTile<1>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    default: break;
    }
}

// One row of floats as bfloat16 pairs, rounded to nearest even; an odd last input pairs with zero.
QV_WIDE_TARGET void wideConvertRow(const float* x, int inputs, std::uint32_t* out)
{
    int i = 0;
    for (; i + 32 <= inputs; i += 32) {
        const __m512 low = _mm512_loadu_ps(x + i);
        const __m512 high = _mm512_loadu_ps(x + i + 16);
        _mm512_storeu_si512(out + i / 2, (__m512i)_mm512_cvtne2ps_pbh(high, low));
    }
    if (i < inputs) {
        const int rest = inputs - i;
        const __m512 low = _mm512_maskz_loadu_ps(wide::firstLanes(rest), x + i);
        const __m512 high = _mm512_maskz_loadu_ps(wide::firstLanes(rest - 16), x + i + 16);
        _mm512_mask_storeu_epi32(out + i / 2, wide::firstLanes((rest + 1) / 2),
            (__m512i)_mm512_cvtne2ps_pbh(high, low));
    }
}

float lowHalf(std::uint32_t word)
{
    return PackedWeights::fromBfloat16(static_cast<std::uint16_t>(word & 0xffffu));
}

float highHalf(std::uint32_t word)
{
    return PackedWeights::fromBfloat16(static_cast<std::uint16_t>(word >> 16));
}

void portableConvertRow(const float* x, int inputs, std::uint32_t* out)
{
    const int pairs = (inputs + 1) / 2;
    for (int k = 0; k < pairs; ++k) {
        const std::uint32_t even = PackedWeights::toBfloat16(x[2 * k]);
        const std::uint32_t odd = 2 * k + 1 < inputs ? PackedWeights::toBfloat16(x[2 * k + 1]) : 0u;
        out[k] = even | (odd << 16);
    }
}

float activate(PackedWeights::Activation activation, float value)
{
    switch (activation) {
    case PackedWeights::Activation::relu: return activations::relu(value);
    case PackedWeights::Activation::silu: return activations::silu(value);
    case PackedWeights::Activation::none: break;
    }
    return value;
}

void portableRows(const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel, int pairs, float* y,
    int outputStride, const Epilogue& epilogue)
{
    for (int r0 = 0; r0 < rows; r0 += tileRows) {
        const int count = std::min(tileRows, rows - r0);
        float tile[tileRows][panelWidth] = {};
        for (int k = 0; k < pairs; ++k) {
            const std::uint32_t* weights = panel + static_cast<std::size_t>(k) * panelWidth;
            float even[panelWidth];
            float odd[panelWidth];
            for (int j = 0; j < panelWidth; ++j) {
                even[j] = lowHalf(weights[j]);
                odd[j] = highHalf(weights[j]);
            }
            for (int r = 0; r < count; ++r) {
                const std::uint32_t pair = a[static_cast<std::size_t>(r0 + r) * stride + k];
                const float first = lowHalf(pair);
                const float second = highHalf(pair);
                for (int j = 0; j < panelWidth; ++j)
                    tile[r][j] += first * even[j] + second * odd[j];
            }
        }
        for (int r = 0; r < count; ++r) {
            float* out = y + static_cast<std::size_t>(r0 + r) * outputStride;
            for (int j = 0; j < epilogue.width; ++j) {
                const float value = epilogue.scale
                    * activate(epilogue.activation, tile[r][j] + (epilogue.bias ? epilogue.bias[j] : 0.0f));
                out[j] = epilogue.accumulate ? out[j] + value : value;
            }
        }
    }
}

// The input rows as bfloat16 pairs; kept per calling thread and reused from call to call.
std::vector<std::uint32_t>& inputScratch()
{
    thread_local std::vector<std::uint32_t> scratch;
    return scratch;
}

} // namespace

std::uint16_t PackedWeights::toBfloat16(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7fffffffu) > 0x7f800000u) // NaN stays NaN
        return static_cast<std::uint16_t>((bits >> 16) | 0x40u);
    bits += 0x7fffu + ((bits >> 16) & 1u); // round to nearest, ties to even
    return static_cast<std::uint16_t>(bits >> 16);
}

float PackedWeights::fromBfloat16(std::uint16_t bits)
{
    const std::uint32_t wide = static_cast<std::uint32_t>(bits) << 16;
    float value;
    std::memcpy(&value, &wide, sizeof value);
    return value;
}

bool PackedWeights::wideKernelAvailable()
{
    return cpuHasBfloat16Dot();
}

void PackedWeights::setWideKernelEnabled(bool enabled)
{
    wideKernelEnabled() = enabled;
}

PackedWeights::PackedWeights(int outputs, int inputs)
    : m_inputs(inputs)
    , m_outputs(outputs)
    , m_pairs((inputs + 1) / 2)
{
    const int panels = (outputs + panelWidth - 1) / panelWidth;
    m_panels.assign(static_cast<std::size_t>(panels) * m_pairs * panelWidth, 0u);
}

PackedWeights::PackedWeights(const float* weights, int outputs, int inputs)
    : PackedWeights(outputs, inputs)
{
    for (int o = 0; o < outputs; ++o)
        packRow(o, weights + static_cast<std::size_t>(o) * inputs);
}

PackedWeights::PackedWeights(const TensorView& weights, int outputs, int inputs)
    : PackedWeights(outputs, inputs)
{
    std::vector<float> row(static_cast<std::size_t>(inputs));
    for (int o = 0; o < outputs; ++o) {
        weights.read(static_cast<std::size_t>(o) * inputs, static_cast<std::size_t>(inputs), row.data());
        packRow(o, row.data());
    }
}

void PackedWeights::packRow(int o, const float* row)
{
    std::uint32_t* panel = m_panels.data() + static_cast<std::size_t>(o / panelWidth) * m_pairs * panelWidth;
    for (int k = 0; k < m_pairs; ++k) {
        const std::uint32_t even = toBfloat16(row[2 * k]);
        const std::uint32_t odd = 2 * k + 1 < m_inputs ? toBfloat16(row[2 * k + 1]) : 0u;
        panel[static_cast<std::size_t>(k) * panelWidth + o % panelWidth] = even | (odd << 16);
    }
}

void PackedWeights::apply(
    const float* x, int rows, const float* bias, float* y, const Output& output, ComputePool& pool) const
{
    if (rows <= 0)
        return;
    const bool wide = cpuHasBfloat16Dot() && wideKernelEnabled();
    std::vector<std::uint32_t>& packed = inputScratch();
    const std::size_t needed = static_cast<std::size_t>(rows) * m_pairs;
    if (packed.size() < needed)
        packed.resize(needed);
    std::uint32_t* a = packed.data();
    const auto convertRows = [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const float* in = x + static_cast<std::size_t>(r) * m_inputs;
            std::uint32_t* out = a + static_cast<std::size_t>(r) * m_pairs;
            if (wide)
                wideConvertRow(in, m_inputs, out);
            else
                portableConvertRow(in, m_inputs, out);
        }
    };
    if (needed < (1u << 16))
        convertRows(0, rows);
    else
        pool.parallelFor(rows, convertRows, 16);

    // Work items: a panel and a run of rows. Wide panels give every thread enough of them; with
    // few panels (narrow layers) the rows are split too, in whole tiles.
    const int panels = (m_outputs + panelWidth - 1) / panelWidth;
    const int tiles = (rows + tileRows - 1) / tileRows;
    const int threads = pool.threadCount();
    int rowParts = std::clamp((3 * threads + panels - 1) / panels, 1, tiles);
    if (threads == 1)
        rowParts = 1;
    const int tilesPerPart = (tiles + rowParts - 1) / rowParts;
    rowParts = (tiles + tilesPerPart - 1) / tilesPerPart;
    pool.parallelFor(panels * rowParts, [&](int firstItem, int endItem) {
        for (int item = firstItem; item < endItem; ++item) {
            const int p = item / rowParts;
            const int firstRow = (item % rowParts) * tilesPerPart * tileRows;
            const int count = std::min(rows, firstRow + tilesPerPart * tileRows) - firstRow;
            const int firstOutput = p * panelWidth;
            const Epilogue epilogue{bias ? bias + firstOutput : nullptr, output.activation, output.scale,
                output.accumulate, std::min(panelWidth, m_outputs - firstOutput)};
            const std::uint32_t* panel = m_panels.data() + static_cast<std::size_t>(p) * m_pairs * panelWidth;
            const std::uint32_t* in = a + static_cast<std::size_t>(firstRow) * m_pairs;
            float* out = y + static_cast<std::size_t>(firstRow) * m_outputs + firstOutput;
            if (wide)
                wideRows(in, count, m_pairs, panel, m_pairs, out, m_outputs, epilogue);
            else
                portableRows(in, count, m_pairs, panel, m_pairs, out, m_outputs, epilogue);
        }
    });
}

} // namespace parakeet
