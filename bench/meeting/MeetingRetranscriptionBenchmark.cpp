// A meeting's transcription pass over a long recording while the dictation's model is loaded
// already, as the application runs it: the pass's own recogniser shares that model's weights.
// Writes a microphone recording of --minutes (60 by default) of the speech-like test signal as a
// 16 kHz 16-bit WAV file into a temporary meeting folder, loads the model once as the dictation
// does, then transcribes the recording through MeetingRetranscription and prints the wall time,
// the real-time factor (wall time / audio time), the passages, the resident memory with the
// model loaded and the peak resident memory of the pass (MiB). Without --model it runs on the
// tests' tiny model, which shows the pass's own overhead, not the engine's speed.
//
//   qv_meeting_retranscription_benchmark [--model=FOLDER] [--minutes=N] [--threads=N]
#include "../ProcessMemory.h"
#include "meeting/audio/MeetingRetranscription.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetRecognizer.h"

#include "../recognition/TestAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

using benchmemory::resetPeakMemory;
using benchmemory::statusMegabytes;

bool writeRecording(const QString& path, int seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(seconds) * 16000u * 2u;
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.putChar(static_cast<char>((value >> (8 * i)) & 0xffu));
    };
    file.write("RIFF", 4);
    put(36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(16000, 4);
    put(32000, 4);
    put(2, 2);
    put(16, 2);
    file.write("data", 4);
    put(dataBytes, 4);
    TestAudioGenerator generator;
    std::vector<float> second(16000);
    std::vector<std::int16_t> pcm(second.size());
    for (int i = 0; i < seconds; ++i) {
        generator.generate(second.data(), second.size());
        std::transform(second.begin(), second.end(), pcm.begin(), [](float value) {
            return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        });
        const auto bytes = static_cast<qint64>(pcm.size() * sizeof(std::int16_t));
        if (file.write(reinterpret_cast<const char*>(pcm.data()), bytes) != bytes)
            return false;
    }
    return file.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QString modelFolder = QString::fromUtf8(QV_TINY_MODEL);
    int minutes = 60;
    int threads = parakeet::ComputeThreads::defaultCount();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            modelFolder = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--minutes=", 10) == 0)
            minutes = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::max(1, std::atoi(argv[i] + 10));
    }

    QTemporaryDir meeting;
    const QString name = QStringLiteral("microphone-1.wav");
    if (!meeting.isValid() || !writeRecording(QDir(meeting.path()).filePath(name), minutes * 60)) {
        std::fprintf(stderr, "cannot write the test recording\n");
        return 1;
    }

    try {
        // The dictation's recogniser, loaded before the meeting's pass starts.
        ParakeetRecognizer dictation(threads);
        dictation.loadModels(modelFolder);
        {
            ParakeetRecognizer probe(threads);
            probe.loadModels(modelFolder);
            std::printf("model %s: weights shared with the loaded model: %s\n", qPrintable(modelFolder),
                probe.model() == dictation.model() ? "yes" : "NO");
        }
        const double loadedMegabytes = statusMegabytes("VmRSS:");

        resetPeakMemory();
        ParakeetRecognizer pass(threads);
        const auto start = std::chrono::steady_clock::now();
        const QList<MeetingTranscriptSegment> passages
            = MeetingRetranscription::transcribe(pass, meeting.path(), {name}, modelFolder);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d min of audio on %d threads: %.1f s, real-time factor %.4f, %lld passages\n", minutes, threads,
            seconds, seconds / (minutes * 60.0), static_cast<long long>(passages.size()));
        std::printf("resident with the model loaded %.0f MiB; peak during the pass %.0f MiB; after it %.0f MiB\n",
            loadedMegabytes, statusMegabytes("VmHWM:"), statusMegabytes("VmRSS:"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
