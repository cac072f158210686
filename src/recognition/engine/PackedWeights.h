#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace parakeet {

class ComputePool;
class TensorView;

// The weights W [outputs, inputs] of a linear layer packed once at load for the matrix kernel:
// panels of 64 outputs, each holding, group of inputs by group, the weights of every output side
// by side in one 32-bit word per output.
// - bfloat16: pairs of inputs; products round the input rows to bfloat16 too and sum in float32.
// - int8: quads of inputs; each output's weights are scaled to -127 ... 127 by their largest
//   magnitude, each input row to 0 ... 255 (offset by 128) by its own, products sum exactly in
//   32-bit integers and are scaled back to float32 (twice the speed of bfloat16 on CPUs with
//   AVX-512 VNNI, a quarter of float32's memory).
// The kernel is chosen at run time: AVX-512 BF16 or VNNI dot products where the CPU has them
// (tiles of 6 rows × 64 outputs held in registers, bias, activation and output written from
// there), else portable code. The work is split over panels and, when there are few panels, over
// rows.
class PackedWeights {
public:
    static constexpr int panelWidth = 64;

    enum class Activation { none, relu, silu };
    // How a result z = x·Wᵀ + b is written: y = scale·act(z), or y += scale·act(z).
    struct Output {
        Activation activation = Activation::none;
        float scale = 1.0f;
        bool accumulate = false;
    };

    enum class Format { bfloat16, int8 };

    PackedWeights() = default;
    // `weights` is [outputs, inputs], row-major float32. With a pool, panels are packed side by side.
    PackedWeights(const float* weights, int outputs, int inputs, Format format = Format::bfloat16,
        ComputePool* pool = nullptr);
    // The same from a checkpoint's tensor where it lies, a row at a time.
    PackedWeights(const TensorView& weights, int outputs, int inputs, Format format = Format::bfloat16,
        ComputePool* pool = nullptr);
    // W[o][i] = weights[o·outputStride + i·inputStride], in bfloat16: for activations used as
    // weights (attention's keys, values and positions).
    PackedWeights(const float* weights, int outputs, int inputs, std::size_t outputStride, std::size_t inputStride);

    // Weights packed earlier, where they lie (a mapped file): `words` holds wordCount(format,
    // outputs, inputs) words; int8 also `scales` and `offsets`, one per output. `owner` keeps them
    // alive; they are never written.
    static PackedWeights borrowed(Format format, int outputs, int inputs, const std::uint32_t* words,
        const float* scales, const std::int32_t* offsets, std::shared_ptr<const void> owner);

    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }
    Format format() const { return m_format; }
    bool isEmpty() const { return m_words == nullptr; }

    // The packed form, as `borrowed` takes it back.
    static std::size_t wordCount(Format format, int outputs, int inputs);
    const std::uint32_t* words() const { return m_words; }
    const float* scales() const { return m_scales; } // int8, per output
    const std::int32_t* offsets() const { return m_offsets; } // int8, per output
    // Names the packed form: weights packed under another name must be packed again.
    static const char* layoutName();

    // `rows` rows of x [rows, inputs] -> y [rows, outputs]; `bias` [outputs] or null. Rows of y
    // lie `outputStride` floats apart (0: outputs).
    void apply(const float* x, int rows, const float* bias, float* y, const Output& output, ComputePool& pool,
        int outputStride = 0) const;

    // Only the panels that hold outputs first ... end-1 of bfloat16 weights, without bias: column 0
    // of y is output panelStart(first), the start of first's panel.
    void applyRange(const float* x, int rows, float* y, int outputStride, int firstOutput, int endOutput,
        ComputePool& pool) const;
    static int panelStart(int output) { return output / panelWidth * panelWidth; }

    // The kernels, narrowest first: portable code, AVX2 with FMA (bfloat16 only), AVX-512 with
    // BF16 and VNNI.
    enum class Kernel { portable, avx2, avx512 };
    // Whether this CPU runs the AVX-512 kernels (and the engine's other AVX-512 loops).
    static bool wideKernelAvailable();
    // Whether this CPU multiplies int8 quickly (AVX-512 VNNI, with the kernels not limited below
    // AVX-512); elsewhere bfloat16 is the faster.
    static bool int8KernelAvailable();
    static bool avx2KernelAvailable();
    // Tests limit the kernels to the given one and narrower ones, to check those.
    static void setWidestKernel(Kernel kernel);

    static std::uint16_t toBfloat16(float value);
    static float fromBfloat16(std::uint16_t bits);

private:
    struct Storage;
    PackedWeights(int outputs, int inputs, Format format);
    void packRow(int output, const float* row);
    Storage& storage();
    void applyBfloat16(const float* x, int rows, const float* bias, float* y, int outputStride,
        const Output& output, ComputePool& pool, int firstPanel, int endPanel) const;
    void applyInt8(const float* x, int rows, const float* bias, float* y, int outputStride, const Output& output,
        ComputePool& pool) const;

    int m_inputs = 0;
    int m_outputs = 0;
    Format m_format = Format::bfloat16;
    int m_groups = 0; // input pairs or quads, the last one padded with zeros
    // Owns the words, scales and offsets, or keeps alive what holds them.
    std::shared_ptr<const void> m_owner;
    // [panel][group][64]: two bfloat16 per word, the even input low; or four int8, the first lowest
    const std::uint32_t* m_words = nullptr;
    const float* m_scales = nullptr; // int8: per output, the weights' scale
    const std::int32_t* m_offsets = nullptr; // int8: per output, 128 × the sum of its integer weights
};

} // namespace parakeet
