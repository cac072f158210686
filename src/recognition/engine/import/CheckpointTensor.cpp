/*
 * Gives the byte widths, floating-point test and printable names for the PyTorch element types,
 * and a checkpoint tensor's element count as the product of its shape.
 */
#include "recognition/engine/import/CheckpointTensor.h"

int elementSize(TensorElementType type)
{
    // Each enumerator has a case; the return after the switch covers a value outside the
    // enumeration.
    switch (type) {
    case TensorElementType::float64:
    case TensorElementType::int64:
        return 8;
    case TensorElementType::float32:
    case TensorElementType::int32:
        return 4;
    case TensorElementType::float16:
    case TensorElementType::bfloat16:
    case TensorElementType::int16:
        return 2;
    case TensorElementType::int8:
    case TensorElementType::uint8:
    case TensorElementType::boolean:
        return 1;
    }
    return 1;
}

bool isFloatingPoint(TensorElementType type)
{
    return type == TensorElementType::float32 || type == TensorElementType::float16
        || type == TensorElementType::bfloat16 || type == TensorElementType::float64;
}

// The name "unknown" is returned only for a value outside the enumeration.
const char* elementTypeName(TensorElementType type)
{
    switch (type) {
    case TensorElementType::float32:
        return "float32";
    case TensorElementType::float16:
        return "float16";
    case TensorElementType::bfloat16:
        return "bfloat16";
    case TensorElementType::float64:
        return "float64";
    case TensorElementType::int64:
        return "int64";
    case TensorElementType::int32:
        return "int32";
    case TensorElementType::int16:
        return "int16";
    case TensorElementType::int8:
        return "int8";
    case TensorElementType::uint8:
        return "uint8";
    case TensorElementType::boolean:
        return "bool";
    }
    return "unknown";
}

std::int64_t CheckpointTensor::elementCount() const
{
    // An empty shape gives 1, a scalar; a zero extent gives 0.
    std::int64_t count = 1;
    for (const std::int64_t extent : shape)
        count *= extent;
    return count;
}
