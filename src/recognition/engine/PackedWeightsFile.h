#pragma once

#include "recognition/engine/PackedWeights.h"

#include <QString>

#include <QSaveFile>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace parakeet {

class ComputePool;

// Where the layers of a model being loaded get their packed weight matrices. Each matrix is known
// by a key (the names of the checkpoint tensors it is made of), its size and the form the engine
// wants on this CPU; `pack` packs it from the checkpoint. This one always packs.
class PackedWeightsStore {
public:
    virtual ~PackedWeightsStore() = default;
    virtual PackedWeights obtain(const std::string& key, int outputs, int inputs, PackedWeights::Format format,
        const std::function<PackedWeights()>& pack);

    // Matrices taken as stored, and packed at load.
    int storedCount() const { return m_stored; }
    int packedCount() const { return m_packed; }

protected:
    int m_stored = 0;
    int m_packed = 0;
};

// model.packed: a model folder's weight matrices as the engine multiplies them, written by the
// importer, so that loading maps them instead of packing them. The data of the matrices comes
// first, each at a multiple of 64 bytes (the words, then for int8 the scales and the offsets,
// each padded to 64 bytes); then a JSON index: the format version, the packed layout's name, the
// fingerprint of the checkpoint they were packed from, and per matrix its form, size, offset and
// checksum; then the index's length (8 bytes, little-endian) and the magic "QVPACKW1".
//
// A matrix is taken from the file only when the file was packed from this very checkpoint, in
// this engine's layout, and holds it in the form and size wanted here, with its checksum right;
// anything else is packed from the checkpoint as without the file (a CPU without int8 dot
// products wants bfloat16 where the file holds int8, say), so the file is never misread.
class PackedWeightsFile final : public PackedWeightsStore {
public:
    static constexpr int formatVersion = 1;

    // Maps the file and checks its index and every matrix's checksum (on the pool's threads,
    // which also brings the pages in). Null, with a warning in the log, when the file cannot serve
    // the checkpoint at all; a matrix whose checksum fails is left out and packed at load.
    static std::shared_ptr<PackedWeightsFile> open(
        const QString& path, std::uint64_t checkpointFingerprint, ComputePool& pool);

    PackedWeights obtain(const std::string& key, int outputs, int inputs, PackedWeights::Format format,
        const std::function<PackedWeights()>& pack) override;

    // The bytes a matrix takes in the file.
    static std::size_t blockBytes(PackedWeights::Format format, int outputs, int inputs);

    struct Entry;
    // The matrices of the index, by key.
    const std::map<std::string, Entry>& entries() const { return m_entries; }

    struct Entry {
        PackedWeights::Format format = PackedWeights::Format::bfloat16;
        int outputs = 0;
        int inputs = 0;
        std::size_t offset = 0;
        std::uint64_t checksum = 0;
        bool intact = false;
    };

private:
    struct Mapping;
    PackedWeightsFile(QString path, std::shared_ptr<const Mapping> mapping, std::map<std::string, Entry> entries);

    QString m_path;
    std::shared_ptr<const Mapping> m_mapping;
    std::map<std::string, Entry> m_entries;
};

// Writes model.packed while a model is built from the checkpoint: every matrix the layers ask for
// is packed, appended to the file and not kept (the model built is only a means of asking).
// Failures are std::runtime_error.
class PackedWeightsFileWriter final : public PackedWeightsStore {
public:
    PackedWeightsFileWriter(const QString& path, std::uint64_t checkpointFingerprint);

    PackedWeights obtain(const std::string& key, int outputs, int inputs, PackedWeights::Format format,
        const std::function<PackedWeights()>& pack) override;
    // Writes the index and puts the file in place.
    void finish();

private:
    void write(const void* bytes, std::size_t count);

    QSaveFile m_file;
    std::uint64_t m_fingerprint;
    std::size_t m_written = 0;
    std::map<std::string, PackedWeightsFile::Entry> m_entries;
};

} // namespace parakeet
