/*
 * Finds the recorder's interrupted WAV header and fixes it in place. repair() filters by
 * extension, takes the file size and reads at most the first 64 KiB. interruptedDataChunk() then
 * walks the chunks to confirm the expected format and a data chunk whose size is still zero. The
 * new sizes come from the file length, and the length is taken a second time so that a file still
 * being written is refused. writeField() sets the two 32-bit fields, then the file is flushed and
 * fsync'd.
 */
#include "meeting/model/WavHeaderRepair.h"

#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingLog.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

#include <unistd.h>

namespace {

constexpr qint64 headerWindow = 65536;
// Both header sizes are 32-bit fields, so each must stay below 2^32.
constexpr quint64 fourGiB = quint64(1) << 32;

// The file's size, looked up afresh; throws when the file cannot be examined.
quint64 currentSize(const QString& path)
{
    QFileInfo info(path);
    // With caching off, each call sees the file as it is now, so the second look can detect
    // growth.
    info.setCaching(false);
    if (!info.exists())
        throw MeetingFileError(QStringLiteral("The file “%1” could not be examined: it does not exist.").arg(path));
    return static_cast<quint64>(info.size());
}

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Where the data chunk of a recorder's interrupted header begins, or nothing when the header is
// not in that state.
std::optional<qsizetype> interruptedDataChunk(const QByteArray& header, quint64 fileSize)
{
    // 44 bytes is the smallest header holding RIFF, fmt and data chunk headers.
    if (header.size() < 44 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
        return std::nullopt;
    const quint64 riffSize = le32(header, 4);
    bool formatMatches = false;
    qsizetype chunk = 12;
    while (true) {
        if (header.size() - chunk < 8)
            return std::nullopt;
        const QByteArray id = header.mid(chunk, 4);
        const quint32 size = le32(header, chunk + 4);
        if (id == "fmt ") {
            if (size < 16 || header.size() - (chunk + 8) < 16)
                return std::nullopt;
            const qsizetype format = chunk + 8;
            // These are the fmt fields in order: PCM tag 1, 1 channel, 16000 Hz, 32000 bytes/s,
            // block align 2, 16 bits. A later fmt chunk overrides this result.
            formatMatches = le16(header, format) == 1 && le16(header, format + 2) == 1 && le32(header, format + 4) == 16000
                && le32(header, format + 8) == 32000 && le16(header, format + 12) == 2 && le16(header, format + 14) == 16;
        } else if (id == "data") {
            const quint64 dataStart = static_cast<quint64>(chunk) + 8;
            // The interrupted state has data size 0, audio after the header, and a RIFF size that
            // ends before the audio. For example, a RIFF size of 36 gives 36 + 8 = 44, and a data
            // start of 44 passes.
            if (!formatMatches || size != 0 || dataStart >= fileSize || dataStart < riffSize + 8)
                return std::nullopt;
            return chunk;
        }
        // Odd chunk sizes carry one pad byte: a fmt chunk at 12 with size 16 leads to 36.
        const quint64 next = static_cast<quint64>(chunk) + 8 + size + (size % 2);
        if (next > static_cast<quint64>(header.size()))
            return std::nullopt;
        chunk = static_cast<qsizetype>(next);
    }
}

void writeField(QFile& file, qint64 offset, quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    if (!file.seek(offset) || file.write(bytes, 4) != 4)
        throw MeetingFileError(QStringLiteral("The header of “%1” could not be written: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

bool repairInterruptedWAVHeader(const QString& filePath)
{
    return wavheaderrepair::repair(filePath, {});
}

namespace wavheaderrepair {

bool repair(const QString& filePath, const std::function<void()>& betweenLooks)
{
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".WAV" passes as well, but a bare ".wav" name is refused.
    if (dot <= 0 || name.mid(dot + 1).toLower() != QLatin1String("wav"))
        return false;
    const quint64 fileSize = currentSize(filePath);

    QByteArray header;
    {
        QFile reading(filePath);
        if (!reading.open(QIODevice::ReadOnly))
            throw MeetingFileError(QStringLiteral("The file “%1” could not be opened: %2").arg(filePath, reading.errorString()));
        header = reading.read(headerWindow);
        if (reading.error() != QFileDevice::NoError)
            throw MeetingFileError(QStringLiteral("The file “%1” could not be read: %2").arg(filePath, reading.errorString()));
    }
    const std::optional<qsizetype> dataChunk = interruptedDataChunk(header, fileSize);
    if (!dataChunk)
        return false;

    // Example: a 1,000,044-byte file with the data chunk at 36 gives data start 44, RIFF size
    // 1,000,036 and audio length 1,000,000.
    const quint64 dataStart = static_cast<quint64>(*dataChunk) + 8;
    const quint64 riffSize = fileSize - 8;
    const quint64 audioLength = fileSize - dataStart;
    if (riffSize >= fourGiB || audioLength >= fourGiB)
        throw MeetingAudioError(QStringLiteral("The interrupted WAV exceeds the RIFF size limit; its original audio has been preserved."));

    if (betweenLooks)
        betweenLooks();
    if (currentSize(filePath) != fileSize)
        throw MeetingAudioError(QStringLiteral("The audio file is still changing. Stop recording before recovering its header."));

    QFile updating(filePath);
    if (!updating.open(QIODevice::ReadWrite))
        throw MeetingFileError(QStringLiteral("The file “%1” could not be opened: %2").arg(filePath, updating.errorString()));
    writeField(updating, 4, static_cast<quint32>(riffSize));
    // The length is rounded down to even, so an odd byte count such as 1001 is written as 1000.
    writeField(updating, *dataChunk + 4, static_cast<quint32>(audioLength & ~quint64(1)));
    // fsync forces the rewritten header to disk before success is reported.
    if (!updating.flush() || ::fsync(updating.handle()) != 0)
        throw MeetingFileError(QStringLiteral("The header of “%1” could not be saved to disk.").arg(filePath));
    qCInfo(lcMeeting) << "Mended the header of the interrupted recording" << name << "-" << audioLength << "bytes of audio";
    return true;
}

} // namespace wavheaderrepair
