/*
 * Reads a checkpoint tensor's raw little-endian bytes lazily. size and byteCount follow from the
 * shape and element width. read widens a run of elements to float32 on demand: float32 is copied
 * straight, and each 16-bit element is converted through widenHalf or widenBrain.
 */
#include "recognition/engine/TensorView.h"

#include <cstring>
#include <utility>

namespace parakeet {

TensorView::TensorView(ElementType type, const unsigned char* bytes, std::vector<std::int64_t> shape)
    : m_type(type)
    , m_bytes(bytes)
    , m_shape(std::move(shape))
{
}

std::size_t TensorView::size() const
{
    // An empty shape gives 1, a scalar; any zero extent gives 0.
    std::size_t count = 1;
    for (const std::int64_t extent : m_shape)
        count *= static_cast<std::size_t>(extent);
    return count;
}

std::size_t TensorView::byteCount() const
{
    // float32 takes 4 bytes, and both 16-bit types take 2.
    return size() * (m_type == ElementType::float32 ? 4 : 2);
}

void TensorView::read(std::size_t first, std::size_t count, float* out) const
{
    if (count == 0)
        return;
    if (m_type == ElementType::float32) {
        // first counts elements, so the byte offset is 4 * first.
        std::memcpy(out, m_bytes + 4 * first, 4 * count);
        return;
    }
    const unsigned char* in = m_bytes + 2 * first;
    for (std::size_t index = 0; index < count; ++index) {
        // The low byte comes first whatever the host's byte order.
        const auto bits = static_cast<std::uint16_t>(in[2 * index] | (in[2 * index + 1] << 8));
        out[index] = m_type == ElementType::float16 ? widenHalf(bits) : widenBrain(bits);
    }
}

float TensorView::widenHalf(std::uint16_t bits)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    std::uint32_t exponent = (bits >> 10) & 0x1fu;
    std::uint32_t mantissa = bits & 0x3ffu;
    std::uint32_t result;
    // An all-ones half exponent maps to the all-ones float exponent, and the mantissa is kept so
    // NaN stays NaN.
    if (exponent == 0x1f) { // infinity or NaN
        result = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // Rebias from the half bias 15 to the float bias 127 (a difference of 112), and move the
        // 10-bit mantissa to the top of the 23-bit field.
        result = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        result = sign;
    } else { // subnormal: normalise it
        // Shift until the implicit bit 0x400 is set, lowering the exponent per shift. Mantissa 1
        // takes ten shifts and ends at exponent 103, which is 2^-24.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        result = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float value;
    std::memcpy(&value, &result, sizeof value);
    return value;
}

float TensorView::widenBrain(std::uint16_t bits)
{
    // bfloat16 is the upper half of a float32, so widening is a shift.
    const std::uint32_t wide = static_cast<std::uint32_t>(bits) << 16;
    float value;
    std::memcpy(&value, &wide, sizeof value);
    return value;
}

} // namespace parakeet
