// Recording for real inside the desktop session: speech played into the null sink is recorded
// from its microphone, a tone played while recording is in the file once and whole,
// a recording process killed mid-recording leaves a playable file, and the wake signal of logind
// reaches the recorder's notifier.
#include "CaptureTestSupport.h"
#include "RealCapture.h"

#include "capture/AudioFileRecorder.h"
#include "capture/SoundEffectService.h"
#include "platform/linux/LogindWakeNotifier.h"
#include "platform/linux/PulseSoundEffectLibrary.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace realcapture;

namespace {

// ffprobe's view of a file: "codec_name=pcm_s16le", "sample_rate=16000", ...
QMap<QString, QString> probe(const QString& path)
{
    QMap<QString, QString> fields;
    const std::optional<QString> output =
        run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=codec_name,sample_rate,channels:format=duration"), QStringLiteral("-of"),
                                        QStringLiteral("default=noprint_wrappers=1"), path});
    if (!output)
        return fields;
    for (const QString& line : output->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    return fields;
}

void expectDictationFormat(const QString& path)
{
    const QMap<QString, QString> fields = probe(path);
    EXPECT_EQ(fields.value(QStringLiteral("codec_name")), QStringLiteral("pcm_s16le"));
    EXPECT_EQ(fields.value(QStringLiteral("sample_rate")), QStringLiteral("16000"));
    EXPECT_EQ(fields.value(QStringLiteral("channels")), QStringLiteral("1"));
}

double probedSeconds(const QString& path)
{
    return probe(path).value(QStringLiteral("duration")).toDouble();
}

} // namespace

TEST(RealRecordingTest, SpeechPlayedIntoTheSinkIsRecordedFromTheMicrophone)
{
    testsupport::TempFolder folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, QStringLiteral("Quillvoice records every word of this sentence.")}));
    const double speechSeconds = probedSeconds(speech);
    ASSERT_GT(speechSeconds, 1.0);

    RealCaptureEnvironment env(folder.path());
    auto recorder = env.dictationRecorder();
    env.levelMonitor.startMonitoring();
    float loudest = 0.0F;
    QObject::connect(&env.levelMonitor, &LocalAudioLevelMonitor::currentLevelChanged, [&](float level) { loudest = std::max(loudest, level); });

    QElapsedTimer recording;
    recording.start();
    ASSERT_EQ(await(recorder->startRecording()), std::optional<bool>(true));
    ASSERT_TRUE(waitFor([&] { return recorder->audioRecorder()->currentTime() > 0.0; }, 5000)) << "no audio captured";
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("qv_null"), speech});
    ASSERT_TRUE(waitFor([&] { return player.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(player.exitCode(), 0);
    ASSERT_TRUE(await(recorder->stopRecording()));
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }, 2000));
    const double recordedForSeconds = double(recording.elapsed()) / 1000.0;
    env.levelMonitor.stopMonitoring();

    const std::optional<QString> file = recorder->validateRecordingFile();
    ASSERT_TRUE(file.has_value());
    expectDictationFormat(*file);
    // The speech, plus what came before it and the 1.25-second tail; never more than the time it
    // recorded for, however long a loaded machine made that.
    const double seconds = probedSeconds(*file);
    EXPECT_GT(seconds, speechSeconds + 1.0);
    EXPECT_LT(seconds, recordedForSeconds + 0.1);
    const std::vector<qint16> samples = testsupport::readWavSamples(*file);
    EXPECT_GT(rmsDecibels(samples), -40.0);
    EXPECT_GT(loudest, 0.3F);
}

