#include "recognition/engine/FloatTensor.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace parakeet {

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, const float* values)
    : m_shape(std::move(shape))
{
    const std::size_t count = size();
    const std::size_t bytes = std::max<std::size_t>(64, (count * sizeof(float) + 63) / 64 * 64);
    m_storage = std::shared_ptr<float[]>(static_cast<float*>(std::aligned_alloc(64, bytes)), std::free);
    if (!m_storage)
        throw std::bad_alloc();
    std::copy_n(values, count, m_storage.get());
}

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, const std::vector<float>& values)
    : FloatTensor(std::move(shape), values.data())
{
}

std::size_t FloatTensor::size() const
{
    std::size_t count = 1;
    for (const std::int64_t extent : m_shape)
        count *= static_cast<std::size_t>(extent);
    return count;
}

} // namespace parakeet
