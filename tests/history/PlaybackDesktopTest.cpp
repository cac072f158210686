// Playback of a real recording through Qt Multimedia into the test session's PulseAudio null
// sink, listened to on the sink's monitor.

#include "TestSupport.h"
#include "history/SimpleAudioPlayerModel.h"
#include "platform/linux/QtAudioPlayer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cmath>

namespace {

// Same helper as the fixture's, kept local here: ffmpeg overwrites the output, never reads stdin,
// and the run counts only if it exits normally with code 0 within 60 s.
bool makeMedia(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The loudest stretch of 16-bit samples, as a fraction of full scale.
double peakOf(const QByteArray& raw)
{
    // Reads the bytes as native-endian 16-bit samples, which matches parec's s16le on a
    // little-endian host; halving the size drops an odd trailing byte.
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype count = raw.size() / 2;
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    // The largest magnitude, -32768, gives exactly 1.0, so the result lies in 0..1.
    return peak / 32768.0;
}

TEST(PlaybackDesktopTest, ARecordingIsHeardOnTheSinkAndEndsTheRowsPlayback)
{
    testsupport::TempFolder folder;
    const QString recording = folder.filePath(QStringLiteral("import-tone.ogg"));
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("sine=frequency=440:duration=0.6:sample_rate=16000"), QStringLiteral("-ac"),
                                        QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("libopus"), recording}));

    QProcess listener;
    // Records the null sink's monitor as mono, 16 kHz, signed 16-bit little-endian, the format
    // peakOf reads.
    listener.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("qv_null.monitor"), QStringLiteral("--raw"),
                                             QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                                             QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(listener.waitForStarted(5000));
    QByteArray heard;
    QObject::connect(&listener, &QProcess::readyReadStandardOutput, [&] { heard += listener.readAllStandardOutput(); });
    // Waiting for the first bytes shows the recorder is capturing before playback starts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !heard.isEmpty(); }, 10000));

    QtAudioPlayerFactory players;
    SimpleAudioPlayerModel row(recording, players);
    bool ended = false;
    // The end counts only once a player exists and playing has turned off, so a change before the
    // player is made is not taken as the end.
    QObject::connect(&row, &SimpleAudioPlayerModel::isPlayingChanged, [&] { ended = ended || (!row.isPlaying() && row.hasPlayer()); });
    // Drops what was recorded before playback, so only audio that follows the toggle is measured.
    heard.clear();
    row.togglePlayback();
    EXPECT_TRUE(row.isPlaying());
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended || row.audioError(); }, 20000));
    EXPECT_FALSE(row.audioError()) << row.audioError().value_or(QString()).toStdString();
    EXPECT_FALSE(row.isPlaying());
    // The end of the playback says nothing of how far the tone has come through the sound
    // server and its monitor by now: the listener is read until the tone is there.
    EXPECT_TRUE(testsupport::waitUntil([&] { return peakOf(heard) > 0.03; }, 10000)) << "the tone did not reach the sink";
    listener.kill();
    listener.waitForFinished(5000);
}

TEST(PlaybackDesktopTest, AFileThatIsNoAudioRaisesTheRowsAlert)
{
    testsupport::TempFolder folder;
    const QString broken = folder.filePath(QStringLiteral("broken.ogg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 copies of one byte under an .ogg name, which no decoder can read as audio.
    file.write(QByteArray(2048, '\x33'));
    file.close();

    QtAudioPlayerFactory players;
    SimpleAudioPlayerModel row(broken, players);
    row.togglePlayback();
    ASSERT_TRUE(testsupport::waitUntil([&] { return row.audioError().has_value(); }, 20000));
    EXPECT_FALSE(row.isPlaying());
    EXPECT_FALSE(row.audioError()->isEmpty());
}

} // namespace
