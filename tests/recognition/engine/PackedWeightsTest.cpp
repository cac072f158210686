// The matrix kernels against a plain double-precision product, for shapes that leave partial
// panels, odd input counts and partial row blocks, with each way of writing the output, on the
// AVX-512 and AVX2 kernels where the CPU has them and on the portable ones: bfloat16 to float32
// rounding of the same rounded numbers, int8 within the error its scales allow.
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/PackedWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace parakeet;

namespace {

using Output = PackedWeights::Output;
using Activation = PackedWeights::Activation;

float rounded(float value)
{
    return PackedWeights::fromBfloat16(PackedWeights::toBfloat16(value));
}

using Kernel = PackedWeights::Kernel;

class PackedWeightsTest : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kernel::avx512 && !PackedWeights::wideKernelAvailable())
            GTEST_SKIP() << "this CPU has no AVX-512 bfloat16 dot product";
        if (GetParam() == Kernel::avx2 && !PackedWeights::avx2KernelAvailable())
            GTEST_SKIP() << "this CPU has no AVX2";
        PackedWeights::setWidestKernel(GetParam());
    }
    void TearDown() override { PackedWeights::setWidestKernel(Kernel::avx512); }
};

TEST(PackedWeightsRounding, RoundsToNearestEven)
{
    EXPECT_EQ(PackedWeights::toBfloat16(1.0f), 0x3f80);
    EXPECT_EQ(PackedWeights::toBfloat16(-2.0f), 0xc000);
    // 1 + 2^-8 lies halfway between 1 and 1 + 2^-7: it goes to the even one, 1.
    EXPECT_EQ(PackedWeights::toBfloat16(1.0f + 1.0f / 256.0f), 0x3f80);
    EXPECT_EQ(PackedWeights::toBfloat16(1.0f + 3.0f / 256.0f), 0x3f82);
    EXPECT_TRUE(std::isnan(rounded(std::nanf(""))));
    EXPECT_EQ(rounded(65280.0f), 65280.0f);
}

TEST_P(PackedWeightsTest, MatchesAPlainProduct)
{
    struct Case {
        int rows;
        int inputs;
        int outputs;
        Output output;
    };
    const std::vector<Case> cases = {
        {1, 7, 5, {}},
        {3, 64, 32, {Activation::relu, 1.0f, false}},
        {9, 33, 70, {Activation::silu, 1.0f, false}},
        {17, 128, 100, {Activation::none, 0.5f, true}},
        {13, 130, 64, {Activation::silu, 2.0f, true}},
    };
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const auto format : {PackedWeights::Format::bfloat16, PackedWeights::Format::int8})
    for (const int threads : {1, 3}) {
        ComputePool pool(threads);
        for (const Case& c : cases) {
            const bool int8 = format == PackedWeights::Format::int8;
            SCOPED_TRACE(::testing::Message() << (int8 ? "int8 " : "bfloat16 ") << c.rows << "x" << c.inputs << "x"
                                              << c.outputs << " on " << threads << " threads");
            std::vector<float> x(static_cast<std::size_t>(c.rows) * c.inputs);
            std::vector<float> w(static_cast<std::size_t>(c.outputs) * c.inputs);
            std::vector<float> bias(static_cast<std::size_t>(c.outputs));
            std::vector<float> y(static_cast<std::size_t>(c.rows) * c.outputs);
            for (float& v : x)
                v = normal(random);
            for (float& v : w)
                v = normal(random);
            for (float& v : bias)
                v = normal(random);
            for (float& v : y)
                v = normal(random);
            const std::vector<float> before = y;

            PackedWeights(w.data(), c.outputs, c.inputs, format)
                .apply(x.data(), c.rows, bias.data(), y.data(), c.output, pool);

            for (int r = 0; r < c.rows; ++r) {
                const float* row = x.data() + r * c.inputs;
                // int8: each input and weight is off by at most half its row's or output's step
                // (largest magnitude / 127); the error of z is at most the sum of those products.
                const double inputStep = std::fabs(*std::max_element(row, row + c.inputs, [](float a, float b) {
                    return std::fabs(a) < std::fabs(b);
                })) / 127.0;
                for (int o = 0; o < c.outputs; ++o) {
                    const float* weights = w.data() + o * c.inputs;
                    const double weightStep = std::fabs(*std::max_element(weights, weights + c.inputs,
                        [](float a, float b) { return std::fabs(a) < std::fabs(b); })) / 127.0;
                    double z = bias[o];
                    double bound = 1e-4 * std::sqrt(c.inputs);
                    for (int i = 0; i < c.inputs; ++i) {
                        if (int8) {
                            z += static_cast<double>(row[i]) * weights[i];
                            bound += std::fabs(row[i]) * weightStep / 2 + std::fabs(weights[i] * inputStep) / 2
                                + std::fabs(inputStep * weightStep) / 4;
                        } else {
                            z += static_cast<double>(rounded(row[i])) * rounded(weights[i]);
                        }
                    }
                    if (c.output.activation == Activation::relu)
                        z = std::max(z, 0.0);
                    else if (c.output.activation == Activation::silu)
                        z = z / (1.0 + std::exp(-z));
                    double expected = c.output.scale * z;
                    if (c.output.accumulate)
                        expected += before[r * c.outputs + o];
                    // SiLU and ReLU change by at most 1.1 times their input's change.
                    ASSERT_NEAR(y[r * c.outputs + o], expected, 1.1 * std::max(1.0f, std::fabs(c.output.scale)) * bound) << r << ", " << o;
                }
            }
        }
    }
}

