// One whole dictation on the real layers of the desktop session: the hold-to-record shortcut
// pressed and released with XTest, spoken words played into the sound server's null sink while it
// is held, recorded from its microphone, recognised, saved to the history in the real database,
// and pasted into the separate paste-target program in front; and the microphone started at the
// press while an application on the accessibility bus does not answer.
#include "DictationFixture.h"
#include "PasteTargetProcess.h"
#include "PocketsphinxSpeechRecognizer.h"
#include "RealCapture.h"
#include "StalledPeerDictation.h"

#include "app/AudioRecorderDictationRecorder.h"
#include "capture/WavFileWriter.h"
#include "names/NotificationNames.h"
#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/X11HotKeyGrabber.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XTestKeystrokeSender.h"

#include <gtest/gtest.h>

#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using testsupport::waitUntil;

namespace {

const QString spokenRecording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

void key(KeySym keysym, bool down)
{
    Display* display = X11Session::display();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    XFlush(display);
}

// The 16 kHz mono 16-bit samples of `raw` as a WAV file.
bool writeWav(const QString& raw, const QString& wav)
{
    QFile input(raw);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = input.readAll();
    std::vector<std::int16_t> samples(std::size_t(data.size() / 2));
    std::memcpy(samples.data(), data.constData(), samples.size() * sizeof(std::int16_t));
    WavFileWriter writer;
    if (!writer.open(wav, 16000, 1) || !writer.write(samples.data(), std::int64_t(samples.size())))
        return false;
    writer.close();
    return true;
}

} // namespace

TEST(DictationDesktop, HeldShortcutSpeechBecomesPastedTextAndAHistoryRow)
{
    ASSERT_TRUE(QFileInfo::exists(spokenRecording)) << "pocketsphinx-testdata is missing";
    // The desktop's accessibility off, as the session starts it, whatever a test before left: the
    // dictation reads no selection.
    ASSERT_TRUE(stalledpeer::setAccessibilityEnabled(false));
    dictationtest::DictationStores stores([] { return std::make_unique<PocketsphinxSpeechRecognizer>(); });
    QDir().mkpath(stores.modelsFolder());
    ASSERT_TRUE(QFile::link(QString::fromLatin1(PocketsphinxSpeechRecognizer::defaultModelFolder), stores.installedModelFolder()));
    ASSERT_TRUE(stores.selectParakeet());

    const QString speech = stores.env.folder.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(writeWav(spokenRecording, speech));
    ASSERT_TRUE(realcapture::PulseSamplePlayer::upload(speech, QStringLiteral("qv_dictation_speech")));
    realcapture::PulseSamplePlayer player;
    ASSERT_TRUE(player.isConnected());

    PasteTargetProcess target;
    ASSERT_TRUE(target.start()) << target.errors().toStdString();
    ASSERT_TRUE(target.command(QStringLiteral("set-clipboard"), QStringLiteral("clipboard-set")));

    // The capture, shortcut and delivery layers of the desktop.
    realcapture::RealCaptureEnvironment capture(stores.env.folder.filePath(QStringLiteral("capture")));
    std::unique_ptr<AudioRecorderService> microphone = capture.dictationRecorder();
    AudioRecorderDictationRecorder recorder(*microphone);
    X11HotKeyGrabber grabber;
    HotKeyCenter hotKeys(stores.env.defaults, grabber);
    KeyboardShortcutService shortcuts(hotKeys, systemClock());
    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    X11FrontmostApplication frontmost;
    AtspiFocusedTextReader accessibility;
    ClipboardService clipboard(capture.settings, stores.env.defaults, pasteboard, keystrokes, frontmost);
    ClipboardService::resetSharedState();
    // The paste's decision waits for the target's read, however long a loaded machine makes it.
    clipboard.scheduleAfter = [base = clipboard.scheduleAfter](double seconds, std::function<void()> block) {
        base(seconds == ClipboardService::restoreDecisionLatest ? 30.0 : seconds, std::move(block));
    };
    TranscriptionService selection(pasteboard, keystrokes, accessibility, frontmost);
    FakeSoundEffectLibrary soundLibrary;
    SoundEffectService sounds(stores.env.defaults, soundLibrary, stores.env.folder.path());
    UnifiedRecordingCoordinator recordingState;
    dictationtest::RecordingAlerts alerts;
    dictationtest::Observed observed;
    AppCoordinator coordinator(AppCoordinator::Services{stores.env.defaults, stores.env.notifications, capture.scheduler, capture.settings,
                                                        recorder, clipboard, selection, shortcuts, capture.permissions, sounds,
                                                        recordingState, stores.localTranscription, *stores.models, stores.whisper,
                                                        stores.store, stores.parser, stores.toolSettings, alerts, stores.transcriber},
                               observed.environment());
    ASSERT_TRUE(shortcuts.holdToRecordRegistered());
    ASSERT_TRUE(waitUntil([&] { return microphone->isPreWarmingComplete(); }, 8000)) << "the recorder did not pre-warm";
    ASSERT_TRUE(waitUntil([&] { return pasteboard.text() == QStringLiteral("earlier text"); }));

    // Hold Control+period; speak once the recording runs; release after the speech.
    key(XK_Control_L, true);
    key(XK_period, true);
    ASSERT_TRUE(waitUntil([&] { return coordinator.appState() == AppState::recording() && recorder.elapsedSeconds() > 0.2; }, 10000));
    const double playedAt = recorder.elapsedSeconds();
    player.play(QStringLiteral("qv_dictation_speech"), QStringLiteral("qv_null"));
    // Held until the recording has taken in the whole speech and a little more, however slowly the
    // machine records.
    const double speechSeconds = double(QFileInfo(spokenRecording).size()) / 32000.0;
    ASSERT_TRUE(waitUntil([&] { return recorder.elapsedSeconds() >= playedAt + speechSeconds + 0.3; }, 30000));
    key(XK_period, false);
    key(XK_Control_L, false);

    ASSERT_TRUE(waitUntil([&] { return !coordinator.transcribedText().isEmpty(); }, 60000))
        << "state " << int(coordinator.appState().kind()) << " " << coordinator.appState().text().toStdString();
    const QString delivered = coordinator.transcribedText();
    EXPECT_TRUE(delivered.contains(QStringLiteral("forward"), Qt::CaseInsensitive)) << delivered.toStdString();
    EXPECT_TRUE(target.waitForFieldText(delivered + QLatin1Char(' '), 10000)) << delivered.toStdString();

    // The raw words are the history row, with the recording kept beside it; the clipboard the
    // user had before comes back.
    const QList<LocalTranscription> rows = stores.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().text.contains(QStringLiteral("forward"))) << rows.first().text.toStdString();
    ASSERT_TRUE(rows.first().audioFileURL);
    EXPECT_TRUE(QFileInfo::exists(*rows.first().audioFileURL));
    EXPECT_GE(stores.env.scalar("SELECT word_count FROM activity_stats WHERE id = 1"), 3);
    EXPECT_TRUE(waitUntil([&] { return pasteboard.text() == QStringLiteral("earlier text"); }, 5000));
    EXPECT_TRUE(alerts.shown.isEmpty());
    realcapture::run(QStringLiteral("pactl"), {QStringLiteral("remove-sample"), QStringLiteral("qv_dictation_speech")});
}

