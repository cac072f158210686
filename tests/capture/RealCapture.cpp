/*
 * Supports tests against the real sound server. RealCaptureEnvironment builds the settings,
 * permissions and other services that dictationRecorder and fileRecorder hand to each
 * AudioRecorderService. waitFor and the two await overloads run the event loop until a condition
 * holds or a coroutine finishes, and run starts a program and returns its output.
 * PulseSamplePlayer uploads samples with pactl and plays them over its own PulseAudio connection,
 * while findSound, isUnbrokenTone and rmsDecibels measure 16-bit samples.
 */
#include "RealCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace realcapture {

// settings is built from defaults and permissions from other members, so those members must be
// declared before them for this order to hold.
RealCaptureEnvironment::RealCaptureEnvironment(const QString& folder)
    : folder(folder)
    , defaults(QDir(folder).filePath(QStringLiteral("defaults.ini")))
    , settings(defaults)
    , permissions(inputs, accessibility, launcher, alerts, scheduler)
{
}

std::unique_ptr<AudioRecorderService> RealCaptureEnvironment::dictationRecorder()
{
    // Differs from fileRecorder only in passing no path and true for the flag; both share this
    // environment's services.
    return std::make_unique<AudioRecorderService>(
        settings, std::nullopt, true,
        AudioRecorderService::Environment{permissions, inputs, sources, wake, levelMonitor, scheduler, folder, QCoreApplication::applicationPid()});
}

std::unique_ptr<AudioRecorderService> RealCaptureEnvironment::fileRecorder(const QString& path)
{
    return std::make_unique<AudioRecorderService>(
        settings, path, false,
        AudioRecorderService::Environment{permissions, inputs, sources, wake, levelMonitor, scheduler, folder, QCoreApplication::applicationPid()});
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before each deadline check, so a zero timeout still checks it once.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sleeps 1 ms only when the events just handled did not satisfy the condition.
        if (!condition())
            QThread::msleep(1);
    }
    return true;
}

namespace {
QCoro::Task<> storeResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out)
{
    *out = co_await std::move(task);
}
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}
} // namespace

std::optional<bool> await(QCoro::Task<bool> task, int timeoutMs)
{
    // The result is shared with the coroutine, so if the wait times out and this returns empty, a
    // later finish still writes to live storage.
    auto out = std::make_shared<std::optional<bool>>();
    storeResult(std::move(task), out);
    waitFor([&] { return out->has_value(); }, timeoutMs);
    return *out;
}

bool await(QCoro::Task<> task, int timeoutMs)
{
    auto done = std::make_shared<bool>(false);
    markDone(std::move(task), done);
    // Answers false when the task has not finished within timeoutMs.
    waitFor([&] { return *done; }, timeoutMs);
    return *done;
}

std::optional<QString> run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash and a non-zero exit code all give nullopt; only a clean exit returns
    // stdout.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

PulseSamplePlayer::PulseSamplePlayer()
{
    m_loop = pa_threaded_mainloop_new();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "quillvoice-test-player");
    // Every change of the context's state wakes the waiting loop below.
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }, m_loop);
    // Without autospawn no server is started if none runs; a failed connect leaves m_connected
    // false and play does nothing.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    // The lock is held from before the loop thread starts, and the wait releases it, so no state
    // signal can come between reading the state and waiting.
    pa_threaded_mainloop_lock(m_loop);
    pa_threaded_mainloop_start(m_loop);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) {
            m_connected = true;
            break;
        }
        // A failed or terminated context ends the wait with m_connected left false.
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

