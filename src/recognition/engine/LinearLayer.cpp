/*
 * Loads linear weights from a safetensors file in one of two forms and multiplies activations by
 * them. With float32 precision, the raw [outputs, inputs] tensor is kept, and apply splits the
 * output columns over the compute pool, calling OpenBLAS for each group and adding bias and
 * activation afterwards. Otherwise the file's packedMatrix yields an int8 or bfloat16 pack, and
 * apply passes the whole product, the bias and the output options to PackedWeights. stacked joins
 * several layers' weights row after row, so that one call computes all of them.
 */
#include "recognition/engine/LinearLayer.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>

#include <algorithm>
#include <stdexcept>

namespace parakeet {

PackedWeights::Format LinearLayer::packedFormat(WeightPrecision precision)
{
    // Any precision other than int8 maps to bfloat16, float32 included, so this is only called for
    // reduced precisions.
    return precision == WeightPrecision::int8 ? PackedWeights::Format::int8 : PackedWeights::Format::bfloat16;
}

LinearLayer::LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias,
    WeightPrecision precision)
    : LinearLayer(file, prefix, inputs, outputs, bias, 0, precision)
{
}

LinearLayer LinearLayer::pointwiseConvolution(const SafetensorsFile& file, const std::string& prefix, int inputs,
    int outputs, Bias bias, int dimensions, WeightPrecision precision)
{
    return LinearLayer(file, prefix, inputs, outputs, bias, dimensions, precision);
}

LinearLayer::LinearLayer(const SafetensorsFile& file, const std::string& prefix, int inputs, int outputs, Bias bias,
    int unitDimensions, WeightPrecision precision)
    : m_inputs(inputs)
    , m_outputs(outputs)
{
    std::vector<std::int64_t> weightShape = {outputs, inputs};
    // Pads the shape with trailing ones for a pointwise convolution: two dimensions turn [256,
    // 128] into [256, 128, 1, 1]. The plain layer constructor passes 0 and keeps [outputs,
    // inputs].
    weightShape.resize(2 + unitDimensions, 1);
    const std::string weightName = prefix + ".weight";
    if (precision != WeightPrecision::float32) {
        // Packed already, or packed straight from the file: the float32 weights are never held.
        const TensorView weight = file.view(weightName, weightShape);
        const PackedWeights::Format format = packedFormat(precision);
        // The builder packs from the file's view and then releases that view's pages, so the
        // float32 source need not stay resident once it is packed.
        m_packed = file.packedMatrix(weightName, outputs, inputs, format, [&] {
            PackedWeights packed(weight, outputs, inputs, format, ComputeThreads::pool().get());
            file.releasePages(weight);
            return packed;
        });
    } else {
        m_weight = file.tensor(weightName, weightShape);
    }
    if (bias == Bias::with)
        m_bias = file.tensor(prefix + ".bias", {outputs});
}

LinearLayer LinearLayer::stacked(const SafetensorsFile& file, const std::vector<std::string>& prefixes, int inputs,
    int outputs, Bias bias, WeightPrecision precision)
{
    LinearLayer layer;
    // total is the summed output count; for example, three prefixes of 512 outputs give 1536 rows.
    const int total = outputs * static_cast<int>(prefixes.size());
    layer.m_inputs = inputs;
    layer.m_outputs = total;
    std::vector<TensorView> parts;
    std::string key;
    std::vector<float> biases(bias == Bias::with ? static_cast<std::size_t>(total) : 0u);
    for (std::size_t part = 0; part < prefixes.size(); ++part) {
        parts.push_back(file.view(prefixes[part] + ".weight", {outputs, inputs}));
        // The key joins every weight name with '+', such as a.weight+b.weight, so a stacked pack
        // is keyed apart from any single layer's pack and its order of parts is part of the key.
        key += (part == 0 ? "" : "+") + prefixes[part] + ".weight";
        if (bias == Bias::with) {
            const FloatTensor values = file.tensor(prefixes[part] + ".bias", {outputs});
            // Part k's bias fills the entries from k·outputs onwards, matching the row order of
            // the joined weights.
            std::copy_n(values.data(), values.size(), biases.data() + part * static_cast<std::size_t>(outputs));
        }
    }
    // joined reads each part's rows into one buffer in the order of prefixes and releases each
    // view's pages once it is copied. On the packed path it only runs when packedMatrix calls the
    // builder.
    const auto joined = [&] {
        std::vector<float> weights(static_cast<std::size_t>(total) * inputs);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            // Each part's offset uses parts[part].size(), which is outputs·inputs for every part
            // because each view was requested with that shape.
            parts[part].read(0, parts[part].size(), weights.data() + part * parts[part].size());
            file.releasePages(parts[part]);
        }
        return weights;
    };
    if (precision == WeightPrecision::float32) {
        layer.m_weight = FloatTensor({total, inputs}, joined());
    } else {
        const PackedWeights::Format format = packedFormat(precision);
        layer.m_packed = file.packedMatrix(key, total, inputs, format, [&] {
            return PackedWeights(joined().data(), total, inputs, format, ComputeThreads::pool().get());
        });
    }
    if (bias == Bias::with)
        layer.m_bias = FloatTensor({total}, biases);
    return layer;
}

