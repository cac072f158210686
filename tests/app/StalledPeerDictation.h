#pragma once

// A dictation on the desktop session's real microphone and accessibility bus, with an application
// on the bus that has stopped answering: the paste target program, stopped (SIGSTOP) once its
// field is focused and registered, so that every call to it waits for the bus's time-out, or until
// it is resumed. The reader of the focused element notes when its look-up answers; the recorder,
// when it starts. The rest of the coordinator's services are the in-memory doubles. Used by the
// desktop test and by the press-to-first-sample benchmark.
#include "DictationFixture.h"
#include "PasteTargetProcess.h"
#include "RealCapture.h"

#include "app/AudioRecorderDictationRecorder.h"
#include "capture/AudioFileRecorder.h"
#include "platform/linux/AtspiFocusedTextReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <memory>
#include <optional>

namespace stalledpeer {

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The AT-SPI reader, with the time (monotonic) at which its latest look-up answered. Its calls wait
// `callTimeout` for an answer, the application's time when none is given.
class WatchedFocusedTextReader final : public FocusedTextReader {
public:
    explicit WatchedFocusedTextReader(std::optional<std::chrono::milliseconds> callTimeout)
        : m_reader(callTimeout ? std::make_unique<AtspiFocusedTextReader>(*callTimeout) : std::make_unique<AtspiFocusedTextReader>())
    {
    }
    QFuture<bool> isTrusted() override { return m_reader->isTrusted(); }
    QFuture<std::optional<FocusedTextElement>> focusedElement() override
    {
        answeredNs->store(0);
        ++asked;
        return m_reader->focusedElement().then([answered = answeredNs](std::optional<FocusedTextElement> element) {
            answered->store(monotonicNs());
            return element;
        });
    }
    int asked = 0;
    // 0 while the latest look-up has not answered.
    std::shared_ptr<std::atomic<qint64>> answeredNs = std::make_shared<std::atomic<qint64>>(0);

private:
    std::unique_ptr<AtspiFocusedTextReader> m_reader;
};

// Switches the desktop's accessibility on or off (org.a11y.Status IsEnabled); true when set.
inline bool setAccessibilityEnabled(bool enabled)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

// The paste target, registered on the accessibility bus, then stopped until it is resumed or the
// end; the desktop's accessibility is on meanwhile, as for a user whose selection is read.
class StalledPeer {
public:
    ~StalledPeer()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
        setAccessibilityEnabled(false);
    }
    bool start()
    {
        if (!setAccessibilityEnabled(true) || !m_target.start())
            return false;
        AtspiFocusedTextReader reader;
        // Registered once the bus hands its focused field out.
        if (!realcapture::waitFor(
                [&] {
                    QFuture<std::optional<FocusedTextElement>> element = reader.focusedElement();
                    element.waitForFinished();
                    return element.result().has_value();
                },
                20000))
            return false;
        m_pid = m_target.processId();
        return m_pid > 0 && ::kill(pid_t(m_pid), SIGSTOP) == 0;
    }
    // Lets it answer again.
    bool resume() { return m_pid > 0 && ::kill(pid_t(m_pid), SIGCONT) == 0; }

private:
    PasteTargetProcess m_target;
    qint64 m_pid = 0;
};

// The coordinator over the real microphone recorder and the watched AT-SPI reader, whose calls wait
// `callTimeout` for an answer (the application's time when none is given).
struct Dictation {
    explicit Dictation(const QString& folder, std::optional<std::chrono::milliseconds> callTimeout = std::nullopt)
        : stores([] { return std::make_unique<dictationtest::GatedRecognizer>(std::make_shared<dictationtest::GatedRecognizer::Control>()); })
        , capture(folder)
        , microphone(capture.dictationRecorder())
        , recorder(*microphone)
        , hotKeys(stores.env.defaults, grabber)
        , shortcuts(hotKeys, systemClock())
        , accessibility(callTimeout)
        , clipboard(capture.settings, stores.env.defaults, pasteboard, keystrokes, frontmost)
        , selection(pasteboard, keystrokes, accessibility, frontmost)
        , sounds(stores.env.defaults, soundLibrary, stores.env.folder.path())
    {
        ClipboardService::resetSharedState();
        QDir().mkpath(stores.installedModelFolder());
        modelReady = stores.selectParakeet();
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{stores.env.defaults, stores.env.notifications, capture.scheduler, capture.settings, recorder,
                                     clipboard, selection, shortcuts, capture.permissions, sounds, recordingState,
                                     stores.localTranscription, *stores.models, stores.whisper, stores.store, stores.parser,
                                     stores.toolSettings, alerts, stores.transcriber},
            observed.environment());
        QObject::connect(microphone.get(), &AudioRecorderService::isRecordingChanged, microphone.get(), [this](bool recording) {
            if (recording && recordingStartedNs == 0) {
                recordingStartedNs = monotonicNs();
                lookUpAnsweredAtStart = accessibility.answeredNs->load() != 0;
            }
        });
    }
    ~Dictation()
    {
        coordinator.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    GlobalShortcut holdToRecord() const
    {
        return hotKeys.shortcut(QLatin1String(KeyboardShortcutService::holdToRecord)).value_or(GlobalShortcut{});
    }
    // The first captured audio is in the file of the running recording.
    bool firstSampleRecorded() const
    {
        const AudioFileRecorder* file = microphone->audioRecorder();
        return microphone->isRecording() && file && file->currentTime() > 0.0;
    }

    dictationtest::DictationStores stores;
    realcapture::RealCaptureEnvironment capture;
    std::unique_ptr<AudioRecorderService> microphone;
    AudioRecorderDictationRecorder recorder;
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys;
    KeyboardShortcutService shortcuts;
    InMemoryPasteboard pasteboard;
    RecordingKeystrokeSender keystrokes;
    FixedFrontmostApplication frontmost;
    WatchedFocusedTextReader accessibility;
    ClipboardService clipboard;
    TranscriptionService selection;
    FakeSoundEffectLibrary soundLibrary;
    SoundEffectService sounds;
    UnifiedRecordingCoordinator recordingState;
    dictationtest::RecordingAlerts alerts;
    dictationtest::Observed observed;
    std::unique_ptr<AppCoordinator> coordinator;
    bool modelReady = false;
    qint64 recordingStartedNs = 0;
    bool lookUpAnsweredAtStart = false;
};

} // namespace stalledpeer
