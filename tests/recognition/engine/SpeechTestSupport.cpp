/*
 * Builds the speech tests' fixtures: paths into the committed fixtures folder, copies of the tiny
 * model, safetensors files made in memory and 16-bit PCM WAV files. A safetensors file here is 8
 * little-endian length bytes, a compact JSON header, then raw tensor data. Further helpers turn a
 * thrown SpeechRecognizerError into its kind and measure a matrix against a reference tensor. File
 * reads and writes report trouble as gtest failures instead of throwing, so a test continues with
 * whatever bytes it got.
 */
#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace speechtest {

QString fixturePath(const QString& name)
{
    // QV_SPEECH_FIXTURES must be a string literal, because it is pasted next to "/" at compile
    // time.
    return QStringLiteral(QV_SPEECH_FIXTURES "/") + name;
}

QString tinyModelFolder()
{
    return fixturePath(QStringLiteral("tiny-model"));
}

QString copyTinyModel(const QString& target)
{
    // mkpath creates any missing parent folders. Only regular files are copied, and QFile::copy
    // does not overwrite existing targets.
    QDir().mkpath(target);
    for (const QString& name : QDir(tinyModelFolder()).entryList(QDir::Files))
        QFile::copy(QDir(tinyModelFolder()).filePath(name), QDir(target).filePath(name));
    return target;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // On failure this records the error and returns readAll of an unopened file, which is empty.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

// Offsets accumulate in vector order and are relative to the data section. Two F32 tensors of 2
// and 3 floats get [0, 8] and [8, 20]. A repeated name replaces the earlier header entry, while
// its bytes stay in the data.
QByteArray safetensorsBytes(const std::vector<RawTensor>& tensors)
{
    QJsonObject header;
    QByteArray data;
    for (const RawTensor& tensor : tensors) {
        QJsonArray shape;
        for (const std::int64_t extent : tensor.shape)
            shape.append(static_cast<double>(extent));
        header.insert(QString::fromStdString(tensor.name),
            QJsonObject{
                {QStringLiteral("dtype"), QString::fromStdString(tensor.dtype)},
                {QStringLiteral("shape"), shape},
                {QStringLiteral("data_offsets"), QJsonArray{data.size(), data.size() + tensor.data.size()}},
            });
        data += tensor.data;
    }
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray file(8, '\0');
    // The length is written byte by byte, least significant first, whatever the host byte order.
    for (int i = 0; i < 8; ++i)
        file[i] = static_cast<char>((static_cast<std::uint64_t>(json.size()) >> (8 * i)) & 0xff);
    return file + json + data;
}

QByteArray floatBytes(const std::vector<float>& values)
{
    return QByteArray(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size() * 4));
}

// Bit patterns are given as integers, so tests can name exact F16 and BF16 encodings.
QByteArray halfBytes(const std::vector<std::uint16_t>& bits)
{
    return QByteArray(reinterpret_cast<const char*>(bits.data()), static_cast<qsizetype>(bits.size() * 2));
}

QByteArray withEditedHeader(const QByteArray& file, const std::function<void(QJsonObject& header)>& edit)
{
    std::uint64_t length = 0;
    // Rebuilds the little-endian length starting from the most significant byte at index 7. The
    // input must hold at least 8 bytes.
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(file[i]);
    QJsonObject header = QJsonDocument::fromJson(file.mid(8, static_cast<qsizetype>(length))).object();
    edit(header);
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray result(8, '\0');
    for (int i = 0; i < 8; ++i)
        result[i] = static_cast<char>((static_cast<std::uint64_t>(json.size()) >> (8 * i)) & 0xff);
    // The data after the old header is appended unchanged. Its offsets stay valid because they
    // count from the start of the data section.
    return result + json + file.mid(8 + static_cast<qsizetype>(length));
}

void writeWav16(const QString& path, const std::vector<float>& interleaved, int channels, int sampleRate)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto dataSize = static_cast<quint32>(interleaved.size() * 2);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data chunk header, and the data, making 36 + data.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
        << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    for (const float sample : interleaved)
        out << static_cast<qint16>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    writeFile(path, bytes);
}

// Only SpeechRecognizerError is caught, so other exceptions propagate to gtest.
SpeechRecognizerError::Kind errorKind(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SpeechRecognizerError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no SpeechRecognizerError";
    // This value exists only to return something; the recorded failure is what marks the test.
    return SpeechRecognizerError::Kind::modelNotLoaded;
}

// Compares element i of the matrix's data with element i of the tensor. On a shape mismatch it
// returns infinity, so any tolerance check the caller makes also fails.
float maxDifference(const Matrix& actual, const FloatTensor& expected)
{
    const std::vector<std::int64_t> shape = {actual.rows(), actual.cols()};
    EXPECT_EQ(expected.shape(), shape);
    if (expected.shape() != shape)
        return INFINITY;
    float largest = 0.0f;
    for (std::size_t i = 0; i < actual.size(); ++i)
        largest = std::max(largest, std::fabs(actual.data()[i] - expected[i]));
    return largest;
}

} // namespace speechtest