Matrix LinearLayer::apply(const Matrix& x) const
{
    Matrix y(x.rows(), m_outputs);
    apply(x.data(), x.rows(), y.data());
    return y;
}

void LinearLayer::apply(const float* x, int rows, float* y, const Output& output) const
{
    // With zero rows, nothing is computed and y is left as it was.
    if (rows == 0)
        return;
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    const float* bias = m_bias.isEmpty() ? nullptr : m_bias.data();
    if (!m_packed.isEmpty()) {
        // The packed path takes the bias and every output option at once; the check and the loop
        // below concern float32 weights only.
        m_packed.apply(x, rows, bias, y, output, *pool);
        return;
    }
    // This path folds accumulation into BLAS through beta, so an activation could only be applied
    // to the sum including y's old contents; that combination is refused.
    if (output.accumulate && output.activation != Activation::none)
        throw std::logic_error("an activation cannot be added to the output");

    // Columns of the output in parts of 16 per thread.
    const int groups = (m_outputs + 15) / 16;
    pool->parallelFor(groups, [&](int firstGroup, int endGroup) {
        const int first = firstGroup * 16;
        // count is 16 except in the last group: 100 outputs give 7 groups, and the last one covers
        // columns 96 to 99.
        const int count = std::min(m_outputs, endGroup * 16) - first;
        const float* weight = m_weight.data() + static_cast<std::size_t>(first) * m_inputs;
        float* out = y + first;
        const float beta = output.accumulate ? 1.0f : 0.0f;
        // Without an activation the scale goes into the product; with one it comes after it.
        const float alpha = output.activation == Activation::none ? output.scale : 1.0f;
        if (rows == 1) {
            // A single row uses a matrix-vector product over the group's weight rows. Several rows
            // use a GEMM with W transposed that writes into y with a row stride of m_outputs, so
            // each group fills only its own columns.
            cblas_sgemv(CblasRowMajor, CblasNoTrans, count, m_inputs, alpha, weight, m_inputs, x, 1, beta, out, 1);
        } else {
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, count, m_inputs, alpha, x, m_inputs, weight,
                m_inputs, beta, out, m_outputs);
        }
        // With no bias and no activation, BLAS has already written the final values, scale and
        // accumulation included.
        if (!bias && output.activation == Activation::none)
            return;
        for (int r = 0; r < rows; ++r) {
            float* row = out + static_cast<std::size_t>(r) * m_outputs;
            for (int c = 0; c < count; ++c) {
                // The bias is multiplied by alpha. With no activation, product and bias then both
                // carry the scale. With an activation, alpha is 1 and the scale is applied once,
                // after the activation.
                float value = row[c] + (bias ? alpha * bias[first + c] : 0.0f);
                if (output.activation == Activation::silu)
                    value = output.scale * activations::silu(value);
                else if (output.activation == Activation::relu)
                    value = output.scale * activations::relu(value);
                row[c] = value;
            }
        }
    }, 4);
}

} // namespace parakeet
