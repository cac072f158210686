#pragma once

#include "recognition/engine/ParakeetConfig.h"

#include <cstdint>
#include <string>
#include <vector>

// The tensors the engine loads for a configuration, under NeMo's state-dict names, with their
// shapes, in the order the network uses them. The weight matrices that the engine multiplies in
// the manifest's weight type are marked; everything else (norms, biases, convolution kernels,
// the embedding, the front end's tables) it always uses in float32.
struct ParakeetTensorLayout {
    struct Tensor {
        std::string name;
        std::vector<std::int64_t> shape;
        bool inWeightType = false;
    };

    static std::vector<Tensor> of(const parakeet::ParakeetConfig& config);
};
