/*
 * Tests repairInterruptedWAVHeader and wavheaderrepair::repair, which rewrite the RIFF and data
 * sizes of a 16 kHz mono 16-bit PCM WAV whose header still describes no audio. It also tests
 * MeetingAudioTrackManifest::listFromBytes. wav() builds a file from a WavShape; each case writes
 * it, runs the repair, and checks either that the file is unchanged or that only the two size
 * fields changed, now matching the bytes on disk. The repair must also refuse a file that grows
 * while it works or that is past 4 GiB, and leave that file's header as it was.
 */
#include "TestSupport.h"
#include "../WavBytes.h"

#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingAudioTrackManifest.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/WavHeaderRepair.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The defaults describe a 44-byte header for 16 kHz mono 16-bit PCM with a data size of 0,
// followed by 1000 audio bytes.
struct WavShape {
    quint16 format = 1;
    quint16 channels = 1;
    quint32 sampleRate = 16000;
    quint16 bitsPerSample = 16;
    quint32 riffSize = 36;         // what an interrupted recorder left: the header alone
    quint32 dataSize = 0;
    // -1 means no filler chunk. A value of 7 writes a LIST chunk declaring 7 bytes, padded by one
    // more byte to 8 because RIFF chunks are word aligned.
    int fillerBytes = -1;          // a "LIST" chunk of this size between "fmt " and "data"
    bool dataBeforeFormat = false;
    int audioBytes = 1000;
};

using wavbytes::le16;
using wavbytes::le32;

QByteArray wav(const WavShape& shape)
{
    // For the defaults blockAlign is 1 × 16 / 8 = 2, which makes the byte rate 32,000 per second.
    const quint16 blockAlign = static_cast<quint16>(shape.channels * shape.bitsPerSample / 8);
    const QByteArray format = "fmt " + le32(16) + le16(shape.format) + le16(shape.channels) + le32(shape.sampleRate)
        + le32(shape.sampleRate * blockAlign) + le16(blockAlign) + le16(shape.bitsPerSample);
    const QByteArray data = "data" + le32(shape.dataSize);
    // When dataBeforeFormat is set, the data header goes first and it is not appended a second
    // time after any filler.
    QByteArray chunks = shape.dataBeforeFormat ? data + format : format;
    if (shape.fillerBytes >= 0)
        chunks += "LIST" + le32(static_cast<quint32>(shape.fillerBytes)) + QByteArray(shape.fillerBytes + shape.fillerBytes % 2, 'f');
    if (!shape.dataBeforeFormat)
        chunks += data;
    QByteArray file = "RIFF" + le32(shape.riffSize) + "WAVE" + chunks;
    // The audio bytes follow the pattern index × 7, cut to a char, so no two neighbouring bytes
    // repeat and any changed byte shows in the comparison.
    for (int index = 0; index < shape.audioBytes; ++index)
        file.append(static_cast<char>(index * 7));
    return file;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(WavHeaderRepairTest, OnlyARecordersInterruptedHeaderIsMended)
{
    testsupport::TempFolder folder;
    // Copies the default shape, applies one change and returns it, so each case differs from
    // interrupted only in the fields it names.
    auto with = [](auto change) {
        WavShape shape;
        change(shape);
        return shape;
    };
    const WavShape interrupted;
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        std::optional<quint32> dataSize; // after a repair; absent: left untouched
    };
    // The odd-length case expects 1000, which is 1001 bytes rounded down to whole 2-byte blocks.
    // The rest, listed from the complete header onward, must be left alone: a complete or already
    // covering header, data before fmt, another format or extension, no audio, a cut header, a
    // data chunk past the first 64 KiB, or a header that is not RIFF.
    const QList<Case> cases = {
        {"interrupted", "a.wav", wav(interrupted), 1000},
        {"upper-case extension", "b.WAV", wav(interrupted), 1000},
        {"a filler chunk before the data", "c.wav", wav(with([](WavShape& s) { s.fillerBytes = 7; })), 1000},
        {"an odd number of audio bytes", "d.wav", wav(with([](WavShape& s) { s.audioBytes = 1001; })), 1000},
        {"complete", "e.wav", wav(with([](WavShape& s) { s.riffSize = 1036; s.dataSize = 1000; })), std::nullopt},
        {"RIFF size already covering the data", "f.wav", wav(with([](WavShape& s) { s.riffSize = 1036; })), std::nullopt},
        {"data before fmt", "g.wav", wav(with([](WavShape& s) { s.dataBeforeFormat = true; })), std::nullopt},
        {"44.1 kHz", "h.wav", wav(with([](WavShape& s) { s.sampleRate = 44100; })), std::nullopt},
        {"stereo", "i.wav", wav(with([](WavShape& s) { s.channels = 2; })), std::nullopt},
        {"32-bit float", "j.wav", wav(with([](WavShape& s) { s.format = 3; s.bitsPerSample = 32; })), std::nullopt},
        {"another extension", "k.wave", wav(interrupted), std::nullopt},
        {"aif", "l.aif", wav(interrupted), std::nullopt},
        {"no audio after the header", "m.wav", wav(with([](WavShape& s) { s.audioBytes = 0; })), std::nullopt},
        {"43 bytes", "n.wav", wav(with([](WavShape& s) { s.audioBytes = 0; })).left(43), std::nullopt},
        {"a chunk past the first 64 KiB", "o.wav", wav(with([](WavShape& s) { s.fillerBytes = 70000; })), std::nullopt},
        {"not RIFF", "p.wav", wav(interrupted).replace(0, 4, "RIFX"), std::nullopt},
    };
    for (const Case& testCase : cases) {
        const QString path = folder.filePath(QLatin1String(testCase.file));
        write(path, testCase.bytes);
        const bool repaired = repairInterruptedWAVHeader(path);
        EXPECT_EQ(repaired, testCase.dataSize.has_value()) << testCase.name;
        const QByteArray after = bytesOf(path);
        if (!testCase.dataSize) {
            EXPECT_EQ(after, testCase.bytes) << testCase.name;
            continue;
        }
        // The first "data" in the file is the chunk header, because the filler bytes are all 'f'.
        const qsizetype dataChunk = after.indexOf("data");
        // The RIFF size must equal the file length minus the 8-byte RIFF header: for a.wav that is
        // 44 + 1000 − 8 = 1036.
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 4), quint32(after.size() - 8)) << testCase.name;
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + dataChunk + 4), *testCase.dataSize) << testCase.name;
        // Nothing but the two fields changed.
        QByteArray expected = testCase.bytes;
        // Putting the two repaired fields into the original bytes must reproduce the repaired
        // file, which proves no other byte changed.
        expected.replace(4, 4, after.mid(4, 4)).replace(dataChunk + 4, 4, after.mid(dataChunk + 4, 4));
        EXPECT_EQ(after, expected) << testCase.name;
        // A second pass over a repaired file must report that nothing was done.
        EXPECT_FALSE(repairInterruptedWAVHeader(path)) << testCase.name << ": a second pass";
    }

    // A player reads the mended file to its end: 1,000 bytes are 31.25 ms.
    QProcess ffprobe;
    // The test needs ffprobe on the path; if it cannot run, the assertion below fails.
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                              folder.filePath(QStringLiteral("a.wav"))});
    ASSERT_TRUE(ffprobe.waitForFinished(30000));
    EXPECT_NEAR(ffprobe.readAllStandardOutput().trimmed().toDouble(), 0.03125, 1e-6);

    // A missing file raises MeetingFileError instead of answering false.
    EXPECT_THROW(repairInterruptedWAVHeader(folder.filePath(QStringLiteral("missing.wav"))), MeetingFileError);
}

