#pragma once

namespace parakeet {

// The number type the large weight matrices are kept and multiplied in: float32 is the reference;
// bfloat16 halves the memory and doubles the speed of the products; int8 (with a scale per output
// and per input row) halves them again.
enum class WeightPrecision {
    float32,
    bfloat16,
    int8,
};

} // namespace parakeet