TEST(RealRecordingTest, AToneReachesTheFileOfEachDictationOnceAndWhole)
{
    testsupport::TempFolder folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                            QStringLiteral("2"), tone, QStringLiteral("synth"), QStringLiteral("0.3"), QStringLiteral("sine"),
                                            QStringLiteral("1000"), QStringLiteral("vol"), QStringLiteral("0.5")}));
    ASSERT_TRUE(PulseSamplePlayer::upload(tone, QStringLiteral("qv_test_tone")));
    PulseSamplePlayer player;
    ASSERT_TRUE(player.isConnected());

    RealCaptureEnvironment env(folder.path());
    auto recorder = env.dictationRecorder();
    ASSERT_TRUE(waitFor([&] { return recorder->isPreWarmingComplete(); }, 8000)) << "the recorder did not pre-warm";

    // The pre-warmed start and two starts after it. How soon after the start the file begins is
    // measured by bench/capture/qv_capture_start_latency; here the tone plays once audio flows.
    for (int start = 0; start < 3; ++start) {
        ASSERT_EQ(await(recorder->startRecording()), std::optional<bool>(true));
        ASSERT_TRUE(waitFor([&] { return recorder->audioRecorder()->currentTime() > 0.0; }, 5000)) << "no audio captured";
        player.play(QStringLiteral("qv_test_tone"), QStringLiteral("qv_null"));
        // Until the file holds the tone and a tenth of a second after it.
        ASSERT_TRUE(waitFor([&] {
            const std::vector<qint16> sofar = testsupport::readWavSamples(recorder->tempFilePath());
            const std::optional<SoundSpan> heard = findSound(sofar, 16000, 0.05);
            return heard && (heard->onsetMs + heard->lengthMs + 100.0) * 16 < double(sofar.size());
        }, 10000)) << "the tone did not reach the file";
        ASSERT_TRUE(await(recorder->stopRecording()));
        ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }, 2000));

        const std::vector<qint16> samples = testsupport::readWavSamples(recorder->tempFilePath());
        const std::optional<SoundSpan> found = findSound(samples, 16000, 0.05);
        ASSERT_TRUE(found.has_value()) << "the tone is not in the file";
        // Whole: 300 ms give or take the resamplers' edges; no hole, no repeated or dropped piece.
        EXPECT_NEAR(found->lengthMs, 300.0, 10.0) << "dictation " << start + 1;
        EXPECT_TRUE(isUnbrokenTone(samples, 16000, 1000.0, *found)) << "dictation " << start + 1;
        // Once: nothing loud follows it.
        const auto after = std::size_t((found->onsetMs + found->lengthMs) * 16);
        EXPECT_FALSE(findSound(std::vector<qint16>(samples.begin() + qsizetype(after), samples.end()), 16000, 0.05).has_value())
            << "dictation " << start + 1;
    }
    run(QStringLiteral("pactl"), {QStringLiteral("remove-sample"), QStringLiteral("qv_test_tone")});
}

TEST(RealRecordingTest, TheStartSoundIsHeardOnTheSink)
{
    testsupport::TempFolder folder;
    RealCaptureEnvironment env(folder.path());
    auto recorder = env.fileRecorder(folder.filePath(QStringLiteral("heard.wav")));
    UserDefaults defaults(folder.filePath(QStringLiteral("sounds.ini")));
    PulseSoundEffectLibrary library(QStringLiteral(QV_SOUNDS_FOLDER));
    SoundEffectService sounds(defaults, library, QFileInfo(QStringLiteral(QV_SOUNDS_FOLDER)).absolutePath());
    ASSERT_NE(sounds.startRecordingSound(), nullptr);

    ASSERT_EQ(await(recorder->startRecording()), std::optional<bool>(true));
    ASSERT_TRUE(waitFor([&] { return recorder->audioRecorder()->currentTime() > 0.0; }, 5000));
    sounds.playStartSound();
    EXPECT_TRUE(sounds.isPlayingStart());
    ASSERT_TRUE(waitFor([&] { return !sounds.isPlayingStart(); }, 5000)) << "the start sound did not end";
    // Until the file holds the cue and a tenth of a second after it.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<qint16> sofar = testsupport::readWavSamples(recorder->tempFilePath());
        const std::optional<SoundSpan> heard = findSound(sofar, 16000, 0.005);
        return heard && (heard->onsetMs + heard->lengthMs + 100.0) * 16 < double(sofar.size());
    }, 10000)) << "the start sound did not reach the file";
    ASSERT_TRUE(await(recorder->stopRecording()));

    // The cue is about 0.16 s of sound at the default volume of 0.075.
    const std::optional<SoundSpan> heard = findSound(testsupport::readWavSamples(recorder->tempFilePath()), 16000, 0.005);
    ASSERT_TRUE(heard.has_value()) << "nothing was heard";
    EXPECT_GT(heard->lengthMs, 80.0);
    EXPECT_LT(heard->lengthMs, 300.0);
}

namespace {

// A second null sink made the default output for the test's life: the microphone (the monitor of
// qv_null) no longer hears what plays on the default output.
struct OutputElsewhere {
    std::optional<QString> module;
    OutputElsewhere()
    {
        module = run(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                               QStringLiteral("sink_name=qv_elsewhere")});
        if (module)
            module = module->trimmed();
    }
    ~OutputElsewhere()
    {
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("qv_null")});
        if (module)
            run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), *module});
    }
};

// The server has changed its default by the time pactl returns.
bool makeDefaultOutput(const QString& sink)
{
    return run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sink}).has_value()
        && run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}).value_or(QString()).trimmed() == sink;
}

} // namespace