TEST_P(PackedWeightsTest, StridedWeightsAndARangeOfOutputsGiveTheSameColumns)
{
    // Weights read from a transposed layout (as attention packs its values), outputs written
    // with a wider row stride, and a range of outputs that starts inside a panel: each output
    // equals the same column of the plain product.
    const int rows = 7;
    const int inputs = 37;
    const int outputs = 150;
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(rows) * inputs);
    std::vector<float> w(static_cast<std::size_t>(outputs) * inputs);
    for (float& v : x)
        v = normal(random);
    for (float& v : w)
        v = normal(random);
    std::vector<float> transposed(w.size());
    const int spacing = inputs + 3; // rows of the weights with room between them, as keys have
    std::vector<float> spaced(static_cast<std::size_t>(outputs) * spacing);
    for (int o = 0; o < outputs; ++o) {
        for (int i = 0; i < inputs; ++i) {
            transposed[static_cast<std::size_t>(i) * outputs + o] = w[static_cast<std::size_t>(o) * inputs + i];
            spaced[static_cast<std::size_t>(o) * spacing + i] = w[static_cast<std::size_t>(o) * inputs + i];
        }
    }
    ComputePool pool(3);
    const PackedWeights plain(w.data(), outputs, inputs);
    std::vector<float> expected(static_cast<std::size_t>(rows) * outputs);
    plain.apply(x.data(), rows, nullptr, expected.data(), {}, pool);

    const PackedWeights strided(transposed.data(), outputs, inputs, 1, outputs);
    const int stride = outputs + 5;
    std::vector<float> wide(static_cast<std::size_t>(rows) * stride, -1.0f);
    strided.apply(x.data(), rows, nullptr, wide.data(), {}, pool, stride);
    std::vector<float> fromSpaced(expected.size());
    PackedWeights(spaced.data(), outputs, inputs, spacing, 1).apply(x.data(), rows, nullptr, fromSpaced.data(), {}, pool);
    EXPECT_EQ(fromSpaced, expected);

    const int first = 70;
    const int end = 140;
    const int start = PackedWeights::panelStart(first);
    const int rangeStride = 128;
    std::vector<float> range(static_cast<std::size_t>(rows) * rangeStride, -1.0f);
    plain.applyRange(x.data(), rows, range.data(), rangeStride, first, end, pool);
    for (int r = 0; r < rows; ++r) {
        for (int o = 0; o < outputs; ++o) {
            const float value = expected[static_cast<std::size_t>(r) * outputs + o];
            ASSERT_EQ(wide[static_cast<std::size_t>(r) * stride + o], value) << r << ", " << o;
            if (o >= first && o < end) {
                ASSERT_EQ(range[static_cast<std::size_t>(r) * rangeStride + o - start], value) << r << ", " << o;
            }
        }
        for (int o = outputs; o < stride; ++o)
            ASSERT_EQ(wide[static_cast<std::size_t>(r) * stride + o], -1.0f) << "past the outputs";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PackedWeightsTest, ::testing::Values(Kernel::avx512, Kernel::avx2, Kernel::portable),
    [](const ::testing::TestParamInfo<Kernel>& info) {
        return info.param == Kernel::avx512 ? "Avx512" : info.param == Kernel::avx2 ? "Avx2" : "Portable";
    });

} // namespace
