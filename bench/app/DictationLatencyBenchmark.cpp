// From the end of a dictation's recording (the recorder's stop returned, its 1.25-second tail
// recorded) to the text handed to delivery and to the text standing in the field of another
// application, for utterances of 5 seconds (and others with --seconds), twenty times each: the
// dictation coordinator over the real history database, parser and clipboard delivery into the
// paste target program, with a recogniser that reads and converts the recorded file like the
// engine and then answers a fixed text, so that the recogniser's own time can be left out. Prints
// the median of every stage. Run inside the test session:
//   bash scripts/test-session.sh build/dev/bench/app/qv_dictation_benchmark
// With --model=<Parakeet model folder> the engine itself recognises, on --threads (8) compute
// threads, utterances of 5, 10 and 30 seconds of a speech-like signal, ten times each after one
// dictation that is not counted. Use a release build; pin fewer threads to as many cores:
//   bash scripts/test-session.sh build/release/bench/app/qv_dictation_benchmark --model=FOLDER
//   bash scripts/test-session.sh taskset -c 0,1 build/release/bench/app/qv_dictation_benchmark --model=FOLDER --threads=2
// Options: --seconds=5,10,30 (the lengths), --runs=N (dictations per length).
#include "DictationFixture.h"
#include "PasteTargetProcess.h"
#include "TestAudio.h"

#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "capture/WavFileWriter.h"
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/ParakeetRecognizer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// Records nothing itself: its stop leaves a 16 kHz WAV file of `seconds` of a speech-like signal
// at a spoken level, as the microphone recorder leaves one after its tail.
class UtteranceRecorder final : public DictationRecorder {
public:
    explicit UtteranceRecorder(QString file)
        : m_file(std::move(file))
    {
    }
    int seconds = 5;
    QCoro::Task<bool> startRecording() override
    {
        m_recording = true;
        emit isRecordingChanged(true);
        co_return true;
    }
    QCoro::Task<> stopRecording() override
    {
        const std::vector<float> signal = testAudio(seconds);
        std::vector<std::int16_t> samples(signal.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(std::lround(std::clamp(signal[i], -1.0f, 1.0f) * 32767.0f));
        WavFileWriter writer;
        if (writer.open(m_file, 16000, 1))
            writer.write(samples.data(), std::int64_t(samples.size()));
        writer.close();
        m_recording = false;
        stoppedNs = monotonicNanoseconds();
        emit isRecordingChanged(false);
        co_return;
    }
    std::optional<QString> validateRecordingFile() const override { return m_file; }
    double elapsedSeconds() const override { return m_recording ? double(seconds) : 0.0; }
    std::optional<AudioRecorderError> recordingError() const override { return std::nullopt; }

    qint64 stoppedNs = 0;

private:
    QString m_file;
    bool m_recording = false;
};

// Reads and converts the file as the engine does, then answers at once.
struct Timing {
    std::atomic<qint64> conversionNs{0};
    std::atomic<qint64> callNs{0};
};

class ConvertingRecognizer final : public SpeechRecognizer {
public:
    explicit ConvertingRecognizer(std::shared_ptr<Timing> timing)
        : m_timing(std::move(timing))
    {
    }
    void loadModels(const QString&) override { m_loaded = true; }
    bool isReady() const override { return m_loaded; }
    SpeechRecognitionResult transcribe(const QString& audioFile, SpeechAudioSource) override
    {
        const qint64 began = monotonicNanoseconds();
        const std::vector<float> samples = AudioConverter::readFile(audioFile);
        m_timing->conversionNs = monotonicNanoseconds() - began;
        SpeechRecognitionResult result;
        result.text = QStringLiteral("so the quarterly numbers look good and we should ship the release on friday");
        result.duration = double(samples.size()) / 16000.0;
        m_timing->callNs = monotonicNanoseconds() - began;
        return result;
    }
    SpeechRecognitionResult transcribe(std::span<const float>, SpeechAudioSource) override { return {}; }
    void release() override { m_loaded = false; }

private:
    std::shared_ptr<Timing> m_timing;
    std::atomic<bool> m_loaded{false};
};

// Sleeps in the event loop between checks, as the application's main thread does: a busy wait
// would take a core from the engine (half of them when pinned to two).
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing of the user's own home is touched.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);

