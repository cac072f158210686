#pragma once

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes a safetensors file tensor by tensor without holding any of them: the header (every
// tensor's dtype, shape and byte range) is written first, then the data is appended in the
// declared order. Failures are NemoImportError (writeFailed).
class SafetensorsWriter {
public:
    struct Tensor {
        std::string name;
        std::vector<std::int64_t> shape;
        std::string dtype; // the safetensors name: "F32" or "BF16"
    };

    SafetensorsWriter(const QString& path, const std::vector<Tensor>& tensors);

    // The next bytes of the tensors' data, in order.
    void append(const void* bytes, std::size_t count);
    // Checks that every tensor received its bytes, then flushes the file to disk.
    void finish();

private:
    [[noreturn]] void fail() const;

    QFile m_file;
    std::uint64_t m_expectedBytes = 0;
    std::uint64_t m_writtenBytes = 0;
};
