#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace parakeet {

// The elements of a checkpoint tensor where the checkpoint holds them: little-endian float32,
// float16 or bfloat16, read as float32 a stretch at a time. Nothing is copied until it is read;
// the bytes belong to the checkpoint and must outlive the view.
class TensorView {
public:
    enum class ElementType { float32, float16, bfloat16 };

    TensorView(ElementType type, const unsigned char* bytes, std::vector<std::int64_t> shape);

    ElementType elementType() const { return m_type; }
    const std::vector<std::int64_t>& shape() const { return m_shape; }
    std::size_t size() const;
    const unsigned char* bytes() const { return m_bytes; }
    std::size_t byteCount() const;

    // Elements first ... first+count-1, widened to float32 into `out`.
    void read(std::size_t first, std::size_t count, float* out) const;

    static float widenHalf(std::uint16_t bits);
    static float widenBrain(std::uint16_t bits);

private:
    ElementType m_type;
    const unsigned char* m_bytes;
    std::vector<std::int64_t> m_shape;
};

} // namespace parakeet
