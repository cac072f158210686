/*
 * Multiplies rows of float inputs by a weight matrix held in one packed form: outputs grouped in
 * panels of 64, each panel holding, per input group, one 32-bit word per output, either two
 * bfloat16 weights or four int8 weights with a per-output scale and offset. The constructors fill
 * that form through packRow or the strided bfloat16 path, or borrow it ready-made. apply and
 * applyRange first convert each input row to the same word form in a per-thread scratch buffer,
 * then forEachTile spreads runs of panels and rows over the pool, each run going to the AVX-512,
 * AVX2 or portable kernel chosen from the CPU's features and the cap set by setWidestKernel. Every
 * kernel ends in the same epilogue: bias, activation, scale, then store or add.
 */
#include "recognition/engine/PackedWeights.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/TensorView.h"
#include "recognition/engine/WideMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace parakeet {

namespace {

constexpr int panelWidth = PackedWeights::panelWidth;
// A 512-bit register holds 16 float or 32-bit lanes, so a panel of 64 outputs spans four
// registers.
constexpr int panelVectors = panelWidth / 16;
// Six rows of four accumulator registers make 24, which with the four weight registers fit in
// AVX-512's 32 vector registers.
constexpr int tileRows = 6; // rows of x per kernel call

std::atomic<PackedWeights::Kernel>& widestKernel()
{
    // The cap on which kernel apply may use; it starts at AVX-512, so by default the CPU's
    // features alone decide. It is atomic so setWidestKernel can change it while other threads
    // apply.
    static std::atomic<PackedWeights::Kernel> kernel{PackedWeights::Kernel::avx512};
    return kernel;
}

bool kernelAllowed(PackedWeights::Kernel kernel)
{
    // Depends on the Kernel enumerators being ordered from narrowest to widest: a kernel is
    // allowed when its value does not exceed the cap.
    return static_cast<int>(kernel) <= static_cast<int>(widestKernel().load());
}

bool cpuHasAvx2Fma()
{
    // Each feature probe runs once and is cached in a function-local static.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

bool cpuHasWideBase()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

bool cpuHasBfloat16Dot()
{
    // The int8 test builds on this one, so whenever the int8 wide kernel is present the bfloat16
    // wide kernel is too.
    static const bool supported = cpuHasWideBase() && __builtin_cpu_supports("avx512bf16");
    return supported;
}

bool cpuHasInt8Dot()
{
    static const bool supported = cpuHasBfloat16Dot() && __builtin_cpu_supports("avx512vnni");
    return supported;
}

// How the sums of one panel become outputs.
struct Epilogue {
    // Already advanced to the panel's first output, so bias[j] belongs to the panel's output j.
    const float* bias; // the panel's first output's bias, or null
    PackedWeights::Activation activation;
    float scale;
    // When set, the result is added to what the output already holds instead of replacing it.
    bool accumulate;
    // Below 64 only in the last panel of a layer whose output count is not a multiple of 64;
    // outputs past it are neither read nor written.
    int width; // outputs of the panel that exist
    const float* weightScales; // int8: the panel's outputs' scales
    const std::int32_t* weightOffsets; // int8: the panel's outputs' offsets
};

QV_WIDE_TARGET inline void finishWide(__m512 sum, __m512 bias, __mmask16 mask, const Epilogue& epilogue, float* out)
{
    // Same order as finishPortable: bias, activation, scale, then the optional add; lanes outside
    // the mask are neither loaded nor stored.
    __m512 value = _mm512_add_ps(sum, bias);
    switch (epilogue.activation) {
    case PackedWeights::Activation::relu: value = wide::relu(value); break;
    case PackedWeights::Activation::silu: value = wide::silu(value); break;
    case PackedWeights::Activation::none: break;
    }
    value = _mm512_mul_ps(value, _mm512_set1_ps(epilogue.scale));
    if (epilogue.accumulate)
        value = _mm512_add_ps(value, _mm512_maskz_loadu_ps(mask, out));
    _mm512_mask_storeu_ps(out, mask, value);
}

// Chooses the accumulator type: float lanes for bfloat16 sums, 32-bit integer lanes for int8 sums.
template <bool Int8>
struct SumVector {
    using Type = __m512;
};

template <>
struct SumVector<true> {
    using Type = __m512i;
};

// y[Rows][panel] = epilogue(a[Rows] · panel), the sums held in registers from the first input
// group to the output. bfloat16: `a` holds the rows' input pairs, `stride` words apart, summed in
// float32. int8: `a` holds their input quads as unsigned bytes (scales in `rowScales`), summed
// exactly in 32-bit integers, then scaled.
template <int Rows, bool Int8>
QV_VNNI_TARGET void dotTile(const std::uint32_t* a, int stride, const float* rowScales, const std::uint32_t* panel,
    int groups, float* y, int outputStride, const Epilogue& epilogue)
{
    // Rows × panelVectors accumulators, kept in registers across the whole input loop and only
    // written out in the epilogue.
    typename SumVector<Int8>::Type sums[Rows][panelVectors];
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < panelVectors; ++v) {
            if constexpr (Int8)
                sums[r][v] = _mm512_setzero_si512();
            else
                sums[r][v] = _mm512_setzero_ps();
        }
    }
    for (int k = 0; k < groups; ++k) {
        const std::uint32_t* weights = panel + static_cast<std::size_t>(k) * panelWidth;
        __m512i columns[panelVectors];
#pragma GCC unroll 4
        for (int v = 0; v < panelVectors; ++v)
            columns[v] = _mm512_loadu_si512(weights + 16 * v);
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            // The row's word for group k (two bfloat16 inputs or four bytes) is broadcast to all
            // 16 lanes, so each lane multiplies it by its own output's weight word.
            const __m512i input = _mm512_set1_epi32(static_cast<int>(a[static_cast<std::size_t>(r) * stride + k]));
#pragma GCC unroll 4
            for (int v = 0; v < panelVectors; ++v) {
                if constexpr (Int8)
                    sums[r][v] = _mm512_dpbusd_epi32(sums[r][v], input, columns[v]);
                else
                    sums[r][v] = _mm512_dpbf16_ps(sums[r][v], (__m512bh)input, (__m512bh)columns[v]);
            }
        }
    }
