// How fast a dictation recording starts: ten starts of the pre-warmed dictation recorder inside
// the desktop session, each with a short tone played into the null sink the moment the start is
// asked for. Prints, as medians over the ten starts: the time until startRecording() answered,
// the time until the first captured audio reached the file, and where the tone begins in the file
// (the file holds the audio from that long before the tone reached the sink, or from later when
// negative: then the tone's start is cut). The aim: the tone begins within the first 100 ms of the
// file and no more than 100 ms of it is cut; a busy machine delays the start and moves both.
//
//   bash scripts/test-session.sh build/release/bench/capture/qv_capture_start_latency
#include "RealCapture.h"

#include "capture/AudioFileRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<qint16> readSamples(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<qint16> samples(std::size_t(info.frames * info.channels));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace realcapture;
    constexpr int starts = 10;

    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                                     tone, QStringLiteral("synth"), QStringLiteral("0.3"), QStringLiteral("sine"), QStringLiteral("1000"),
                                     QStringLiteral("vol"), QStringLiteral("0.5")})
        || !PulseSamplePlayer::upload(tone, QStringLiteral("qv_bench_tone"))) {
        std::fprintf(stderr, "cannot prepare the tone (sox, pactl and the desktop session are needed)\n");
        return 1;
    }
    PulseSamplePlayer player;
    RealCaptureEnvironment env(folder.path());
    auto recorder = env.dictationRecorder();
    if (!player.isConnected() || !waitFor([&] { return recorder->isPreWarmingComplete(); }, 8000)) {
        std::fprintf(stderr, "no sound server, or the recorder did not pre-warm\n");
        return 1;
    }

    std::vector<double> answered;
    std::vector<double> firstAudio;
    std::vector<double> onsets;
    for (int i = 0; i < starts; ++i) {
        const AudioFileRecorder* previous = recorder->audioRecorder();
        QElapsedTimer clock;
        clock.start();
        player.play(QStringLiteral("qv_bench_tone"), QStringLiteral("qv_null"));
        auto started = std::make_shared<std::optional<bool>>();
        [](AudioRecorderService* r, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await r->startRecording();
        }(recorder.get(), started);
        double firstAudioMs = -1.0;
        double answeredMs = -1.0;
        waitFor(
            [&] {
                const double now = double(clock.nsecsElapsed()) / 1e6;
                if (firstAudioMs < 0 && recorder->audioRecorder() != previous && recorder->audioRecorder()->currentTime() > 0.0)
                    firstAudioMs = now;
                if (answeredMs < 0 && started->has_value())
                    answeredMs = now;
                return firstAudioMs >= 0 && answeredMs >= 0;
            },
            5000);
        if (*started != std::optional<bool>(true)) {
            std::fprintf(stderr, "start %d failed\n", i + 1);
            return 1;
        }
        answered.push_back(answeredMs);
        firstAudio.push_back(firstAudioMs);
        waitFor([&] { return recorder->audioRecorder()->currentTime() > 0.6; }, 5000);
        await(recorder->stopRecording());
        waitFor([&] { return !recorder->isRecording(); }, 2000);
        const std::optional<SoundSpan> found = findSound(readSamples(recorder->tempFilePath()), 16000, 0.05);
        const double onset = found ? found->onsetMs - std::max(0.0, 300.0 - found->lengthMs) : -1000.0;
        onsets.push_back(onset);
        std::printf("start %2d: first audio in the file after %6.1f ms, start answered after %6.1f ms, tone at %6.1f ms of the file\n", i + 1,
                    firstAudio.back(), answered.back(), onset);
        waitFor([] { return false; }, 300);
    }
    run(QStringLiteral("pactl"), {QStringLiteral("remove-sample"), QStringLiteral("qv_bench_tone")});
    std::printf("median of %d starts: first audio in the file after %.1f ms, start answered after %.1f ms, tone at %.1f ms of the file\n",
                starts, median(firstAudio), median(answered), median(onsets));
    return 0;
}