TEST(WavHeaderRepairTest, AFileStillGrowingOrTooLargeKeepsItsHeader)
{
    testsupport::TempFolder folder;
    const QString growing = folder.filePath(QStringLiteral("growing.wav"));
    const QByteArray original = wav(WavShape());
    write(growing, original);
    try {
        // The callback passed to repair appends 64 bytes to the file. The test expects the change
        // in size to be noticed and a MeetingAudioError to be thrown.
        wavheaderrepair::repair(growing, [&] {
            QFile file(growing);
            file.open(QIODevice::Append);
            file.write(QByteArray(64, '\0'));
        });
        ADD_FAILURE() << "a growing file was repaired";
    } catch (const MeetingAudioError& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("The audio file is still changing. Stop recording before recovering its header."));
    }
    // Only the start is compared, because the 64 bytes the callback appended remain; the original
    // header and audio must be intact.
    EXPECT_EQ(bytesOf(growing).left(original.size()), original);

    // 4 GiB + 8 bytes: the sizes no longer fit in the header's 32-bit fields. A sparse file.
    const QString huge = folder.filePath(QStringLiteral("huge.wav"));
    write(huge, wav(WavShape()));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Extending the file to 2^32 + 8 bytes makes the RIFF size, the length minus 8, equal to
        // 2^32, one more than a 32-bit field holds.
        ASSERT_TRUE(file.resize((qint64(1) << 32) + 8));
    }
    try {
        repairInterruptedWAVHeader(huge);
        ADD_FAILURE() << "a file past 4 GiB was repaired";
    } catch (const MeetingAudioError& error) {
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("The interrupted WAV exceeds the RIFF size limit; its original audio has been preserved."));
    }
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first 1044 bytes, the header and the original audio, must be unchanged after the
    // refusal.
    EXPECT_EQ(file.read(original.size()), original);
}

TEST(MeetingAudioTrackManifestTest, EveryKeyIsRequired)
{
    // One track that has every required key plus an unknown "extra" key, which reading ignores.
    const QByteArray full = R"([{"speaker":"Me","fileName":"microphone-1.wav","startOffsetSeconds":12.5,"durationSeconds":60,
                                "sampleRate":16000,"channels":1,"liveTranscriptIncomplete":false,"recordingIncomplete":true,"extra":0}])";
    const auto tracks = MeetingAudioTrackManifest::listFromBytes(full);
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->size(), 1);
    EXPECT_EQ((*tracks)[0], (MeetingAudioTrackManifest{QStringLiteral("Me"), QStringLiteral("microphone-1.wav"), 12.5, 60, 16000, 1, false, true}));
    for (const char* key : {"speaker", "fileName", "startOffsetSeconds", "durationSeconds", "sampleRate", "channels",
                            "liveTranscriptIncomplete", "recordingIncomplete"}) {
        // Each pass deletes one key from its opening quote up to and including the next comma;
        // every required key has a comma after it because "extra" comes last.
        QByteArray without = full;
        const qsizetype at = without.indexOf(QByteArray("\"") + key + "\"");
        const qsizetype end = without.indexOf(',', at);
        without.remove(at, end - at + 1);
        EXPECT_FALSE(MeetingAudioTrackManifest::listFromBytes(without)) << key;
    }
    // channels must be a whole number, so 1.5 is refused.
    EXPECT_FALSE(MeetingAudioTrackManifest::listFromBytes(QByteArray(full).replace("\"channels\":1", "\"channels\":1.5")));
}