#pragma GCC unroll 4
    for (int v = 0; v < panelVectors; ++v) {
        // Lanes past epilogue.width are masked; a vector with no present outputs, such as vectors
        // 2 and 3 when width is 20, is skipped.
        const __mmask16 mask = wide::firstLanes(epilogue.width - 16 * v);
        if (mask == 0)
            continue;
        const __m512 bias = epilogue.bias ? _mm512_maskz_loadu_ps(mask, epilogue.bias + 16 * v) : _mm512_setzero_ps();
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            float* out = y + static_cast<std::size_t>(r) * outputStride + 16 * v;
            if constexpr (Int8) {
                const __m512 scales = _mm512_maskz_loadu_ps(mask, epilogue.weightScales + 16 * v);
                const __m512i offsets = _mm512_maskz_loadu_epi32(mask, epilogue.weightOffsets + 16 * v);
                // Removing the offset leaves the signed dot product of the input levels and weight
                // levels, which the weight scale times the row scale turn back into float units.
                const __m512 sum = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(sums[r][v], offsets)),
                    _mm512_mul_ps(scales, _mm512_set1_ps(rowScales[r])));
                finishWide(sum, bias, mask, epilogue, out);
            } else {
                finishWide(sums[r][v], bias, mask, epilogue, out);
            }
        }
    }
}

// The rows in tiles of six, the rest in one smaller tile.
template <bool Int8>
QV_VNNI_TARGET void dotRows(const std::uint32_t* a, int rows, int stride, const float* rowScales,
    const std::uint32_t* panel, int groups, float* y, int outputStride, const Epilogue& epilogue)
{
    int r = 0;
    // Each call offsets the inputs, the row scales and the output to row r, so a tile sees its
    // first row as row 0.
    const auto tile = [&]<int Rows>() {
        dotTile<Rows, Int8>(a + static_cast<std::size_t>(r) * stride, stride, rowScales ? rowScales + r : nullptr,
            panel, groups, y + static_cast<std::size_t>(r) * outputStride, outputStride, epilogue);
    };
    for (; r + tileRows <= rows; r += tileRows)
        tile.template operator()<tileRows>();
    // The leftover rows go in one tile of exactly that size: 20 rows run three tiles of six, then
    // one of two.
    switch (rows - r) {
    case 5: tile.template operator()<5>(); break;
    case 4: tile.template operator()<4>(); break;
    case 3: tile.template operator()<3>(); break;
    case 2: tile.template operator()<2>(); break;
    case 1: tile.template operator()<1>(); break;
    default: break;
    }
}

// One row of floats as bfloat16 pairs, rounded to nearest even; an odd last input pairs with zero.
QV_WIDE_TARGET void wideConvertRow(const float* x, int inputs, std::uint32_t* out)
{
    int i = 0;
    // Each step turns 32 floats into 16 words; the low argument supplies the first 16 halves, so
    // words hold consecutive pairs with the even input in the low half.
    for (; i + 32 <= inputs; i += 32) {
        const __m512 low = _mm512_loadu_ps(x + i);
        const __m512 high = _mm512_loadu_ps(x + i + 16);
        _mm512_storeu_si512(out + i / 2, (__m512i)_mm512_cvtne2ps_pbh(high, low));
    }
    if (i < inputs) {
        // Masked loads give zero past the end, and (rest + 1) / 2 words are stored: with rest 5,
        // three words, the third's high half zero.
        const int rest = inputs - i;
        const __m512 low = _mm512_maskz_loadu_ps(wide::firstLanes(rest), x + i);
        const __m512 high = _mm512_maskz_loadu_ps(wide::firstLanes(rest - 16), x + i + 16);
        _mm512_mask_storeu_epi32(out + i / 2, wide::firstLanes((rest + 1) / 2),
            (__m512i)_mm512_cvtne2ps_pbh(high, low));
    }
}

