/*
 * Gives each tensor float storage of its own, sized from the product of its shape's extents and
 * starting on a 64-byte boundary, then fills it from a raw pointer, a vector or a TensorView. The
 * private shape-only constructor does the allocation, and every public constructor delegates to it
 * before copying. Because of that order, size() is computed from m_shape after the shape has been
 * moved in.
 */
#include "recognition/engine/FloatTensor.h"

#include "recognition/engine/TensorView.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace parakeet {

namespace {

// From this size on, storage is a mapping of its own rather than a block of the heap, whose
// freed blocks the allocator may keep resident.
constexpr std::size_t mappedStorageBytes = std::size_t(1) << 20;

std::shared_ptr<float[]> allocateStorage(std::size_t count)
{
    // Rounds the byte count up to whole 64-byte lines, with one line at least, so even a zero
    // extent gets storage. For example, 100 floats are 400 bytes, which round up to 448.
    // std::aligned_alloc needs a size that is a multiple of its alignment.
    const std::size_t bytes = std::max<std::size_t>(64, (count * sizeof(float) + 63) / 64 * 64);
    if (bytes >= mappedStorageBytes) {
        void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::bad_alloc();
        // The deleter captures the rounded size because munmap needs the length that was mapped. A
        // page-aligned mapping also meets the 64-byte alignment.
        return std::shared_ptr<float[]>(static_cast<float*>(mapping), [bytes](float* storage) { ::munmap(storage, bytes); });
    }
    std::shared_ptr<float[]> storage(static_cast<float*>(std::aligned_alloc(64, bytes)), std::free);
    if (!storage)
        throw std::bad_alloc();
    return storage;
}

} // namespace

FloatTensor::FloatTensor(std::vector<std::int64_t> shape)
    : m_shape(std::move(shape))
    , m_storage(allocateStorage(size()))
{
}

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, const float* values)
    : FloatTensor(std::move(shape))
{
    // values must hold at least size() floats; its length is not checked here.
    std::copy_n(values, size(), m_storage.get());
}

FloatTensor::FloatTensor(std::vector<std::int64_t> shape, const std::vector<float>& values)
    : FloatTensor(std::move(shape), values.data())
{
}

FloatTensor::FloatTensor(const TensorView& view)
    : FloatTensor(view.shape())
{
    view.read(0, size(), m_storage.get());
}

std::size_t FloatTensor::size() const
{
    std::size_t count = 1;
    for (const std::int64_t extent : m_shape)
        count *= static_cast<std::size_t>(extent);
    return count;
}

} // namespace parakeet
