#pragma once

#include "recognition/engine/import/CheckpointTensor.h"

#include <QByteArray>

#include <vector>

// Reads the pickle of a PyTorch state dict (data.pkl of a torch.save archive) without running
// anything: only the opcodes such a pickle uses are understood, and only the callables that
// rebuild an ordered dict of tensors (collections.OrderedDict, torch._utils._rebuild_tensor_v2,
// torch._utils._rebuild_parameter and the typed storage classes) may be named. They are never
// called: the reader records what they would build. Anything else is refused with a
// NemoImportError (unsafeCheckpoint for a foreign callable or opcode, checkpointDamaged for a
// malformed pickle).
class StateDictPickle {
public:
    // The tensors in the order of the dictionary. Every tensor is contiguous and lies within its
    // storage as declared.
    static std::vector<CheckpointTensor> read(const QByteArray& pickle);
};
