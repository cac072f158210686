#pragma once

// The recorder on the real platform layers, for the tests and the measuring tool that run inside
// the desktop session (PulseAudio with the null sink qv_null and its microphone qv_mic): Qt
// Multimedia capture and devices, the system clock; plus what they use to make and play sounds.

#include "capture/AudioRecorderService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtAudioInputDevices.h"
#include "platform/linux/QtAudioSampleSource.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/SettingsLauncher.h"
#include "platform/SystemWakeNotifier.h"
#include "settings/SettingsManager.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_threaded_mainloop;

namespace realcapture {

class NoAlerts final : public PermissionAlertPresenter {
public:
    QCoro::Task<bool> present(PermissionAlert) override { co_return false; }
};

class RealCaptureEnvironment {
public:
    // `folder`: a private folder for the recordings and the settings file.
    explicit RealCaptureEnvironment(const QString& folder);

    std::unique_ptr<AudioRecorderService> dictationRecorder();
    std::unique_ptr<AudioRecorderService> fileRecorder(const QString& path);

    QString folder;
    UserDefaults defaults;
    SettingsManager settings;
    SystemScheduler scheduler;
    QtAudioSampleSourceFactory sources;
    QtAudioInputDevices inputs;
    InMemoryFocusedTextReader accessibility;
    RecordingSettingsLauncher launcher;
    NoAlerts alerts;
    ManualWakeNotifier wake;
    LocalAudioLevelMonitor levelMonitor;
    PermissionService permissions;
};

// Runs the event loop until the task has finished or `timeoutMs` passed.
std::optional<bool> await(QCoro::Task<bool> task, int timeoutMs = 10000);
bool await(QCoro::Task<> task, int timeoutMs = 10000);
// Runs the event loop until `condition` holds or `timeoutMs` passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// Plays samples of the sound server's cache on a sink. Connected once, so playing is one message
// to the server: the sound starts within a few milliseconds of play().
class PulseSamplePlayer {
public:
    PulseSamplePlayer();
    ~PulseSamplePlayer();
    PulseSamplePlayer(const PulseSamplePlayer&) = delete;
    PulseSamplePlayer& operator=(const PulseSamplePlayer&) = delete;

    bool isConnected() const { return m_connected; }
    // Loads a WAV file into the cache under `name` (through pactl).
    static bool upload(const QString& wavFile, const QString& name);
    void play(const QString& name, const QString& sink);

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
};

// The position of the first sample louder than `threshold` (0 to 1 of full scale), in
// milliseconds from the start, and how long the sound lasts from there until the first 20 ms
// quieter than the threshold; nothing when the file holds no such sample.
struct SoundSpan {
    double onsetMs;
    double lengthMs;
};
std::optional<SoundSpan> findSound(const std::vector<qint16>& samples, int sampleRate, double threshold);

// Whether the span holds one steady sine of `frequency` Hz from end to end: measured over blocks
// of two periods, its phase never jumps and its level never falls below a third of its loudest,
// as they would where audio was dropped, repeated or a hole filled.
bool isUnbrokenTone(const std::vector<qint16>& samples, int sampleRate, double frequency, const SoundSpan& span);

// Root mean square level of the samples in dBFS.
double rmsDecibels(const std::vector<qint16>& samples);

} // namespace realcapture
