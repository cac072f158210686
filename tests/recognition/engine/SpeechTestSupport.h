#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Fixtures and file builders of the speech engine's tests.
namespace speechtest {

using parakeet::FloatTensor;
using parakeet::Matrix;

// tests/recognition/engine/fixtures/<name>
QString fixturePath(const QString& name);
// The committed tiny model folder.
QString tinyModelFolder();
// Copies the tiny model folder to `target` (created) and answers `target`.
QString copyTinyModel(const QString& target);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// One tensor of a safetensors file built by a test; `data` is raw little-endian bytes.
struct RawTensor {
    std::string name;
    std::string dtype;
    std::vector<std::int64_t> shape;
    QByteArray data;
};
QByteArray safetensorsBytes(const std::vector<RawTensor>& tensors);
QByteArray floatBytes(const std::vector<float>& values);
QByteArray halfBytes(const std::vector<std::uint16_t>& bits);
// Replaces the JSON header of a safetensors file, keeping its data as it is.
QByteArray withEditedHeader(const QByteArray& file, const std::function<void(QJsonObject& header)>& edit);

// A 16-bit PCM WAV file; `interleaved` holds frames of `channels` samples in -1 ... 1.
void writeWav16(const QString& path, const std::vector<float>& interleaved, int channels, int sampleRate);

// The kind of the SpeechRecognizerError that `action` throws (a test failure when it throws none).
SpeechRecognizerError::Kind errorKind(const std::function<void()>& action);

// Largest absolute difference; the shapes must agree (checked with gtest).
float maxDifference(const Matrix& actual, const FloatTensor& expected);

} // namespace speechtest
