#pragma once

#include "recognition/engine/ParakeetConfig.h"

#include <cstdint>
#include <string>
#include <vector>

// The tensors the engine loads for a configuration, under NeMo's state-dict names, with their
// shapes, in the order the network uses them.
struct ParakeetTensorLayout {
    struct Tensor {
        std::string name;
        std::vector<std::int64_t> shape;
    };

    static std::vector<Tensor> of(const parakeet::ParakeetConfig& config);
};
