#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The element types of PyTorch storages.
enum class TensorElementType {
    float32,
    float16,
    bfloat16,
    float64,
    int64,
    int32,
    int16,
    int8,
    uint8,
    boolean,
};

// Bytes per element.
int elementSize(TensorElementType type);
bool isFloatingPoint(TensorElementType type);
// The PyTorch name, for messages ("float32", "int64", ...).
const char* elementTypeName(TensorElementType type);

// One tensor of a PyTorch checkpoint as its pickle describes it: a contiguous run of elements of
// the storage `storageKey` (a file data/<key> of the archive), starting at `storageOffset`.
struct CheckpointTensor {
    std::string name;
    std::string storageKey;
    TensorElementType type = TensorElementType::float32;
    std::int64_t storageElements = 0; // the storage's size as the pickle declares it
    std::int64_t storageOffset = 0;   // in elements
    std::vector<std::int64_t> shape;

    std::int64_t elementCount() const;
};