// Sixteen words of neighbouring outputs (`count` of them present): the even input's bfloat16 low,
// the odd one's (zero without one) high.
QV_WIDE_TARGET void packPairWide(const float* even, const float* odd, int count, std::uint32_t* words)
{
    const __mmask16 mask = wide::firstLanes(count);
    // Each lane's even weight is widened into the low 16 bits, its odd weight shifted into the
    // high 16, giving the same word as packRow.
    const __m512i low = _mm512_cvtepu16_epi32((__m256i)_mm512_cvtneps_pbh(_mm512_maskz_loadu_ps(mask, even)));
    const __m512i high = odd
        ? _mm512_cvtepu16_epi32((__m256i)_mm512_cvtneps_pbh(_mm512_maskz_loadu_ps(mask, odd)))
        : _mm512_setzero_si512();
    _mm512_mask_storeu_epi32(words, mask, _mm512_or_si512(low, _mm512_slli_epi32(high, 16)));
}

// The quantisation of one row: the scale that maps its largest magnitude to 127; NaN for a row
// holding a value that is not finite, so that the products it enters are NaN too.
float rowScale(float largest, bool finite)
{
    if (!finite)
        return std::numeric_limits<float>::quiet_NaN();
    // A largest magnitude of 2.54 gives scale 0.02, mapping 2.54 to level 127; an all-zero row
    // takes scale 1 so the division that follows stays defined.
    return largest > 0.0f ? largest / 127.0f : 1.0f;
}

// One row of floats as unsigned bytes round(x / scale) + 128, four to a word, padded with 128;
// returns the scale. Only the row's end is masked: the loops over whole vectors stay short, which
// took this from 4.4 % to 2.8 % of a transcription's time on two threads.
QV_WIDE_TARGET float wideQuantizeRow(const float* x, int inputs, std::uint32_t* out)
{
    __m512 largest = _mm512_setzero_ps();
    // Zero times a finite value is zero, while zero times an infinity or NaN is NaN, so the summed
    // probe is exactly zero only when every value is finite.
    __m512 probe = _mm512_setzero_ps(); // x·0 summed: NaN once a value is not finite
    int i = 0;
    for (; i + 16 <= inputs; i += 16) {
        const __m512 values = _mm512_loadu_ps(x + i);
        largest = _mm512_max_ps(largest, _mm512_abs_ps(values));
        probe = _mm512_add_ps(probe, _mm512_mul_ps(values, _mm512_setzero_ps()));
    }
    if (i < inputs) {
        const __m512 values = _mm512_maskz_loadu_ps(wide::firstLanes(inputs - i), x + i);
        largest = _mm512_max_ps(largest, _mm512_abs_ps(values));
        probe = _mm512_add_ps(probe, _mm512_mul_ps(values, _mm512_setzero_ps()));
    }
    const float scale = rowScale(_mm512_reduce_max_ps(largest), _mm512_reduce_add_ps(probe) == 0.0f);
    const __m512 inverse = _mm512_set1_ps(1.0f / scale);
    const __m512i offset = _mm512_set1_epi32(128);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    i = 0;
    for (; i + 16 <= inputs; i += 16) {
        // The conversion rounds in the current rounding mode, by default to nearest even as
        // std::nearbyint does in the portable path; adding 128 puts levels -127 to 127 at bytes 1
        // to 255.
        const __m512i levels = _mm512_add_epi32(_mm512_cvtps_epi32(_mm512_mul_ps(_mm512_loadu_ps(x + i), inverse)), offset);
        // Narrowing keeps each lane's low byte, which holds the whole level since it lies within 1
        // to 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm512_cvtepi32_epi8(levels));
    }
    // The byte count rounded up to whole words: 18 inputs fill 20 bytes, two of them padding.
    const int padded = (inputs + 3) / 4 * 4;
    if (i < padded) {
        const __mmask16 present = wide::firstLanes(inputs - i);
        const __m512 values = _mm512_maskz_loadu_ps(present, x + i);
        // Lanes past the inputs keep the bare offset, so padding bytes are 128, level zero;
        // against the zero weight bytes of padding they add nothing once offsets are removed.
        const __m512i levels = _mm512_mask_add_epi32(
            offset, present, _mm512_cvtps_epi32(_mm512_mul_ps(values, inverse)), offset);
        // Only bytes up to the padded end are written: with 18 inputs the tail at 16 has two
        // present lanes and writes four bytes.
        _mm_mask_storeu_epi8(bytes + i, wide::firstLanes(padded - i), _mm512_cvtepi32_epi8(levels));
    }
    return scale;
}

float lowHalf(std::uint32_t word)
{
    return PackedWeights::fromBfloat16(static_cast<std::uint16_t>(word & 0xffffu));
}

float highHalf(std::uint32_t word)
{
    return PackedWeights::fromBfloat16(static_cast<std::uint16_t>(word >> 16));
}

// The portable form of wideConvertRow, giving the same words one pair at a time.
void portableConvertRow(const float* x, int inputs, std::uint32_t* out)
{
    const int pairs = (inputs + 1) / 2;
    for (int k = 0; k < pairs; ++k) {
        const std::uint32_t even = PackedWeights::toBfloat16(x[2 * k]);
        const std::uint32_t odd = 2 * k + 1 < inputs ? PackedWeights::toBfloat16(x[2 * k + 1]) : 0u;
        out[k] = even | (odd << 16);
    }
}

