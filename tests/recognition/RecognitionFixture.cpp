/*
 * Two file helpers for the recognition tests: a recursive folder copy that first creates the
 * destination's parent, and a writer of a minimal 16 kHz mono 16-bit PCM WAV that holds a 440 Hz
 * sine at amplitude 3000.
 */
#include "RecognitionFixture.h"

#include <QDataStream>

#include <cmath>
#include <filesystem>

namespace recognitiontest {

bool copyFolder(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(to.toStdString()).parent_path(), error);
    std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive, error);
    return !error;
}

void writeToneWav(const QString& path, double seconds)
{
    const int frames = static_cast<int>(seconds * 16000);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + 2 * frames);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk declares PCM, one channel, 16000 Hz, 32000 bytes per second and 2-byte frames.
    // For 0.5 s this gives 8000 frames, 16000 data bytes and a RIFF size of 16036.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(2 * frames);
    for (int i = 0; i < frames; ++i)
        out << qint16(3000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace recognitiontest
