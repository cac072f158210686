#pragma once

#include <cstdint>
#include <vector>

namespace parakeet {

class ComputePool;
class TensorView;

// The weights W [outputs, inputs] of a linear layer in bfloat16, packed once at load for the
// matrix kernel: panels of 64 outputs, each holding, input pair by input pair, the two weights of
// every output side by side. Products round the input rows to bfloat16 too and sum in float32.
// The kernel is chosen at run time: AVX-512 BF16 dot products where the CPU has them (tiles of
// 6 rows × 64 outputs held in registers, bias, activation and output written from there), else
// portable code. The work is split over panels and, when there are few panels, over rows.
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

    PackedWeights() = default;
    // `weights` is [outputs, inputs], row-major float32.
    PackedWeights(const float* weights, int outputs, int inputs);
    // The same from a checkpoint's tensor where it lies, one row at a time.
    PackedWeights(const TensorView& weights, int outputs, int inputs);

    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }
    bool isEmpty() const { return m_panels.empty(); }

    // `rows` rows of x [rows, inputs] -> y [rows, outputs]; `bias` [outputs] or null.
    void apply(const float* x, int rows, const float* bias, float* y, const Output& output, ComputePool& pool) const;

    // Whether this CPU runs the wide kernel; tests may turn it off to check the portable one.
    static bool wideKernelAvailable();
    static void setWideKernelEnabled(bool enabled);

    static std::uint16_t toBfloat16(float value);
    static float fromBfloat16(std::uint16_t bits);

private:
    PackedWeights(int outputs, int inputs);
    void packRow(int output, const float* row);

    int m_inputs = 0;
    int m_outputs = 0;
    int m_pairs = 0; // input pairs, the last one padded with a zero
    std::vector<std::uint32_t> m_panels; // [panel][pair][64]: two bfloat16 per word, the even input low
};

} // namespace parakeet