float portableQuantizeRow(const float* x, int inputs, std::uint32_t* out)
{
    float largest = 0.0f;
    for (int i = 0; i < inputs; ++i)
        largest = std::max(largest, std::fabs(x[i]));
    const float scale = rowScale(largest, activations::allFinite(x, static_cast<std::size_t>(inputs)));
    const float inverse = 1.0f / scale;
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    const int padded = (inputs + 3) / 4 * 4;
    // A row that is not finite gets level-zero bytes throughout; its NaN row scale still turns
    // every product it enters into NaN.
    if (std::isnan(scale)) {
        std::fill_n(bytes, padded, std::uint8_t{128});
        return scale;
    }
    for (int i = 0; i < padded; ++i) {
        // Padding bytes are level 0 and so stored as 128, matching the wide path.
        const int level = i < inputs ? static_cast<int>(std::nearbyint(x[i] * inverse)) : 0;
        bytes[i] = static_cast<std::uint8_t>(level + 128);
    }
    return scale;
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

void finishPortable(const float* sums, const Epilogue& epilogue, float* out)
{
    for (int j = 0; j < epilogue.width; ++j) {
        // Same order as finishWide: bias, activation, scale, then the optional add.
        const float value
            = epilogue.scale * activate(epilogue.activation, sums[j] + (epilogue.bias ? epilogue.bias[j] : 0.0f));
        out[j] = epilogue.accumulate ? out[j] + value : value;
    }
}

void bfloat16PortableRows(const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel, int pairs,
    float* y, int outputStride, const Epilogue& epilogue)
{
    for (int r0 = 0; r0 < rows; r0 += tileRows) {
        const int count = std::min(tileRows, rows - r0);
        // All 64 columns are summed even in a narrower panel; the missing outputs' words are zero
        // from construction, and finishPortable writes only epilogue.width of them.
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
        for (int r = 0; r < count; ++r)
            finishPortable(tile[r], epilogue, y + static_cast<std::size_t>(r0 + r) * outputStride);
    }
}

void int8PortableRows(const std::uint32_t* a, int rows, int stride, const float* rowScales,
    const std::uint32_t* panel, int quads, float* y, int outputStride, const Epilogue& epilogue)
{
    for (int r = 0; r < rows; ++r) {
        // Exact 32-bit sums of unsigned input bytes times signed weight bytes, the same products
        // the wide kernel forms.
        std::int32_t sums[panelWidth] = {};
        const auto* inputs = reinterpret_cast<const std::uint8_t*>(a + static_cast<std::size_t>(r) * stride);
        for (int k = 0; k < quads; ++k) {
            const auto* weights = reinterpret_cast<const std::int8_t*>(panel + static_cast<std::size_t>(k) * panelWidth);
            for (int j = 0; j < panelWidth; ++j) {
                for (int b = 0; b < 4; ++b)
                    sums[j] += static_cast<std::int32_t>(inputs[4 * k + b]) * weights[4 * j + b];
            }
        }
        float values[panelWidth] = {};
        for (int j = 0; j < epilogue.width; ++j) {
            values[j] = static_cast<float>(sums[j] - epilogue.weightOffsets[j])
                * (epilogue.weightScales[j] * rowScales[r]);
        }
        finishPortable(values, epilogue, y + static_cast<std::size_t>(r) * outputStride);
    }
}

#define QV_AVX2_TARGET __attribute__((target("avx2,fma")))

QV_AVX2_TARGET inline __m256 bitsAsFloats(std::uint32_t bits)
{
    return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(bits)));
}

// bfloat16 on AVX2: each block of 16 outputs of the panel in turn, its sums in registers, the
// even and odd weights of a word widened by a shift and a mask.
template <int Rows>
QV_AVX2_TARGET void bfloat16TileAvx2(const std::uint32_t* a, int stride, const std::uint32_t* panel, int pairs,
    float* y, int outputStride, const Epilogue& epilogue)
{
    // A bfloat16 value is the top half of a float32, so shifting a word left by 16 turns its low
    // half into a float and masking turns its high half into one, with no conversion instruction.
    const __m256i highHalves = _mm256_set1_epi32(static_cast<int>(0xffff0000u));
    // Blocks of 16 outputs while any remain present: width 40 runs three blocks, the last with 8
    // outputs.
    for (int block = 0; block < panelWidth / 16 && 16 * block < epilogue.width; ++block) {
        __m256 sums[Rows][2];
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            sums[r][0] = _mm256_setzero_ps();
            sums[r][1] = _mm256_setzero_ps();
        }
        for (int k = 0; k < pairs; ++k) {
            const std::uint32_t* weights = panel + static_cast<std::size_t>(k) * panelWidth + 16 * block;
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8));
            const __m256 evenFirst = _mm256_castsi256_ps(_mm256_slli_epi32(first, 16));
            const __m256 oddFirst = _mm256_castsi256_ps(_mm256_and_si256(first, highHalves));
            const __m256 evenSecond = _mm256_castsi256_ps(_mm256_slli_epi32(second, 16));
            const __m256 oddSecond = _mm256_castsi256_ps(_mm256_and_si256(second, highHalves));
