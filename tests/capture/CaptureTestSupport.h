#pragma once

// What a capture test needs: the recorder's whole environment made of doubles (a manual clock,
// generated capture streams, a fixed device list, a wake notifier the test triggers), a private
// recordings folder, and the log lines of the capture area.

#include "TestSupport.h"

#include "capture/AudioRecorderService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "platform/ManualScheduler.h"
#include "platform/UserDefaults.h"
#include "platform/AudioInputDevices.h"
#include "platform/GeneratedAudioSource.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/SettingsLauncher.h"
#include "platform/SystemWakeNotifier.h"
#include "settings/SettingsManager.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace testsupport {

// Answers every alert with the choice a test sets and remembers the alerts shown.
class ScriptedAlertPresenter final : public PermissionAlertPresenter {
public:
    QCoro::Task<bool> present(PermissionAlert alert) override
    {
        shown.append(alert.messageText);
        co_return chooseOpenSettings;
    }
    bool chooseOpenSettings = false;
    QStringList shown;
};

// Collects the lines of the qv.capture category, with the operation that wrote each.
class CaptureLogLines {
public:
    CaptureLogLines();
    ~CaptureLogLines();
    CaptureLogLines(const CaptureLogLines&) = delete;
    CaptureLogLines& operator=(const CaptureLogLines&) = delete;

    // The messages written by `function` ("startRecording()"), in order.
    QStringList from(const QString& function) const;
    QStringList messages() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous;
};

class CaptureEnvironment {
public:
    CaptureEnvironment();

    AudioRecorderService::Environment environment(qint64 processId = 4242);
    std::unique_ptr<AudioRecorderService> dictationRecorder(qint64 processId = 4242);
    std::unique_ptr<AudioRecorderService> meetingRecorder(const QString& file);

    // Moves the clock on until the task has finished (at most `limitMs`); its result.
    template<typename T>
    std::optional<T> finish(QCoro::Task<T> task, qint64 limitMs = 20000);
    bool finish(QCoro::Task<> task, qint64 limitMs = 20000);

    TempFolder folder;
    QString recordingsFolder;
    UserDefaults defaults;
    SettingsManager settings;
    ManualScheduler scheduler;
    GeneratedAudioSourceFactory sources;
    FixedAudioInputDevices inputs;
    InMemoryFocusedTextReader accessibility;
    RecordingSettingsLauncher launcher;
    ScriptedAlertPresenter alerts;
    ManualWakeNotifier wake;
    LocalAudioLevelMonitor levelMonitor;
    PermissionService permissions;
};

namespace detail {
template<typename T>
QCoro::Task<> store(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}
QCoro::Task<> storeDone(QCoro::Task<> task, std::shared_ptr<bool> done);
} // namespace detail

template<typename T>
std::optional<T> CaptureEnvironment::finish(QCoro::Task<T> task, qint64 limitMs)
{
    auto out = std::make_shared<std::optional<T>>();
    detail::store(std::move(task), out);
    for (qint64 waited = 0; !out->has_value() && waited <= limitMs; waited += 5)
        scheduler.advance(5);
    return *out;
}

// Frames and format of a WAV file read back with libsndfile; frames -1 when unreadable.
struct WavInfo {
    qint64 frames = -1;
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
};
WavInfo readWavInfo(const QString& path);
// The samples of a mono 16-bit file.
std::vector<qint16> readWavSamples(const QString& path);

} // namespace testsupport
