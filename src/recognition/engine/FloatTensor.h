#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace parakeet {

class TensorView;

// A float32 tensor of a checkpoint, in storage of its own that starts on a 64-byte boundary, so
// that the products over it round alike wherever the file placed the tensor. Large storage is
// mapped from the kernel on its own and goes straight back to it when the last copy is dropped,
// so tensors that only live through loading leave nothing resident behind. Copies share the
// storage.
class FloatTensor {
public:
    FloatTensor() = default;
    FloatTensor(std::vector<std::int64_t> shape, const float* values);
    FloatTensor(std::vector<std::int64_t> shape, const std::vector<float>& values);
    // The view's elements widened to float32.
    explicit FloatTensor(const TensorView& view);

    const std::vector<std::int64_t>& shape() const { return m_shape; }
    std::size_t size() const;
    bool isEmpty() const { return data() == nullptr; }
    const float* data() const { return m_storage.get(); }
    float operator[](std::size_t index) const { return data()[index]; }

private:
    explicit FloatTensor(std::vector<std::int64_t> shape);

    std::vector<std::int64_t> m_shape;
    std::shared_ptr<float[]> m_storage;
};

} // namespace parakeet