#pragma GCC unroll 8
            for (int r = 0; r < Rows; ++r) {
                const std::uint32_t pair = a[static_cast<std::size_t>(r) * stride + k];
                const __m256 even = bitsAsFloats(pair << 16);
                const __m256 odd = bitsAsFloats(pair & 0xffff0000u);
                sums[r][0] = _mm256_fmadd_ps(odd, oddFirst, _mm256_fmadd_ps(even, evenFirst, sums[r][0]));
                sums[r][1] = _mm256_fmadd_ps(odd, oddSecond, _mm256_fmadd_ps(even, evenSecond, sums[r][1]));
            }
        }
        // The epilogue is narrowed to this block: bias advanced by 16 per block and width at most
        // 16.
        Epilogue part = epilogue;
        part.bias = epilogue.bias ? epilogue.bias + 16 * block : nullptr;
        part.width = std::min(16, epilogue.width - 16 * block);
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            float values[16];
            _mm256_storeu_ps(values, sums[r][0]);
            _mm256_storeu_ps(values + 8, sums[r][1]);
            finishPortable(values, part, y + static_cast<std::size_t>(r) * outputStride + 16 * block);
        }
    }
}

QV_AVX2_TARGET void bfloat16RowsAvx2(const std::uint32_t* a, int rows, int stride, const std::uint32_t* panel,
    int pairs, float* y, int outputStride, const Epilogue& epilogue)
{
    int r = 0;
    // Rows in tiles of four, the rest in one smaller tile, as dotRows does with six.
    for (; r + 4 <= rows; r += 4) {
        bfloat16TileAvx2<4>(a + static_cast<std::size_t>(r) * stride, stride, panel, pairs,
            y + static_cast<std::size_t>(r) * outputStride, outputStride, epilogue);
    }
    const std::uint32_t* rest = a + static_cast<std::size_t>(r) * stride;
    float* out = y + static_cast<std::size_t>(r) * outputStride;
    switch (rows - r) {
    case 3: bfloat16TileAvx2<3>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 2: bfloat16TileAvx2<2>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    case 1: bfloat16TileAvx2<1>(rest, stride, panel, pairs, out, outputStride, epilogue); break;
    default: break;
    }
}

// The input rows in the kernel's form, and their scales; kept per calling thread and reused from
// call to call.
struct InputScratch {
    std::vector<std::uint32_t> words;
    std::vector<float> scales;
};

InputScratch& inputScratch()
{
    // thread_local, and the buffers only grow, so repeated calls on one thread reuse them; each
    // call overwrites the rows it needs.
    thread_local InputScratch scratch;
    return scratch;
}

// Runs work(panel, first row, row count) over the panels and row runs of a product, spread over
// the pool. Wide layers give every thread enough panels; with few panels (narrow layers) the rows
// are split too, in whole tiles.
template <typename Work>
void forEachTile(int rows, int firstPanel, int endPanel, ComputePool& pool, const Work& work)
{
    const int panels = endPanel - firstPanel;
    const int tiles = (rows + tileRows - 1) / tileRows;
    const int threads = pool.threadCount();
    // With 4 threads, 2 panels and 100 rows (17 tiles): rowParts = clamp((12 + 1) / 2, 1, 17) = 6,
    // so 12 items; with 16 panels it is 1 and only panels are split.
    int rowParts = threads == 1 ? 1 : std::clamp((3 * threads + panels - 1) / panels, 1, tiles);
    const int tilesPerPart = (tiles + rowParts - 1) / rowParts;
    // Recomputed so no part is empty: 5 tiles asked in 4 parts give 2 tiles per part and so 3
    // parts.
    rowParts = (tiles + tilesPerPart - 1) / tilesPerPart;
    // Items are panel-major: item / rowParts picks the panel and item % rowParts the run of rows;
    // in the example above, the last run of a panel starts at row 90 and covers 10 rows.
    pool.parallelFor(panels * rowParts, [&](int firstItem, int endItem) {
        for (int item = firstItem; item < endItem; ++item) {
            const int firstRow = (item % rowParts) * tilesPerPart * tileRows;
            work(firstPanel + item / rowParts, firstRow, std::min(rows, firstRow + tilesPerPart * tileRows) - firstRow);
        }
    });
}

// Runs prepare(first, end) over the rows, on the calling thread when they are few.
template <typename Prepare>
void prepareRows(int rows, int inputs, ComputePool& pool, const Prepare& prepare)
{
    // Below 32768 input values in all the conversion stays on the calling thread; larger inputs
    // are spread over the pool.
    if (static_cast<long long>(rows) * inputs < (1 << 15))
        prepare(0, rows);
    else
        pool.parallelFor(rows, prepare, 16);
}

} // namespace

std::uint16_t PackedWeights::toBfloat16(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A NaN keeps its top bits with the quiet bit set, so truncating it can never yield an
    // infinity.
    if ((bits & 0x7fffffffu) > 0x7f800000u) // NaN stays NaN
        return static_cast<std::uint16_t>((bits >> 16) | 0x40u);
    // Adding 0x7fff plus the kept half's lowest bit rounds ties to even: 0x3F808000 becomes
    // 0x3F80, while 0x3F818000 becomes 0x3F82.
    bits += 0x7fffu + ((bits >> 16) & 1u); // round to nearest, ties to even
    return static_cast<std::uint16_t>(bits >> 16);
}

float PackedWeights::fromBfloat16(std::uint16_t bits)
{
    // The bfloat16 bits become the float's top half with the low 16 bits zero, which is exact.
    const std::uint32_t wide = static_cast<std::uint32_t>(bits) << 16;
    float value;
    std::memcpy(&value, &wide, sizeof value);
    return value;
}

