#include "recognition/engine/FloatTensor.h"

#include <utility>

namespace parakeet {

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, const float* mappedValues)
    : m_shape(std::move(shape))
    , m_mapped(mappedValues)
{
}

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, std::vector<float> values)
    : m_shape(std::move(shape))
    , m_storage(std::move(values))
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
