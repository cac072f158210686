// Speed of the Parakeet engine on a full-size model (random weights are enough: the work does not
// depend on them, only the number of decoding steps does). Transcribes 10 s and 60 s of audio on
// 2 and 8 threads and reports, per transcription, the front-end, encoder and decoder times, the
// real-time factor (processing time / audio time) and the process's peak resident memory, which
// includes the memory-mapped weights.
//
//   qv_parakeet_benchmark --model=FOLDER [Google Benchmark options]
//   (or QV_BENCH_PARAKEET_MODEL=FOLDER)
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

using namespace parakeet;

namespace {

std::shared_ptr<const ParakeetModel> model;

// A speech-like test signal: a voiced sound with a gliding pitch, noise bursts and pauses.
std::vector<float> testAudio(int seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> samples(static_cast<std::size_t>(seconds) * 16000);
    double phase = 0.0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        phase += 2.0 * M_PI * (130.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / 16000.0;
        const double syllable = std::fmod(t, 0.4);
        double voiced = 0.0;
        for (int h = 1; h <= 20; ++h)
            voiced += std::sin(h * phase) / h;
        const double loudness = syllable < 0.25 ? std::sin(M_PI * syllable / 0.25) : 0.0;
        const float burst = syllable > 0.28 && syllable < 0.34 ? 0.05f * noise(random) : 0.0f;
        samples[n] = static_cast<float>(0.2 * voiced * loudness) + burst + 0.002f * noise(random);
    }
    return samples;
}

// Resets the process's peak resident memory to the current one (Linux 4.0 and later).
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0.0;
}

void transcribe(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const std::vector<float> samples = testAudio(seconds);
    ComputeThreads::set(threads);
    resetPeakMemory();

    ParakeetModel::StageTimings total;
    std::size_t tokens = 0;
    for (auto _ : state) {
        ParakeetModel::StageTimings timings;
        const SpeechRecognitionResult result = model->transcribe(samples, &timings);
        benchmark::DoNotOptimize(result.text);
        total.frontEndSeconds += timings.frontEndSeconds;
        total.encoderSeconds += timings.encoderSeconds;
        total.decoderSeconds += timings.decoderSeconds;
        tokens = result.tokenTimings ? result.tokenTimings->size() : 0;
    }
    const double runs = static_cast<double>(state.iterations());
    const double processing = (total.frontEndSeconds + total.encoderSeconds + total.decoderSeconds) / runs;
    state.counters["frontend_s"] = total.frontEndSeconds / runs;
    state.counters["encoder_s"] = total.encoderSeconds / runs;
    state.counters["decoder_s"] = total.decoderSeconds / runs;
    state.counters["rtf"] = processing / seconds;
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["peak_MB"] = peakMemoryMegabytes();
}

} // namespace

int main(int argc, char** argv)
{
    QString folder = qEnvironmentVariable("QV_BENCH_PARAKEET_MODEL");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 8);
    }
    if (folder.isEmpty() || !QFile::exists(folder)) {
        std::printf("No model folder: make one with\n"
                    "  /usr/bin/python3 tools/parakeet_reference.py full /tmp/parakeet-random-full\n"
                    "and pass --model=/tmp/parakeet-random-full.\n");
        return 0;
    }
    try {
        model = ParakeetModel::load(folder);
    } catch (const SpeechRecognizerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // One untimed run first: thread pools and first-touch page faults are not the engine's speed.
    model->transcribe(testAudio(2));

    benchmark::RegisterBenchmark("transcribe", transcribe)
        ->ArgNames({"audio_s", "threads"})
        ->Args({10, 2})
        ->Args({10, 8})
        ->Args({60, 2})
        ->Args({60, 8})
        ->Iterations(2)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    model.reset();
    return 0;
}
