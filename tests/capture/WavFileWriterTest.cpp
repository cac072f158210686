// The WAV writer: a file that is complete at every moment, and no writing through links.
#include "TestSupport.h"

#include "CaptureTestSupport.h"
#include "capture/WavFileWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <vector>

using testsupport::TempFolder;

TEST(WavFileWriterTest, TheFileIsReadableWhileItIsBeingWritten)
{
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("live.wav"));
    WavFileWriter writer;
    QString error;
    // 16000 frames per second, one channel; error receives the reason if opening fails.
    ASSERT_TRUE(writer.open(path, 16000, 1, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::readWavInfo(path).frames, 0);
    // No permission bit outside owner and user read and write may be set.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());

    // Sample i holds i * 50, so samples[321], the second sample of the second chunk, is 50.
    std::vector<std::int16_t> chunk(320);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = std::int16_t(i * 50);
    for (int written = 1; written <= 60; ++written) {
        ASSERT_TRUE(writer.write(chunk.data(), qint64(chunk.size())));
        // Still open: the header already counts every frame.
        if (written % 20 == 0) {
            const testsupport::WavInfo info = testsupport::readWavInfo(path);
            EXPECT_EQ(info.frames, written * 320);
            // A 44-byte header plus 2 bytes per sample: after 20 chunks, 44 + 20 * 320 * 2 = 12844
            // bytes.
            EXPECT_EQ(QFileInfo(path).size(), 44 + written * 320 * 2);
        }
    }
    const std::vector<qint16> samples = testsupport::readWavSamples(path);
    ASSERT_EQ(samples.size(), 60U * 320U);
    EXPECT_EQ(samples[321], 50);
    writer.close();
    // A second close must do no harm.
    writer.close();
    EXPECT_EQ(testsupport::readWavInfo(path).frames, 60 * 320);
}

TEST(WavFileWriterTest, NeverWritesThroughALink)
{
    TempFolder folder;
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString path = folder.filePath(QStringLiteral("link.wav"));
    // link.wav is a symbolic link to victim.txt. open() must fail, give a reason and leave the
    // target's content as it was.
    ASSERT_TRUE(QFile::link(victim, path));

    WavFileWriter writer;
    QString error;
    EXPECT_FALSE(writer.open(path, 16000, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(writer.isOpen());
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}