bool PackedWeights::wideKernelAvailable()
{
    return cpuHasBfloat16Dot();
}

bool PackedWeights::int8KernelAvailable()
{
    // Unlike the bfloat16 test above, this one also honours the kernel cap.
    return cpuHasInt8Dot() && kernelAllowed(Kernel::avx512);
}

bool PackedWeights::avx2KernelAvailable()
{
    return cpuHasAvx2Fma();
}

void PackedWeights::setWidestKernel(Kernel kernel)
{
    widestKernel() = kernel;
}

struct PackedWeights::Storage {
    std::vector<std::uint32_t> words;
    std::vector<float> scales;
    std::vector<std::int32_t> offsets;
};

std::size_t PackedWeights::wordCount(Format format, int outputs, int inputs)
{
    // 100 outputs by 7 inputs: bfloat16 pairs give 4 groups, int8 quads 2, over 2 panels, so 512
    // or 256 words.
    const int groups = format == Format::int8 ? (inputs + 3) / 4 : (inputs + 1) / 2;
    const int panels = (outputs + panelWidth - 1) / panelWidth;
    return static_cast<std::size_t>(panels) * static_cast<std::size_t>(groups) * panelWidth;
}

const char* PackedWeights::layoutName()
{
    // Panels of 64 outputs; bfloat16 input pairs, the even one low; int8 input quads with a
    // scale per output and offsets for inputs stored as unsigned bytes + 128. Every kernel
    // (portable, AVX2, AVX-512) reads this one form.
    return "panels64-bf16pairs-int8quads-v1";
}

// The words start zeroed, so padding inputs and panel columns past the last output add nothing to
// any sum; int8 scales start at 1 and offsets at 0.
PackedWeights::PackedWeights(int outputs, int inputs, Format format)
    : m_inputs(inputs)
    , m_outputs(outputs)
    , m_format(format)
    , m_groups(format == Format::int8 ? (inputs + 3) / 4 : (inputs + 1) / 2)
{
    auto owned = std::make_shared<Storage>();
    owned->words.assign(wordCount(format, outputs, inputs), 0u);
    if (format == Format::int8) {
        owned->scales.assign(static_cast<std::size_t>(outputs), 1.0f);
        owned->offsets.assign(static_cast<std::size_t>(outputs), 0);
    }
    // Pointers into the vectors held by the shared Storage; moving the shared pointer into m_owner
    // does not move that storage, so they stay valid.
    m_words = owned->words.data();
    m_scales = owned->scales.empty() ? nullptr : owned->scales.data();
    m_offsets = owned->offsets.empty() ? nullptr : owned->offsets.data();
    m_owner = std::move(owned);
}

PackedWeights::Storage& PackedWeights::storage()
{
    // Only while this object packs into the storage it made itself.
    return *const_cast<Storage*>(static_cast<const Storage*>(m_owner.get()));
}

// No words are copied: the result reads the given arrays, which must already be in the packed
// layout, and holds owner alongside them; scales and offsets are kept only for int8.
PackedWeights PackedWeights::borrowed(Format format, int outputs, int inputs, const std::uint32_t* words,
    const float* scales, const std::int32_t* offsets, std::shared_ptr<const void> owner)
{
    PackedWeights packed;
    packed.m_inputs = inputs;
    packed.m_outputs = outputs;
    packed.m_format = format;
    packed.m_groups = format == Format::int8 ? (inputs + 3) / 4 : (inputs + 1) / 2;
    packed.m_words = words;
    packed.m_scales = format == Format::int8 ? scales : nullptr;
    packed.m_offsets = format == Format::int8 ? offsets : nullptr;
    packed.m_owner = std::move(owner);
    return packed;
}

PackedWeights::PackedWeights(const float* weights, int outputs, int inputs, Format format, ComputePool* pool)
    : PackedWeights(outputs, inputs, format)
{
    // Packs outputs of whole panels, ending at the last output when the final panel is partial.
    const auto pack = [&](int firstPanel, int endPanel) {
        for (int o = firstPanel * panelWidth; o < std::min(outputs, endPanel * panelWidth); ++o)
            packRow(o, weights + static_cast<std::size_t>(o) * inputs);
    };
    const int panels = (outputs + panelWidth - 1) / panelWidth;
    if (pool)
        pool->parallelFor(panels, pack);
    else
        pack(0, panels);
}

PackedWeights::PackedWeights(const TensorView& weights, int outputs, int inputs, Format format, ComputePool* pool)
    : PackedWeights(outputs, inputs, format)
{
    // Each thread packs whole panels, so no two write the same words.
    const auto pack = [&](int firstPanel, int endPanel) {
        // One row buffer per work call, refilled for each output it packs.
        std::vector<float> row(static_cast<std::size_t>(inputs));
        for (int o = firstPanel * panelWidth; o < std::min(outputs, endPanel * panelWidth); ++o) {
            weights.read(static_cast<std::size_t>(o) * inputs, static_cast<std::size_t>(inputs), row.data());
            packRow(o, row.data());
        }
    };
    const int panels = (outputs + panelWidth - 1) / panelWidth;
    if (pool)
        pool->parallelFor(panels, pack);
    else
        pack(0, panels);
}