PulseSamplePlayer::~PulseSamplePlayer()
{
    // The loop thread stops first, so no callback touches the context while it is disconnected and
    // released.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseSamplePlayer::upload(const QString& wavFile, const QString& name)
{
    // Uses pactl rather than the context, so uploading works even when the player is not
    // connected.
    return run(QStringLiteral("pactl"), {QStringLiteral("upload-sample"), wavFile, name}).has_value();
}

void PulseSamplePlayer::play(const QString& name, const QString& sink)
{
    if (!m_connected)
        return;
    pa_threaded_mainloop_lock(m_loop);
    // Plays at normal volume; the operation is released without waiting, so play returns before
    // the sound is heard.
    pa_operation* operation = pa_context_play_sample(m_context, name.toUtf8().constData(), sink.toUtf8().constData(), PA_VOLUME_NORM, nullptr, nullptr);
    if (operation)
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(m_loop);
}

std::optional<SoundSpan> findSound(const std::vector<qint16>& samples, int sampleRate, double threshold)
{
    // threshold is a fraction of full scale; 0.1 gives a limit of 3276.8.
    const double limit = threshold * 32768.0;
    std::size_t onset = 0;
    while (onset < samples.size() && std::abs(double(samples[onset])) <= limit)
        ++onset;
    if (onset == samples.size())
        return std::nullopt;
    // The sound ends at the last loud sample before 20 ms of quiet, e.g. 320 samples at 16000 Hz.
    const std::size_t quietRun = std::size_t(sampleRate / 50);
    std::size_t end = onset;
    std::size_t quiet = 0;
    for (std::size_t i = onset; i < samples.size() && quiet < quietRun; ++i) {
        if (std::abs(double(samples[i])) > limit) {
            end = i;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    // At 16000 Hz, onset 1600 and end 3199 give a span starting at 100 ms and lasting 100 ms.
    return SoundSpan{double(onset) * 1000.0 / sampleRate, double(end + 1 - onset) * 1000.0 / sampleRate};
}

bool isUnbrokenTone(const std::vector<qint16>& samples, int sampleRate, double frequency, const SoundSpan& span)
{
    constexpr double pi = 3.14159265358979323846;
    // Each block spans two periods of the tone, e.g. 32 samples for 1000 Hz at 16000 Hz.
    const auto block = std::size_t(std::lround(2.0 * sampleRate / frequency));
    // The first and last periods fade in and out through the resamplers; they are left out.
    const auto first = std::size_t(span.onsetMs * sampleRate / 1000.0) + block / 2;
    const auto last = std::min(samples.size(), std::size_t((span.onsetMs + span.lengthMs) * sampleRate / 1000.0)) - block / 2;
    std::vector<double> phases;
    std::vector<double> levels;
    for (std::size_t start = first; start + block <= last; start += block) {
        double inPhase = 0.0;
        double quadrature = 0.0;
        for (std::size_t i = start; i < start + block; ++i) {
            // The angle uses the absolute sample index, so a steady tone gives the same phase in
            // every block; a gap or a skipped stretch shifts it.
            const double angle = 2.0 * pi * frequency * double(i) / sampleRate;
            inPhase += samples[i] * std::cos(angle);
            quadrature += samples[i] * std::sin(angle);
        }
        phases.push_back(std::atan2(quadrature, inPhase));
        levels.push_back(std::hypot(inPhase, quadrature));
    }
    // Fewer than two blocks leave nothing to compare, which counts as not a tone.
    if (phases.size() < 2)
        return false;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    for (std::size_t i = 1; i < phases.size(); ++i) {
        // remainder wraps the difference into [-π, π], so a phase moving across ±π is not read as
        // a jump.
        const double step = std::remainder(phases[i] - phases[i - 1], 2.0 * pi);
        // A phase step over 0.3 rad or a block below a third of the loudest marks a break.
        if (std::abs(step) > 0.3 || levels[i] < loudest / 3.0)
            return false;
    }
    return true;
}

double rmsDecibels(const std::vector<qint16>& samples)
{
    if (samples.empty())
        return -160.0;
    double sum = 0.0;
    for (qint16 sample : samples)
        sum += double(sample) * sample;
    const double rms = std::sqrt(sum / double(samples.size()));
    // Full scale is 32768, so a constant 16384 gives 20·log10(0.5) ≈ -6.02 dB; all-zero samples,
    // like an empty list, give -160.
    return rms > 0.0 ? 20.0 * std::log10(rms / 32768.0) : -160.0;
}

} // namespace realcapture
