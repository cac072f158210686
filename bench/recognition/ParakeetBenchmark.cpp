// Speed of the Parakeet engine on a full-size model (random weights are enough: the work does not
// depend on them, only the number of decoding steps does). Transcribes 10 s and 60 s of audio on
// 2 and 8 threads and reports, per transcription, the front-end, encoder and decoder times, the
// real-time factor (processing time / audio time), the process's peak resident memory during the
// transcriptions, which includes the weights, its resident memory after them and, beside them,
// its peak while the model loaded (MiB). With
// --hour it also transcribes 60 minutes once on 8 threads, from a 16 kHz 16-bit WAV file written
// beforehand into a temporary folder and read as the application reads recordings: a window at a
// time, never held whole. Loading reports its time and memory on stderr.
//
// It runs the engine as the application does: the compute threads are set before the model
// loads, and every timed transcription follows an untimed one of the same length on the same
// threads, as a dictation follows earlier ones. Each iteration is one transcription, so that
// --benchmark_repetitions=10 gives the median of ten of them.
//
//   qv_parakeet_benchmark --model=FOLDER [--hour] [Google Benchmark options]
//   (or QV_BENCH_PARAKEET_MODEL=FOLDER)
#include "../ProcessMemory.h"
#include "recognition/engine/AudioFileStream.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "TestAudio.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>

using namespace parakeet;

namespace {

std::shared_ptr<const ParakeetModel> model;
// VmHWM right after loading: the transcriptions reset the peak, so a tool's maximum over the whole
// run would hide this one.
double loadPeakMegabytes = 0;

using benchmemory::resetPeakMemory;
using benchmemory::statusMegabytes;

double peakMemoryMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// `seconds` of the test signal as a mono 16 kHz 16-bit WAV file, written a block at a time.
bool writeTestWav(const QString& path, int seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto dataBytes = static_cast<std::uint32_t>(seconds) * 16000u * 2u;
    const auto word = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.putChar(static_cast<char>((value >> (8 * i)) & 0xffu));
    };
    file.write("RIFF", 4);
    word(36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    word(16, 4);
    word(1, 2); // PCM
    word(1, 2); // mono
    word(16000, 4);
    word(32000, 4);
    word(2, 2);
    word(16, 2);
    file.write("data", 4);
    word(dataBytes, 4);
    TestAudioGenerator generator;
    std::vector<float> block(16000);
    std::vector<std::int16_t> pcm(block.size());
    for (int second = 0; second < seconds; ++second) {
        generator.generate(block.data(), block.size());
        for (std::size_t i = 0; i < block.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f));
        const auto bytes = static_cast<qint64>(pcm.size() * sizeof(std::int16_t));
        if (file.write(reinterpret_cast<const char*>(pcm.data()), bytes) != bytes)
            return false;
    }
    return file.flush();
}

void transcribe(benchmark::State& state, bool fromFile)
{
    const int seconds = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::vector<float> samples;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.wav"));
    if (fromFile) {
        if (!folder.isValid() || !writeTestWav(path, seconds)) {
            state.SkipWithError("cannot write the test recording");
            return;
        }
    } else {
        samples = testAudio(seconds);
    }
    ComputeThreads::set(threads);
    // Once per length and thread count: what a dictation finds ready after earlier ones (the
    // threads' buffers, the position tables of its length) is not part of its cost.
    static std::set<std::pair<int, int>> warmed;
    if (!fromFile && warmed.insert({seconds, threads}).second)
        model->transcribe(samples);
    resetPeakMemory();

    ParakeetModel::StageTimings total;
    std::size_t tokens = 0;
    for (auto _ : state) {
        ParakeetModel::StageTimings timings;
        SpeechRecognitionResult result;
        if (fromFile) {
            AudioFileStream stream(path);
            result = model->transcribe(stream, &timings);
        } else {
            result = model->transcribe(samples, &timings);
        }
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
    state.counters["load_peak_MB"] = loadPeakMegabytes;
    state.counters["after_MB"] = statusMegabytes("VmRSS:");
}

} // namespace

int main(int argc, char** argv)
{
    QString folder = qEnvironmentVariable("QV_BENCH_PARAKEET_MODEL");
    bool hour = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 8);
        hour = hour || std::strcmp(argv[i], "--hour") == 0;
    }
    if (folder.isEmpty() || !QFile::exists(folder)) {
        std::printf("No model folder: make one with\n"
                    "  /usr/bin/python3 tools/parakeet_reference.py full /tmp/parakeet-random-full\n"
                    "and pass --model=/tmp/parakeet-random-full.\n");
        return 0;
    }
    ComputeThreads::set(ComputeThreads::defaultCount());
    const auto loadStart = std::chrono::steady_clock::now();
    try {
        model = ParakeetModel::load(folder);
    } catch (const SpeechRecognizerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    loadPeakMegabytes = peakMemoryMegabytes();
    std::fprintf(stderr, "loaded in %.2f s: %.0f MiB resident, %.0f MiB at the peak of loading\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count(),
        statusMegabytes("VmRSS:"), loadPeakMegabytes);

    benchmark::RegisterBenchmark("transcribe", transcribe, false)
        ->ArgNames({"audio_s", "threads"})
        ->Args({10, 2})
        ->Args({10, 8})
        ->Args({60, 2})
        ->Args({60, 8})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    if (hour) {
        benchmark::RegisterBenchmark("transcribe_file", transcribe, true)
            ->ArgNames({"audio_s", "threads"})
            ->Args({3600, 8})
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    model.reset();
    return 0;
}