PackedWeights::PackedWeights(
    const float* weights, int outputs, int inputs, std::size_t outputStride, std::size_t inputStride)
    : PackedWeights(outputs, inputs, Format::bfloat16)
{
    std::uint32_t* const panels = storage().words.data();
    // Bfloat16 only; the wide conversion is chosen from the CPU's features alone, not the kernel
    // cap.
    const bool wide = cpuHasBfloat16Dot();
    if (wide && inputStride == 1) {
        // Each output's inputs lie together: convert them as a row, then place its words.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(m_groups));
        for (int o = 0; o < outputs; ++o) {
            wideConvertRow(weights + o * outputStride, inputs, words.data());
            // An output's words sit in its panel at column o % 64, successive groups panelWidth
            // words apart.
            std::uint32_t* column = panels + static_cast<std::size_t>(o / panelWidth) * m_groups * panelWidth
                + o % panelWidth;
            for (int k = 0; k < m_groups; ++k)
                column[static_cast<std::size_t>(k) * panelWidth] = words[static_cast<std::size_t>(k)];
        }
        return;
    }
    if (wide && outputStride == 1) {
        // Neighbouring outputs lie together: sixteen words of a pair at a time.
        for (int o = 0; o < outputs; o += 16) {
            std::uint32_t* words = panels + static_cast<std::size_t>(o / panelWidth) * m_groups * panelWidth
                + o % panelWidth;
            for (int k = 0; k < m_groups; ++k) {
                const float* even = weights + o + 2 * k * inputStride;
                const float* odd = 2 * k + 1 < inputs ? even + inputStride : nullptr;
                packPairWide(even, odd, outputs - o, words + static_cast<std::size_t>(k) * panelWidth);
            }
        }
        return;
    }
    // The general case reads each weight through both strides and builds one word at a time.
    for (int o = 0; o < outputs; ++o) {
        const float* row = weights + o * outputStride;
        std::uint32_t* column = panels + static_cast<std::size_t>(o / panelWidth) * m_groups * panelWidth
            + o % panelWidth;
        for (int k = 0; k < m_groups; ++k) {
            const std::uint32_t even = toBfloat16(row[2 * k * inputStride]);
            const std::uint32_t odd = 2 * k + 1 < inputs ? toBfloat16(row[(2 * k + 1) * inputStride]) : 0u;
            column[static_cast<std::size_t>(k) * panelWidth] = even | (odd << 16);
        }
    }
}

void PackedWeights::packRow(int o, const float* row)
{
    Storage& owned = storage();
    // Output 70 lands in panel 1, column 6, its group k word at panel + 6 + 64 k.
    std::uint32_t* panel = owned.words.data() + static_cast<std::size_t>(o / panelWidth) * m_groups * panelWidth;
    std::uint32_t* column = panel + o % panelWidth;
    if (m_format == Format::bfloat16) {
        for (int k = 0; k < m_groups; ++k) {
            const std::uint32_t even = toBfloat16(row[2 * k]);
            const std::uint32_t odd = 2 * k + 1 < m_inputs ? toBfloat16(row[2 * k + 1]) : 0u;
            column[static_cast<std::size_t>(k) * panelWidth] = even | (odd << 16);
        }
        return;
    }
    float largest = 0.0f;
    for (int i = 0; i < m_inputs; ++i)
        largest = std::max(largest, std::fabs(row[i]));
    const bool finite = activations::allFinite(row, static_cast<std::size_t>(m_inputs));
    const float scale = rowScale(largest, finite);
    std::int32_t sum = 0;
    for (int k = 0; k < m_groups; ++k) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4 && 4 * k + b < m_inputs; ++b) {
            // A row that is not finite keeps zeros: its NaN scale makes its outputs NaN.
            const int level
                = finite ? std::clamp(static_cast<int>(std::nearbyint(row[4 * k + b] / scale)), -127, 127) : 0;
            // The sum of the row's weight levels, which feeds the offset.
            sum += level;
            // The level goes in as a signed byte at byte b of the word, next to inputs 4k + b.
            word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(static_cast<std::int8_t>(level))) << (8 * b);
        }
        column[static_cast<std::size_t>(k) * panelWidth] = word;
    }
    owned.scales[static_cast<std::size_t>(o)] = scale;
    // Inputs are stored as level + 128, so their dot with the weights exceeds the signed one by
    // 128 × sum: weights (3, -1) and input levels (10, -4) give 138·3 + 124·(-1) = 290, and 290 −
    // 128·2 = 34 = 10·3 + (-4)(-1).
    owned.offsets[static_cast<std::size_t>(o)] = 128 * sum;
}

void PackedWeights::apply(const float* x, int rows, const float* bias, float* y, const Output& output,
    ComputePool& pool, int outputStride) const
{
    // No rows means nothing is computed and nothing written.
    if (rows <= 0)
        return;
    // Zero stands for outputs packed m_outputs apart per row.
    if (outputStride == 0)
        outputStride = m_outputs;
    if (m_format == Format::int8)
        applyInt8(x, rows, bias, y, outputStride, output, pool);
    else
        applyBfloat16(x, rows, bias, y, outputStride, output, pool, 0, (m_outputs + panelWidth - 1) / panelWidth);
}

