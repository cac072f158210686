#pragma once

#include "recognition/engine/import/CheckpointTensor.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zip;

// A PyTorch checkpoint written by torch.save: a zip archive of <name>/data.pkl (the pickled
// state dict) and one raw little-endian storage per <name>/data/<key>. Opening reads and checks
// the pickle and that every storage the tensors use is in the archive with the size declared;
// storages are then read in pieces, never whole. Every failure is a NemoImportError.
class TorchCheckpoint {
public:
    using Sink = std::function<void(const unsigned char* bytes, std::size_t count)>;

    // The archive is `length` bytes of the file at `path` from `offset` (-1: to its end).
    static std::unique_ptr<TorchCheckpoint> open(const QString& path, qint64 offset = 0, qint64 length = -1);
    ~TorchCheckpoint();
    TorchCheckpoint(const TorchCheckpoint&) = delete;
    TorchCheckpoint& operator=(const TorchCheckpoint&) = delete;

    const std::vector<CheckpointTensor>& tensors() const { return m_tensors; }

    // The tensor's bytes as stored, handed to `sink` in pieces of at most `pieceBytes`.
    void readTensor(const CheckpointTensor& tensor, const Sink& sink, std::size_t pieceBytes) const;

private:
    TorchCheckpoint(QString path, zip* archive);
    QByteArray readEntry(std::int64_t index, std::uint64_t maximumBytes) const;
    std::int64_t storageIndex(const std::string& key) const;

    QString m_path;
    zip* m_archive = nullptr;
    std::string m_prefix; // "<name>/"
    std::vector<CheckpointTensor> m_tensors;
};
