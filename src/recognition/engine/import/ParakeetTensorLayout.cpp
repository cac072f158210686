/*
 * Lists every tensor name and shape the engine expects for one ParakeetConfig, in the order it
 * uses them. The list runs from the front end's window and filterbank through the subsampling
 * convolutions and projection, each encoder layer and the LSTM prediction network, to the joint
 * network. Three local helpers append entries to one vector, and only the matrices added through
 * linear() and the LSTM weights are marked inWeightType.
 */
#include "recognition/engine/import/ParakeetTensorLayout.h"

std::vector<ParakeetTensorLayout::Tensor> ParakeetTensorLayout::of(const parakeet::ParakeetConfig& config)
{
    std::vector<Tensor> tensors;
    const auto add = [&tensors](std::string name, std::vector<std::int64_t> shape, bool inWeightType = false) {
        tensors.push_back(Tensor{std::move(name), std::move(shape), inWeightType});
    };
    // A linear layer or a convolution of kernel 1 (`units` trailing dimensions of 1).
    const auto linear = [&add](const std::string& prefix, std::int64_t inputs, std::int64_t outputs, bool bias, int units) {
        std::vector<std::int64_t> shape = {outputs, inputs};
        // Convolutions of kernel 1 keep their trailing unit dimensions: units 2 gives {out, in, 1,
        // 1}, units 1 gives {out, in, 1}, and units 0 gives a plain matrix.
        shape.resize(static_cast<std::size_t>(2 + units), 1);
        add(prefix + ".weight", shape, true);
        if (bias)
            add(prefix + ".bias", {outputs});
    };
    const auto norm = [&add](const std::string& prefix, std::int64_t size) {
        add(prefix + ".weight", {size});
        add(prefix + ".bias", {size});
    };

    add("preprocessor.featurizer.window", {config.windowSize});
    // The filterbank has one column per FFT bin up to half the FFT size, so n_fft 512 gives 257.
    add("preprocessor.featurizer.fb", {1, config.featureCount, config.fftSize / 2 + 1});

    // Subsampling: a 3x3 convolution, then per further stage a depthwise 3x3 and a pointwise
    // convolution (sequence indices 0, then 2 and 3, 5 and 6, ...), then the output projection.
    const std::int64_t c = config.subsamplingChannels;
    const std::string pre = "encoder.pre_encode.";
    add(pre + "conv.0.weight", {c, 1, 3, 3});
    add(pre + "conv.0.bias", {c});
    for (int stage = 1; stage < config.subsamplingStages(); ++stage) {
        // Stage 1 uses indices 2 and 3 and stage 2 uses 5 and 6; indices 1 and 4 name no tensor.
        add(pre + "conv." + std::to_string(3 * stage - 1) + ".weight", {c, 1, 3, 3});
        add(pre + "conv." + std::to_string(3 * stage - 1) + ".bias", {c});
        linear(pre + "conv." + std::to_string(3 * stage), c, c, true, 2);
    }
    std::int64_t frequencies = config.featureCount;
    // Each stage maps f frequencies to ceil(f / 2), so 80 features over three stages give 40, 20
    // and 10, and the projection takes c * 10 inputs.
    for (int stage = 0; stage < config.subsamplingStages(); ++stage)
        frequencies = (frequencies - 1) / 2 + 1;
    linear(pre + "out", c * frequencies, config.modelDimension, true, 0);

    const std::int64_t d = config.modelDimension;
    const std::int64_t hidden = d * config.feedForwardExpansion;
    const bool bias = config.useBias;
    for (int index = 0; index < config.layerCount; ++index) {
        const std::string layer = "encoder.layers." + std::to_string(index) + ".";
        for (const char* number : {"1", "2"}) {
            norm(layer + "norm_feed_forward" + number, d);
            linear(layer + "feed_forward" + number + ".linear1", d, hidden, bias, 0);
            linear(layer + "feed_forward" + number + ".linear2", hidden, d, bias, 0);
        }
        norm(layer + "norm_conv", d);
        linear(layer + "conv.pointwise_conv1", d, 2 * d, bias, 1);
        add(layer + "conv.depthwise_conv.weight", {d, 1, config.convKernelSize});
        if (bias)
            add(layer + "conv.depthwise_conv.bias", {d});
        for (const char* statistic : {"weight", "bias", "running_mean", "running_var"})
            add(layer + "conv.batch_norm." + statistic, {d});
        linear(layer + "conv.pointwise_conv2", d, d, bias, 1);
        norm(layer + "norm_self_att", d);
        for (const char* projection : {"linear_q", "linear_k", "linear_v", "linear_out"})
            linear(layer + "self_attn." + projection, d, d, bias, 0);
        // linear_pos never has a bias, whatever use_bias says.
        linear(layer + "self_attn.linear_pos", d, d, false, 0);
        // One bias row per head, each d / heads wide.
        add(layer + "self_attn.pos_bias_u", {config.headCount, d / config.headCount});
        add(layer + "self_attn.pos_bias_v", {config.headCount, d / config.headCount});
        norm(layer + "norm_out", d);
    }

    const std::int64_t h = config.predictionHidden;
    // One row per token plus one for the blank.
    add("decoder.prediction.embed.weight", {config.vocabularySize + 1, h});
    for (int index = 0; index < config.predictionLayers; ++index) {
        const std::string suffix = "_l" + std::to_string(index);
        const std::string lstm = "decoder.prediction.dec_rnn.lstm.";
        // The four gates are stacked in the rows. The input width is h, the embedding width, for
        // every layer.
        add(lstm + "weight_ih" + suffix, {4 * h, h}, true);
        add(lstm + "weight_hh" + suffix, {4 * h, h}, true);
        add(lstm + "bias_ih" + suffix, {4 * h});
        add(lstm + "bias_hh" + suffix, {4 * h});
    }

    linear("joint.enc", d, config.jointHidden, true, 0);
    linear("joint.pred", h, config.jointHidden, true, 0);
    linear("joint.joint_net.2", config.jointHidden, config.jointOutputCount(), true, 0);
    return tensors;
}