void PackedWeights::applyRange(
    const float* x, int rows, float* y, int outputStride, int firstOutput, int endOutput, ComputePool& pool) const
{
    if (rows <= 0 || firstOutput >= endOutput)
        return;
    if (m_format != Format::bfloat16)
        throw std::logic_error("a range of outputs needs bfloat16 weights");
    const int firstPanel = firstOutput / panelWidth;
    // y is moved back so that its column 0 stands for output firstPanel × 64; whole panels are
    // computed, so a range not on panel bounds also writes outputs of its first and last panels
    // outside it, with no bias and the default Output.
    applyBfloat16(x, rows, nullptr, y - static_cast<std::ptrdiff_t>(firstPanel) * panelWidth, outputStride, {}, pool,
        firstPanel, (endOutput + panelWidth - 1) / panelWidth);
}

void PackedWeights::applyBfloat16(const float* x, int rows, const float* bias, float* y, int outputStride,
    const Output& output, ComputePool& pool, int firstPanel, int endPanel) const
{
    // The AVX2 kernel is taken only when the wide bfloat16 one is not; otherwise the portable
    // kernel runs.
    const bool wide = cpuHasBfloat16Dot() && kernelAllowed(Kernel::avx512);
    const bool avx2 = !wide && cpuHasAvx2Fma() && kernelAllowed(Kernel::avx2);
    InputScratch& scratch = inputScratch();
    // One word per input group for each row, rows m_groups words apart.
    const std::size_t needed = static_cast<std::size_t>(rows) * m_groups;
    if (scratch.words.size() < needed)
        scratch.words.resize(needed);
    std::uint32_t* a = scratch.words.data();
    prepareRows(rows, m_inputs, pool, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const float* in = x + static_cast<std::size_t>(r) * m_inputs;
            std::uint32_t* out = a + static_cast<std::size_t>(r) * m_groups;
            if (wide)
                wideConvertRow(in, m_inputs, out);
            else
                portableConvertRow(in, m_inputs, out);
        }
    });
    forEachTile(rows, firstPanel, endPanel, pool, [&](int p, int firstRow, int count) {
        const int firstOutput = p * panelWidth;
        // Built per panel: bias and width narrowed to the panel, no int8 scales or offsets.
        const Epilogue epilogue{bias ? bias + firstOutput : nullptr, output.activation, output.scale,
            output.accumulate, std::min(panelWidth, m_outputs - firstOutput), nullptr, nullptr};
        const std::uint32_t* panel = m_words + static_cast<std::size_t>(p) * m_groups * panelWidth;
        const std::uint32_t* in = a + static_cast<std::size_t>(firstRow) * m_groups;
        float* out = y + static_cast<std::size_t>(firstRow) * outputStride + firstOutput;
        if (wide)
            dotRows<false>(in, count, m_groups, nullptr, panel, m_groups, out, outputStride, epilogue);
        else if (avx2)
            bfloat16RowsAvx2(in, count, m_groups, panel, m_groups, out, outputStride, epilogue);
        else
            bfloat16PortableRows(in, count, m_groups, panel, m_groups, out, outputStride, epilogue);
    });
}

void PackedWeights::applyInt8(const float* x, int rows, const float* bias, float* y, int outputStride,
    const Output& output, ComputePool& pool) const
{
    // Int8 has a wide kernel and a portable one only; the quantisation and the dot product must
    // use the same path's byte form, so one flag decides both.
    const bool wide = cpuHasInt8Dot() && kernelAllowed(Kernel::avx512);
    InputScratch& scratch = inputScratch();
    const std::size_t needed = static_cast<std::size_t>(rows) * m_groups;
    if (scratch.words.size() < needed)
        scratch.words.resize(needed);
    if (scratch.scales.size() < static_cast<std::size_t>(rows))
        scratch.scales.resize(static_cast<std::size_t>(rows));
    std::uint32_t* a = scratch.words.data();
    float* rowScales = scratch.scales.data();
    prepareRows(rows, m_inputs, pool, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const float* in = x + static_cast<std::size_t>(r) * m_inputs;
            std::uint32_t* out = a + static_cast<std::size_t>(r) * m_groups;
            // Each row gets its own scale, which the kernel multiplies with each output's weight
            // scale.
            rowScales[r] = wide ? wideQuantizeRow(in, m_inputs, out) : portableQuantizeRow(in, m_inputs, out);
        }
    });
    forEachTile(rows, 0, (m_outputs + panelWidth - 1) / panelWidth, pool, [&](int p, int firstRow, int count) {
        const int firstOutput = p * panelWidth;
        const Epilogue epilogue{bias ? bias + firstOutput : nullptr, output.activation, output.scale,
            output.accumulate, std::min(panelWidth, m_outputs - firstOutput), m_scales + firstOutput,
            m_offsets + firstOutput};
        const std::uint32_t* panel = m_words + static_cast<std::size_t>(p) * m_groups * panelWidth;
        const std::uint32_t* in = a + static_cast<std::size_t>(firstRow) * m_groups;
        float* out = y + static_cast<std::size_t>(firstRow) * outputStride + firstOutput;
        if (wide)
            dotRows<true>(in, count, m_groups, rowScales + firstRow, panel, m_groups, out, outputStride, epilogue);
        else
            int8PortableRows(in, count, m_groups, rowScales + firstRow, panel, m_groups, out, outputStride, epilogue);
    });
}

} // namespace parakeet
