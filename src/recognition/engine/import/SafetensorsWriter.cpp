/*
 * Writes a safetensors file in three steps. The constructor lays out every tensor's byte range
 * back to back, writes the 8-byte header length and the JSON header, and keeps the total. append
 * then streams data while counting it against that total, and finish checks that the count matched
 * before flushing to disk. Any I/O failure throws writeFailed through fail().
 */
#include "recognition/engine/import/SafetensorsWriter.h"

#include "recognition/engine/import/NemoImportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

SafetensorsWriter::SafetensorsWriter(const QString& path, const std::vector<Tensor>& tensors)
    : m_file(path)
{
    QJsonObject header;
    for (const Tensor& tensor : tensors) {
        // Two bytes for BF16 and four for anything else: a {4, 3} F32 tensor takes 48 bytes, at
        // offsets [0, 48] when it comes first.
        std::uint64_t bytes = tensor.dtype == "BF16" ? 2 : 4;
        QJsonArray shape;
        for (const std::int64_t extent : tensor.shape) {
            bytes *= static_cast<std::uint64_t>(extent);
            shape.append(static_cast<qint64>(extent));
        }
        header.insert(QString::fromStdString(tensor.name),
            QJsonObject{
                {QStringLiteral("dtype"), QString::fromStdString(tensor.dtype)},
                {QStringLiteral("shape"), shape},
                {QStringLiteral("data_offsets"),
                    QJsonArray{static_cast<qint64>(m_expectedBytes), static_cast<qint64>(m_expectedBytes + bytes)}},
            });
        m_expectedBytes += bytes;
    }
    QByteArray encoded = QJsonDocument(header).toJson(QJsonDocument::Compact);
    // A 13-byte header gets 3 spaces, and one already a multiple of 8 gets none.
    encoded.append(QByteArray((8 - encoded.size() % 8) % 8, ' ')); // the data starts 8-byte aligned
    QByteArray length(8, '\0');
    // The header length is a little-endian 64-bit integer.
    for (int index = 0; index < 8; ++index)
        length[index] = static_cast<char>((static_cast<std::uint64_t>(encoded.size()) >> (8 * index)) & 0xff);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_file.write(length) != 8
        || m_file.write(encoded) != encoded.size()) {
        fail();
    }
}

void SafetensorsWriter::append(const void* bytes, std::size_t count)
{
    if (m_writtenBytes + count > m_expectedBytes)
        throw NemoImportError(NemoImportError::Kind::tensorMismatch, QStringLiteral("more weight data than declared"));
    if (m_file.write(static_cast<const char*>(bytes), static_cast<qint64>(count)) != static_cast<qint64>(count))
        fail();
    m_writtenBytes += count;
}

void SafetensorsWriter::finish()
{
    if (m_writtenBytes != m_expectedBytes)
        throw NemoImportError(NemoImportError::Kind::tensorMismatch, QStringLiteral("less weight data than declared"));
    // flush() only empties Qt's buffer; fsync on the descriptor pushes the data to the disk.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
        fail();
    m_file.close();
}

void SafetensorsWriter::fail() const
{
    throw NemoImportError(NemoImportError::Kind::writeFailed, m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
}
