#pragma once

#include <cmath>
#include <cstddef>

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

// NaN stays NaN, as in the reference network, so that a damaged model shows in its outputs.
inline float relu(float x)
{
    return x < 0.0f ? 0.0f : x;
}

// Whether every value is a finite number.
inline bool allFinite(const float* values, std::size_t count)
{
    // x·0 is 0 for every finite x and NaN otherwise; the sum keeps a NaN.
    float probe = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        probe += values[i] * 0.0f;
    return probe == 0.0f;
}

} // namespace activations

} // namespace parakeet