// An application on the accessibility bus that has stopped answering: the microphone records
// from the press on, before the look-up of the selection has answered. The look-up's calls wait
// until the test lets the application answer, however long the recorder takes to start.
TEST(DictationDesktop, TheMicrophoneStartsBeforeAStalledAccessibilityPeerAnswers)
{
    stalledpeer::StalledPeer peer;
    ASSERT_TRUE(peer.start()) << "the paste target did not register on the accessibility bus";
    testsupport::TempFolder folder;
    stalledpeer::Dictation d(folder.path(), std::chrono::minutes(2));
    ASSERT_TRUE(d.modelReady);
    ASSERT_TRUE(waitUntil([&] { return d.microphone->isPreWarmingComplete(); }, 8000)) << "the recorder did not pre-warm";

    d.grabber.press(d.holdToRecord());
    ASSERT_TRUE(waitUntil([&] { return d.firstSampleRecorded(); }, 10000));
    ASSERT_TRUE(peer.resume());
    ASSERT_TRUE(waitUntil([&] { return d.accessibility.answeredNs->load() != 0; }, 60000)) << "the look-up never answered";
    EXPECT_FALSE(d.lookUpAnsweredAtStart);
    EXPECT_LT(d.recordingStartedNs, d.accessibility.answeredNs->load());

    // The coordinator takes the recording for its own once the recorder's start has answered; the
    // cancel is one of a recording.
    ASSERT_TRUE(waitUntil([&] { return d.coordinator->appState() == AppState::recording(); }));
    d.stores.env.notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest), {},
                                    {{QLatin1String(NotificationUserInfoKeys::userCancelled), true}});
    EXPECT_TRUE(waitUntil([&] { return d.coordinator->appState() == AppState::idle() && !d.microphone->isRecording(); }, 10000))
        << "state " << d.coordinator->appState().text().toStdString() << ", recording " << d.microphone->isRecording();
}
