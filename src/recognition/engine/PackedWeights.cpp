#include "recognition/engine/PackedWeights.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/TensorView.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace parakeet {

namespace {

constexpr int panelWidth = PackedWeights::panelWidth;
constexpr int blockRows = 8; // rows of x per kernel call

std::atomic<bool>& wideKernelEnabled()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

bool cpuHasBfloat16Dot()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512bf16");
    return supported;
}

// Sums of the products of `rows` rows of packed input pairs (`stride` words apart) with one panel
// into tile [rows][32].
template <int Rows>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512bf16"))) void wideKernel(
    const std::uint32_t* a, int stride, const std::uint32_t* panel, int pairs, float* tile)
{
    __m512 sums[Rows][2];
    for (int r = 0; r < Rows; ++r) {
        sums[r][0] = _mm512_setzero_ps();
        sums[r][1] = _mm512_setzero_ps();
    }
    for (int k = 0; k < pairs; ++k) {
        const auto low = (__m512bh)_mm512_loadu_si512(panel + static_cast<std::size_t>(k) * panelWidth);
        const auto high = (__m512bh)_mm512_loadu_si512(panel + static_cast<std::size_t>(k) * panelWidth + 16);
        for (int r = 0; r < Rows; ++r) {
            const auto input = (__m512bh)_mm512_set1_epi32(static_cast<int>(a[static_cast<std::size_t>(r) * stride + k]));
            sums[r][0] = _mm512_dpbf16_ps(sums[r][0], input, low);
            sums[r][1] = _mm512_dpbf16_ps(sums[r][1], input, high);
        }
    }
    for (int r = 0; r < Rows; ++r) {
        _mm512_storeu_ps(tile + r * panelWidth, sums[r][0]);
        _mm512_storeu_ps(tile + r * panelWidth + 16, sums[r][1]);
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

void portableKernel(const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel, int pairs, float* tile)
{
    std::fill_n(tile, rows * panelWidth, 0.0f);
    for (int k = 0; k < pairs; ++k) {
        const std::uint32_t* weights = panel + static_cast<std::size_t>(k) * panelWidth;
        float even[panelWidth];
        float odd[panelWidth];
        for (int j = 0; j < panelWidth; ++j) {
            even[j] = lowHalf(weights[j]);
            odd[j] = highHalf(weights[j]);
        }
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t pair = a[static_cast<std::size_t>(r) * stride + k];
            const float first = lowHalf(pair);
            const float second = highHalf(pair);
            float* out = tile + r * panelWidth;
            for (int j = 0; j < panelWidth; ++j)
                out[j] += first * even[j] + second * odd[j];
        }
    }
}

void runKernel(bool wide, const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel, int pairs, float* tile)
{
    if (!wide) {
        portableKernel(a, rows, stride, panel, pairs, tile);
        return;
    }
    switch (rows) {
    case 8: wideKernel<8>(a, stride, panel, pairs, tile); break;
    case 7: wideKernel<7>(a, stride, panel, pairs, tile); break;
    case 6: wideKernel<6>(a, stride, panel, pairs, tile); break;
    case 5: wideKernel<5>(a, stride, panel, pairs, tile); break;
    case 4: wideKernel<4>(a, stride, panel, pairs, tile); break;
    case 3: wideKernel<3>(a, stride, panel, pairs, tile); break;
    case 2: wideKernel<2>(a, stride, panel, pairs, tile); break;
    default: wideKernel<1>(a, stride, panel, pairs, tile); break;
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
    std::vector<std::uint32_t>& packed = inputScratch();
    const std::size_t needed = static_cast<std::size_t>(rows) * m_pairs;
    if (packed.size() < needed)
        packed.resize(needed);
    std::uint32_t* a = packed.data();
    pool.parallelFor(rows, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const float* in = x + static_cast<std::size_t>(r) * m_inputs;
            std::uint32_t* out = a + static_cast<std::size_t>(r) * m_pairs;
            for (int k = 0; k < m_pairs; ++k) {
                const std::uint32_t even = toBfloat16(in[2 * k]);
                const std::uint32_t odd = 2 * k + 1 < m_inputs ? toBfloat16(in[2 * k + 1]) : 0u;
                out[k] = even | (odd << 16);
            }
        }
    }, 16);

    const bool wide = cpuHasBfloat16Dot() && wideKernelEnabled();
    const int panels = (m_outputs + panelWidth - 1) / panelWidth;
    pool.parallelFor(panels, [&](int firstPanel, int endPanel) {
        alignas(64) float tile[blockRows * panelWidth];
        for (int p = firstPanel; p < endPanel; ++p) {
            const std::uint32_t* panel = m_panels.data() + static_cast<std::size_t>(p) * m_pairs * panelWidth;
            const int firstOutput = p * panelWidth;
            const int width = std::min(panelWidth, m_outputs - firstOutput);
            for (int r0 = 0; r0 < rows; r0 += blockRows) {
                const int count = std::min(blockRows, rows - r0);
                runKernel(wide, a + static_cast<std::size_t>(r0) * m_pairs, count, m_pairs, panel, m_pairs, tile);
                for (int r = 0; r < count; ++r) {
                    float* out = y + static_cast<std::size_t>(r0 + r) * m_outputs + firstOutput;
                    const float* sums = tile + r * panelWidth;
                    for (int j = 0; j < width; ++j) {
                        const float value = output.scale
                            * activate(output.activation, sums[j] + (bias ? bias[firstOutput + j] : 0.0f));
                        out[j] = output.accumulate ? out[j] + value : value;
                    }
                }
            }
        }
    });
}

} // namespace parakeet