TEST(RealRecordingTest, TheSoundsPlayOnTheDefaultOutputEvenAfterItChanged)
{
    testsupport::TempFolder folder;
    RealCaptureEnvironment env(folder.path());
    auto recorder = env.fileRecorder(folder.filePath(QStringLiteral("heard.wav")));
    UserDefaults defaults(folder.filePath(QStringLiteral("sounds.ini")));
    PulseSoundEffectLibrary library(QStringLiteral(QV_SOUNDS_FOLDER));
    // Made while qv_null, the microphone's sink, is the default output.
    SoundEffectService sounds(defaults, library, QFileInfo(QStringLiteral(QV_SOUNDS_FOLDER)).absolutePath());
    ASSERT_NE(sounds.startRecordingSound(), nullptr);

    OutputElsewhere elsewhere;
    ASSERT_TRUE(elsewhere.module) << "could not load a second null sink";
    ASSERT_TRUE(makeDefaultOutput(QStringLiteral("qv_elsewhere")));

    ASSERT_EQ(await(recorder->startRecording()), std::optional<bool>(true));
    ASSERT_TRUE(waitFor([&] { return recorder->audioRecorder()->currentTime() > 0.0; }, 5000));
    // Played on the default output, away from the microphone.
    sounds.playStartSound();
    ASSERT_TRUE(waitFor([&] { return !sounds.isPlayingStart(); }, 5000)) << "the start sound did not end";

    // The microphone's sink the default again: the stop sound is heard, and only it.
    ASSERT_TRUE(makeDefaultOutput(QStringLiteral("qv_null")));
    const double stopPlayedMs = recorder->audioRecorder()->currentTime() * 1000;
    sounds.playStopSound();
    ASSERT_TRUE(waitFor([&] { return !sounds.isPlayingStop(); }, 5000)) << "the stop sound did not end";
    ASSERT_TRUE(waitFor([&] {
        return findSound(testsupport::readWavSamples(recorder->tempFilePath()), 16000, 0.005).has_value();
    }, 5000)) << "the stop sound was not heard";
    ASSERT_TRUE(await(recorder->stopRecording()));

    const std::optional<SoundSpan> heard = findSound(testsupport::readWavSamples(recorder->tempFilePath()), 16000, 0.005);
    ASSERT_TRUE(heard.has_value());
    // The start sound ended before the stop sound was played; what is heard first is the stop sound.
    EXPECT_GT(heard->onsetMs, stopPlayedMs - 100) << "the start sound reached the microphone";
}

TEST(RealRecordingTest, ARecordingProcessKilledMidwayLeavesAPlayableFile)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("killed.wav"));
    QProcess tool;
    tool.start(QStringLiteral(QV_CAPTURE_RECORD_TOOL), {path});
    ASSERT_TRUE(tool.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(path).size() > 44 + 2 * 16000 * 3 / 2; }, 15000))
        << "the tool recorded nothing: " << tool.readAllStandardError().toStdString();
    tool.kill(); // SIGKILL: no chance to finish the file
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);

    const qint64 bytes = QFileInfo(path).size();
    const testsupport::WavInfo info = testsupport::readWavInfo(path);
    ASSERT_GT(info.frames, 0);
    EXPECT_EQ(info.sampleRate, 16000);
    const qint64 framesOnDisk = (bytes - 44) / 2;
    EXPECT_LE(info.frames, framesOnDisk);
    EXPECT_GE(info.frames, framesOnDisk - 16000 / 2); // all but the last half second
    EXPECT_EQ(qint64(testsupport::readWavSamples(path).size()), info.frames);
    expectDictationFormat(path);
    EXPECT_NEAR(probedSeconds(path), double(info.frames) / 16000.0, 0.01);
}

TEST(RealRecordingTest, LogindsResumeSignalIsAWake)
{
    // The real signal comes on the system bus; a private session bus carries the same message.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    LogindWakeNotifier notifier(bus);
    ASSERT_TRUE(notifier.isListening());
    int wakes = 0;
    QObject::connect(&notifier, &SystemWakeNotifier::didWake, [&] { ++wakes; });

    const auto prepareForSleep = [](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << starting;
        return signal;
    };
    // The bus passes a signal on only by the match rules it holds, and the connection sends the
    // notifier's rule from a thread of its own, so a signal sent at once may go out first and be
    // lost. A timer listens by the same rule; sleep signals, which wake nothing, are sent until it
    // has heard one.
    QTimer heard;
    heard.setInterval(std::chrono::hours(1));
    ASSERT_TRUE(bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                            QStringLiteral("PrepareForSleep"), &heard, SLOT(start())));
    ASSERT_TRUE(waitFor([&] {
        if (!heard.isActive())
            bus.send(prepareForSleep(true));
        return heard.isActive();
    }, 60000)) << "the bus passed no signal on";
    // The notifier had the same signals, handed over with the timer's.
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes, 0) << "going to sleep counted as a wake";

    ASSERT_TRUE(bus.send(prepareForSleep(false)));
    EXPECT_TRUE(waitFor([&] { return wakes > 0; }, 60000));
    EXPECT_EQ(wakes, 1);
}