    QString modelFolder;
    int threads = 8;
    int dictations = 0;
    QList<int> lengths;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--model=")))
            modelFolder = argument.mid(8);
        else if (argument.startsWith(QLatin1String("--threads=")))
            threads = std::max(1, argument.mid(10).toInt());
        else if (argument.startsWith(QLatin1String("--runs=")))
            dictations = std::max(1, argument.mid(7).toInt());
        else if (argument.startsWith(QLatin1String("--seconds="))) {
            for (const QString& part : argument.mid(10).split(QLatin1Char(',')))
                lengths.append(std::max(1, part.toInt()));
        }
    }
    const bool engine = !modelFolder.isEmpty();
    if (lengths.isEmpty())
        lengths = engine ? QList<int>{5, 10, 30} : QList<int>{5};
    if (dictations == 0)
        dictations = engine ? 10 : 20;
    auto timing = std::make_shared<Timing>();
    dictationtest::DictationStores stores([timing, engine, threads]() -> std::unique_ptr<SpeechRecognizer> {
        if (engine)
            return std::make_unique<ParakeetRecognizer>(threads);
        return std::make_unique<ConvertingRecognizer>(timing);
    });
    if (!engine)
        QDir().mkpath(stores.installedModelFolder());
    else if (!QDir().mkpath(stores.modelsFolder()) || !QFile::link(modelFolder, stores.installedModelFolder()))
        return 1;
    if (!stores.selectParakeet()) {
        std::fprintf(stderr, "the model did not load\n");
        return 1;
    }

    SystemScheduler scheduler;
    SettingsManager settings(stores.env.defaults);
    UtteranceRecorder recorder(stores.env.folder.filePath(QStringLiteral("utterance.wav")));
    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    X11FrontmostApplication frontmost;
    AtspiFocusedTextReader accessibility;
    ClipboardService clipboard(settings, stores.env.defaults, pasteboard, keystrokes, frontmost);
    TranscriptionService selection(pasteboard, keystrokes, accessibility, frontmost);
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys(stores.env.defaults, grabber);
    KeyboardShortcutService shortcuts(hotKeys, systemClock());
    FixedAudioInputDevices inputs;
    RecordingSettingsLauncher launcher;
    dictationtest::NoPermissionAlerts permissionAlerts;
    PermissionService permissions(inputs, accessibility, launcher, permissionAlerts, scheduler);
    FakeSoundEffectLibrary soundLibrary;
    SoundEffectService sounds(stores.env.defaults, soundLibrary, stores.env.folder.path());
    UnifiedRecordingCoordinator recordingState;
    dictationtest::RecordingAlerts alerts;
    dictationtest::Observed observed;
    AppCoordinator coordinator(AppCoordinator::Services{stores.env.defaults, stores.env.notifications, scheduler, settings, recorder,
                                                        clipboard, selection, shortcuts, permissions, sounds, recordingState,
                                                        stores.localTranscription, *stores.models, stores.whisper, stores.store,
                                                        stores.parser, stores.toolSettings, alerts, stores.transcriber},
                               observed.environment(false));

    PasteTargetProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "the paste target did not start: %s\n", qPrintable(target.errors()));
        return 1;
    }

    // One dictation: stages of the run appended; false when it does not deliver.
    struct Stages {
        std::vector<double> total, handed, stop, conversion, recognition, save, processing, paste, excluded;
    };
    QString expected;
    const auto dictate = [&](Stages& stages) {
        target.command(QStringLiteral("clear"), QStringLiteral("cleared"));
        waitFor([] { return false; }, 250);
        coordinator.toggleRecording(false);
        if (!waitFor([&] { return coordinator.appState() == AppState::recording(); }, 5000)) {
            std::fprintf(stderr, "the recording did not start\n");
            return false;
        }
        waitFor([] { return false; }, 250);
        const qint64 stopAskedNs = monotonicNanoseconds();
        coordinator.toggleRecording(false);
        if (!waitFor([&] { return !coordinator.transcribedText().isEmpty() && coordinator.appState() == AppState::idle(); }, 60000)) {
            std::fprintf(stderr, "no text was delivered\n");
            return false;
        }
        expected = coordinator.transcribedText() + QLatin1Char(' ');
        const std::optional<PasteTargetProcess::FieldText> shown = target.waitForFieldText(expected, 5000);
        if (!shown) {
            std::fprintf(stderr, "the text did not arrive in the field\n");
            return false;
        }
        const AppCoordinator::StageTimes& t = coordinator.stageTimes();
        const qint64 fromEnd = shown->monotonicNs - recorder.stoppedNs;
        stages.total.push_back(milliseconds(fromEnd));
        stages.handed.push_back(double(t.postProcessed - t.recorderStopped));
        stages.excluded.push_back(milliseconds(fromEnd - timing->callNs + timing->conversionNs));
        stages.stop.push_back(milliseconds(recorder.stoppedNs - stopAskedNs));
        stages.conversion.push_back(milliseconds(timing->conversionNs));
        stages.recognition.push_back(double(t.recognitionFinished - t.recognitionStarted) - milliseconds(timing->callNs));
        stages.save.push_back(double(t.historySaved - t.recognitionFinished));
        stages.processing.push_back(double(t.postProcessed - t.historySaved));
        stages.paste.push_back(milliseconds(shown->monotonicNs) - milliseconds(recorder.stoppedNs) - double(t.postProcessed - t.recorderStopped));
        waitFor([] { return false; }, 600);
        return true;
    };

    if (engine) {
        // The first dictation after loading pays for the compute threads' start; not counted.
        Stages warmUp;
        recorder.seconds = lengths.first();
        if (!dictate(warmUp))
            return 1;
    }
    for (const int seconds : lengths) {
        recorder.seconds = seconds;
        Stages stages;
        for (int run = 0; run < dictations; ++run) {
            if (!dictate(stages))
                return 1;
        }
        std::printf("dictation of a %d-second utterance, %d runs, medians in ms\n", seconds, dictations);
        if (!engine)
            std::printf("  end of recording to text in the field, recogniser's own decoding left out: %.1f\n", median(stages.excluded));
        else
            std::printf("  (the engine on %d threads recognises)\n", threads);
        std::printf("  end of recording tail to text handed to delivery:                         %.1f\n", median(stages.handed));
        std::printf("  end of recording to text in the field, all included:                      %.1f\n", median(stages.total));
        std::printf("  stop (recorder stop call, tail already recorded):                         %.1f\n", median(stages.stop));
        if (engine) {
            std::printf("  recognition (reading the file, the engine and the front around it):      %.1f\n", median(stages.recognition));
        } else {
            std::printf("  conversion (read and resample the WAV file):                              %.1f\n", median(stages.conversion));
            std::printf("  recognition front around the recogniser (model check, thread, result):   %.1f\n", median(stages.recognition));
        }
        std::printf("  history save (row, audio copy, statistics):                               %.1f\n", median(stages.save));
        std::printf("  post-processing (parser, clean-ups, dictionary):                          %.1f\n", median(stages.processing));
        std::printf("  paste (clipboard, Control+V, the target's read):                          %.1f\n", median(stages.paste));
        std::printf("  delivered text: %s\n", qPrintable(expected.left(120)));
        std::fflush(stdout);
    }
    return 0;
}
