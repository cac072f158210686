/*
 * Measures a WAV file's audio length from its first 64 KiB alone. The RIFF/WAVE header is checked,
 * then chunks are walked from offset 12. The "fmt " chunk supplies the sample rate and block size,
 * and the first "data" chunk's whole frames are divided by that rate. A data chunk beginning past
 * the read bytes is never reached, and the length is then absent.
 */
#include "meeting/audio/MeetingTrackFile.h"

#include <QFile>
#include <QtEndian>

namespace meetingtrack {

std::optional<double> durationSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(65536);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 sampleRate = 0;
    quint16 blockAlign = 0;
    qsizetype chunk = 12;
    while (header.size() - chunk >= 8) {
        const QByteArray id = header.mid(chunk, 4);
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + chunk + 4);
        if (id == "fmt " && size >= 16 && header.size() - (chunk + 8) >= 16) {
            sampleRate = qFromLittleEndian<quint32>(header.constData() + chunk + 12);
            blockAlign = qFromLittleEndian<quint16>(header.constData() + chunk + 20);
        } else if (id == "data") {
            if (sampleRate == 0 || blockAlign == 0)
                return std::nullopt;
            const qint64 available = file.size() - (chunk + 8);
            const qint64 bytes = std::min<qint64>(size, std::max<qint64>(available, 0));
            // Only whole frames count. At 16000 Hz with 2-byte frames, 32001 available bytes give
            // 16000 frames, so exactly 1.0 s.
            return static_cast<double>(bytes / blockAlign) / sampleRate;
        }
        // A chunk of odd size is followed by one pad byte, which the step skips along with the
        // 8-byte chunk header.
        chunk += 8 + static_cast<qsizetype>(size) + (size % 2);
    }
    return std::nullopt;
}

} // namespace meetingtrack
