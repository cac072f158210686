#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace parakeet {

// A float32 tensor of a checkpoint. Float32 data is used in place inside the memory-mapped file
// (the file must outlive the tensor); half-precision data is widened into storage of its own.
class FloatTensor {
public:
    FloatTensor() = default;
    FloatTensor(std::vector<std::int64_t> shape, const float* mappedValues);
    FloatTensor(std::vector<std::int64_t> shape, std::vector<float> values);

    const std::vector<std::int64_t>& shape() const { return m_shape; }
    std::size_t size() const;
    bool isEmpty() const { return data() == nullptr; }
    const float* data() const { return m_storage.empty() ? m_mapped : m_storage.data(); }
    float operator[](std::size_t index) const { return data()[index]; }

private:
    std::vector<std::int64_t> m_shape;
    const float* m_mapped = nullptr;
    std::vector<float> m_storage;
};

} // namespace parakeet
