#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/PackedWeightsFile.h"
#include "recognition/engine/TensorView.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace parakeet {

// A safetensors checkpoint, memory-mapped: an 8-byte little-endian header length, a JSON header
// naming each tensor's dtype, shape and byte range, then the raw data. Opening checks the whole
// header (sizes and ranges); tensors are read by name as float32 (F32, F16 or BF16 data), or seen
// where they lie so that they can be packed straight from the file. Every failure is a
// SpeechRecognizerError. The file is read ahead on opening into the page cache, not into the
// process: a tensor's pages enter it when the tensor is read and leave it once the tensor has been
// copied, so the weights are never in memory twice.
class SafetensorsFile {
public:
    // Without `readAhead` only the pages of the tensors read come from the disk.
    static std::shared_ptr<const SafetensorsFile> open(const QString& path, bool readAhead = true);
    ~SafetensorsFile();
    SafetensorsFile(const SafetensorsFile&) = delete;
    SafetensorsFile& operator=(const SafetensorsFile&) = delete;

    // The tensor with exactly the expected shape. The mapping's pages of the tensor go back to the
    // kernel, so the weights do not stay in memory twice.
    // (The page cache may hold the file in folios of up to 2 MiB, each mapped whole at a touch:
    // releasing hands back the aligned 2 MiB blocks around the tensor, neighbours' pages included,
    // which a later read maps again.)
    FloatTensor tensor(const std::string& name, const std::vector<std::int64_t>& expectedShape) const;
    // The same tensor where the file holds it; valid while the file is open. Hand its pages back
    // with releasePages once it has been copied.
    TensorView view(const std::string& name, const std::vector<std::int64_t>& expectedShape) const;
    void releasePages(const TensorView& view) const;
    // Every tensor the header describes, by name, with the shape it gives.
    std::map<std::string, std::vector<std::int64_t>> describedShapes() const;
    // The tensors of the file that `tensor` has not been asked for, in name order.
    std::vector<std::string> unreadTensorNames() const;

    // Tells this checkpoint from any other: a hash of the header and of samples of every
    // tensor's data (its first and last bytes and some every megabyte), so that it reads little.
    // The samples are read from the file, not through the mapping: a page cache of large folios
    // would map a whole folio into the process for each sample, most of the file in all.
    std::uint64_t fingerprint() const;

    // A weight matrix of the checkpoint packed for the engine (`key` names the tensors it is made
    // of): from the store given, which may hold it packed already, else packed by `pack`.
    void usePackedWeights(std::shared_ptr<PackedWeightsStore> store) const;
    PackedWeights packedMatrix(const std::string& key, int outputs, int inputs, PackedWeights::Format format,
        const std::function<PackedWeights()>& pack) const;

private:
    struct Entry {
        std::string dtype;
        std::vector<std::int64_t> shape;
        std::size_t begin = 0; // byte offsets from the start of the file
        std::size_t end = 0;
    };

    SafetensorsFile(QString path, int descriptor, const unsigned char* bytes, std::size_t size);
    void readHeader();
    const Entry& entry(const std::string& name) const;

    QString m_path;
    int m_descriptor = -1;
    const unsigned char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::map<std::string, Entry> m_entries;
    mutable std::set<std::string> m_read;
    mutable std::shared_ptr<PackedWeightsStore> m_packedStore;
};

} // namespace parakeet
