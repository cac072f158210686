#pragma once

#include <cmath>

namespace parakeet {

// Element-wise functions of the networks.
namespace activations {

inline float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

inline float silu(float x)
{
    return x * sigmoid(x);
}

inline float relu(float x)
{
    return x > 0.0f ? x : 0.0f;
}

} // namespace activations

} // namespace parakeet
