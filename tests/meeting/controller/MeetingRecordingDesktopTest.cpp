// A meeting recorded for real inside the desktop session: two spoken sentences with a pause
// between them are played into the null sink, recorded from its microphone through the meeting's
// controller, transcribed by the on-device pipeline (with the test recogniser standing in for the
// model) and saved into the transcript file and a real History; a meeting recorded by a
// process that is killed is shown as interrupted at the next start and transcribed then.
#include "CaptureTestSupport.h"
#include "RealCapture.h"
#include "StoreEnvironment.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingRetranscription.h"
#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"
#include "recognition/engine/ScriptedSpeechRecognizer.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using namespace realcapture;

namespace {

double probedSeconds(const QString& path)
{
    return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .value_or(QString())
        .trimmed()
        .toDouble();
}

// Asks ffprobe for the codec name, sample rate and channel count as one comma-separated line. A
// 16-bit little-endian mono file at 16 kHz reads "pcm_s16le,16000,1". An empty string means
// ffprobe could not run or could not read the file.
QString probedStream(const QString& path)
{
    return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), path})
        .value_or(QString())
        .trimmed();
}

// Plays a file to its end through paplay on the device named qv_null, which is where these tests
// record from. It succeeds only if the player stops within 20 s and exits with code 0; a player
// still running at the deadline counts as a failure.
bool play(const QString& file)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("qv_null"), file});
    return waitFor([&] { return player.state() == QProcess::NotRunning; }, 20000) && player.exitCode() == 0;
}

// Builds the one result the scripted recogniser hands back. Each word becomes a token whose text
// is U+2581 followed by the word; it lasts 0.3 s, and starts are 0.4 s apart. From a start of 0.5,
// four words span 0.5–0.8, 0.9–1.2, 1.3–1.6 and 1.7–2.0 s. The text gets a space before every
// word, so it begins with one, and every token has confidence 1.0.
SpeechRecognitionResult words(const QStringList& spoken, double start)
{
    SpeechRecognitionResult result;
    std::vector<TokenTiming> tokens;
    for (const QString& word : spoken) {
        tokens.push_back(TokenTiming{QStringLiteral("\u2581") + word, 0, start, start + 0.3, 1.0F});
        result.text += QLatin1Char(' ') + word;
        start += 0.4;
    }
    result.tokenTimings = tokens;
    return result;
}

// A real History in a private folder, saving audio with its entries.
struct History {
    // Members are built in declaration order. So stores exists before configuration() reads its
    // folder, and before the database, storage, manager and saver are built, each on the ones
    // before it. Reordering the fields below would hand a constructor a dependency that is not
    // built yet.
    History()
        : store(*stores.database)
        , storage(store, configuration())
        , history(store, storage, stores.worker, stores.time.clock())
        , saver(storage, history)
    {
    }
    LocalStorageConfiguration configuration()
    {
        LocalStorageConfiguration result(stores.folder.filePath(QStringLiteral("recordings")), stores.folder.filePath(QStringLiteral("models")));
        // With audio saving on, the History entry keeps a copy of the run's audio, which the first
        // test probes through audioFileURL.
        result.saveAudioFiles = true;
        return result;
    }
    testsupport::StoreEnvironment stores;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
    LocalTranscriptionManager history;
    MeetingRecordingHistory saver;
};

// The on-device pass with the test recogniser, and the History save.
MeetingSessionController::Settings settingsFor(std::shared_ptr<ScriptedSpeechRecognizer> recognizer, const QString& modelFolder, History& history)
{
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    // The hook's parameters are taken by value, so the coroutine frame owns the folder, the names
    // and the cancellation across its suspension. The recogniser and the model folder are captured
    // by value for the same reason. The whole pass is handed to MeetingRetranscription with the
    // test recogniser.
    settings.transcribeRecording = [recognizer, modelFolder](QString meetingFolder, QStringList names,
                                                             MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
        QCoro::Task<QList<MeetingTranscriptSegment>> work =
            MeetingRetranscription::retranscribeSavedMeetingAudio(recognizer, meetingFolder, names, modelFolder, std::move(cancelled));
        co_return co_await work;
    };
    // Only a pointer to the saver is captured, so the History must outlive the controller. Both
    // tests declare their History before the controller, and locals are destroyed in reverse
    // order.
    MeetingRecordingHistory* saver = &history.saver;
    settings.saveHistoryRecording = [saver](QUuid id, QString text, QString audio, double duration, QString title) -> QCoro::Task<bool> {
        QCoro::Task<bool> saving = saver->saveMeetingRecordingToHistory(id, text, audio, duration, title);
        co_return co_await saving;
    };
    return settings;
}

} // namespace

TEST(MeetingRecordingDesktopTest, ARecordedRunReachesTheTranscriptAndTheHistory)
{
    testsupport::TempFolder folder;
    const QString first = folder.filePath(QStringLiteral("first.wav"));
    const QString second = folder.filePath(QStringLiteral("second.wav"));
    // espeak-ng writes each sentence to its own WAV file; the second one uses another voice
    // variant, so the two sentences sound unlike each other.
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), first, QStringLiteral("The budget is approved.")}));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us+f3"), QStringLiteral("-w"), second,
                                                  QStringLiteral("We meet again next week.")}));
    // The two sentences together set a floor: the recording holds both of them plus the pause, so
    // it must last longer than this sum. Requiring more than 2 s makes sure that both synthesis
    // and ffprobe worked.
    const double spoken = probedSeconds(first) + probedSeconds(second);
    ASSERT_GT(spoken, 2.0);

    History history;

    RealCaptureEnvironment env(folder.path());
    MeetingLibrary library(folder.filePath(QStringLiteral("meetings")));
    const QString modelFolder = folder.filePath(QStringLiteral("model"));
    QDir().mkpath(modelFolder);
    // The recogniser is scripted with the first sentence only, so the saved texts can be compared
    // exactly.
    auto recognizer = std::make_shared<ScriptedSpeechRecognizer>();
    // The run fits one chunk; the recogniser hears the two sentences there.
    recognizer->enqueueResult(words({QStringLiteral("The"), QStringLiteral("budget"), QStringLiteral("is"), QStringLiteral("approved.")}, 0.5));

    MeetingSessionController::Settings settings = settingsFor(recognizer, modelFolder, history);
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Weekly sync");
    session.company = QStringLiteral("North team");
    session.consentAcknowledged = true;
    MeetingSessionController controller(
        session, library,
        std::make_unique<MeetingAudioService>(env.settings,
                                              AudioRecorderService::Environment{env.permissions, env.inputs, env.sources, env.wake, env.levelMonitor,
                                                                                env.scheduler, folder.path(), QCoreApplication::applicationPid()}),
        env.scheduler, std::move(settings));

    ASSERT_TRUE(await(controller.startRecording()));
    ASSERT_TRUE(controller.isRecording()) << controller.errorMessage().value_or(QString()).toStdString();
    // The first sentence is played only once the recorder reports audio arriving, so the start of
    // the speech does not go into a source that is not yet being read.
    ASSERT_TRUE(waitFor([&] { return controller.audio().elapsedSeconds() > 0; }, 5000)) << "no audio captured";
    ASSERT_TRUE(play(first));
    // A pause of 0.8 s of recorded silence between the sentences, however slowly the audio comes.
    const double afterFirst = controller.audio().elapsedSeconds();
    ASSERT_TRUE(waitFor([&] { return controller.audio().elapsedSeconds() >= afterFirst + 0.8; }, 10000)) << "the recording stalled";
    ASSERT_TRUE(play(second));
    // Stopping also runs the transcription and the History save, hence the 60 s allowance.
    ASSERT_TRUE(await(controller.stopRecording(false), 60000));

    const MeetingSession& result = controller.session();
    // One start and one stop give exactly one run file.
    ASSERT_EQ(result.recordingFiles.size(), 1);
    const QString run = result.recordingFiles[0];
    const QString path = QDir(controller.meetingFolder()).filePath(run);
    EXPECT_EQ(probedStream(path), QStringLiteral("pcm_s16le,16000,1"));
    const double recorded = probedSeconds(path);
    EXPECT_GT(recorded, spoken);
    EXPECT_NEAR(result.durationSeconds, recorded, 0.1);
    // An RMS level above −40 dB over the whole file shows that the speech reached the recording
    // rather than silence.
    EXPECT_GT(rmsDecibels(testsupport::readWavSamples(path)), -40.0);

    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_EQ(result.status, QStringLiteral("Completed"));
    ASSERT_FALSE(result.transcript.isEmpty());
    QStringList texts;
    for (const MeetingTranscriptSegment& passage : result.transcript) {
        texts.append(passage.text);
        EXPECT_EQ(passage.speaker, QStringLiteral("Me"));
    }
    EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("The budget is approved."));
    QFile transcript(QDir(controller.meetingFolder()).filePath(QStringLiteral("meeting-transcript.txt")));
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    // The transcript file holds the title, the company and a blank line, then one "[mm:ss]
    // speaker: text" line per passage. The passage starting at 0.5 s shows as 00:00.
    EXPECT_EQ(transcript.readAll(), QByteArray("Weekly sync\nNorth team\n\n[00:00] Me: The budget is approved."));

    const QList<LocalTranscription> rows = history.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    // The History entry carries the id the meeting booked for this run.
    EXPECT_EQ(rows[0].id, result.recordingHistoryIDs->value(run));
    EXPECT_EQ(rows[0].text, QStringLiteral("The budget is approved."));
    EXPECT_EQ(rows[0].applicationContext, QStringLiteral("Meeting: Weekly sync"));
    ASSERT_TRUE(rows[0].audioFileURL);
    EXPECT_EQ(probedStream(*rows[0].audioFileURL), QStringLiteral("pcm_s16le,16000,1"));
    const std::vector<ScriptedSpeechRecognizer::Call> calls = recognizer->calls();
    // The recogniser's first call loads models from the folder handed to the pass, and its last
    // call releases them, with the transcription between them; hence at least three calls.
    ASSERT_GE(calls.size(), 3U);
    EXPECT_EQ(calls.front().kind, ScriptedSpeechRecognizer::Call::Kind::loadModels);
    EXPECT_EQ(calls.front().argument, modelFolder);
    EXPECT_EQ(calls.back().kind, ScriptedSpeechRecognizer::Call::Kind::release); // released after the pass
}

TEST(MeetingRecordingDesktopTest, AMeetingKilledWhileRecordingIsTakenUpAgain)
{
    testsupport::TempFolder folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, QStringLiteral("Everything said before the crash is kept.")}));
    const QString root = folder.filePath(QStringLiteral("meetings"));

    QProcess tool;
    // QV_MEETING_RECORD_TOOL names the recording tool's executable. The tool takes the library
    // folder and prints the new meeting's folder once recording runs.
    tool.start(QStringLiteral(QV_MEETING_RECORD_TOOL), {root});
    ASSERT_TRUE(tool.waitForStarted(5000));
    // Waits for the printed line or for the tool to end. If the tool ended without printing, the
    // line read is empty and the next check fails, showing the tool's error output.
    ASSERT_TRUE(waitFor([&] { return tool.canReadLine() || tool.state() == QProcess::NotRunning; }, 15000));
    const QString meetingFolder = QString::fromLocal8Bit(tool.readLine()).trimmed();
    ASSERT_FALSE(meetingFolder.isEmpty()) << tool.readAllStandardError().toStdString();
    const QStringList tracks = QDir(meetingFolder).entryList({QStringLiteral("microphone-*.wav")}, QDir::Files);
    ASSERT_EQ(tracks.size(), 1);
    const QString path = QDir(meetingFolder).filePath(tracks[0]);
    // Seconds of audio already written, worked out from the file size. The 44-byte WAV header is
    // taken off, and 32000 bytes make one second of 16 kHz mono 16-bit frames. For example, 160044
    // bytes give 5.0 s; anything under 44 bytes counts as 0.
    const auto onDiskSeconds = [&] { return std::max(0.0, double(QFileInfo(path).size() - 44) / 32000.0); };
    const double spoken = probedSeconds(speech);
    // Audio may already be on disk before the speech plays, so the kill threshold below counts
    // from this point.
    const double beforeSpeech = onDiskSeconds();
    ASSERT_TRUE(play(speech));
    // The kill comes once half a second of audio after the speech is on disk, however slowly the
    // recording process writes.
    ASSERT_TRUE(waitFor([&] { return onDiskSeconds() >= beforeSpeech + spoken + 0.5; }, 10000)) << onDiskSeconds() << " s on disk";
    tool.kill(); // SIGKILL: the file is never finished
    ASSERT_TRUE(tool.waitForFinished(5000));
    // SIGKILL ends the process as a crash, so nothing in it gets to finish or close the file.
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);

    // The file plays to within half a second of what was on disk at the kill.
    const double onDisk = onDiskSeconds();
    const testsupport::WavInfo info = testsupport::readWavInfo(path);
    ASSERT_GT(info.frames, 0);
    // The frame count read from the file may fall at most half a second short of what the byte
    // count showed at the kill.
    EXPECT_GE(double(info.frames) / 16000.0, onDisk - 0.5);
    // ffprobe must agree with that frame count to within 10 ms, so a player reads the same length.
    EXPECT_NEAR(probedSeconds(path), double(info.frames) / 16000.0, 0.01);
    EXPECT_GT(probedSeconds(path), spoken);

    // The next start shows the meeting as interrupted, with its file, and transcribes it.
    MeetingLibrary library(root);
    // A fresh library over the same root finds the one meeting the killed tool left behind.
    ASSERT_EQ(library.meetings().size(), 1);
    const MeetingSession found = library.meetings()[0];
    EXPECT_EQ(found.status, QStringLiteral("Interrupted"));
    EXPECT_EQ(found.recordingFiles, QList<QString>{tracks[0]});

    History history;
    const QString modelFolder = folder.filePath(QStringLiteral("model"));
    QDir().mkpath(modelFolder);
    auto recognizer = std::make_shared<ScriptedSpeechRecognizer>();
    // This recogniser is scripted with a shortened text for the single track, starting 0.2 s in.
    recognizer->enqueueResult(words({QStringLiteral("Everything"), QStringLiteral("is"), QStringLiteral("kept.")}, 0.2));
    RealCaptureEnvironment env(folder.path());
    MeetingSessionController controller(
        found, library,
        std::make_unique<MeetingAudioService>(env.settings,
                                              AudioRecorderService::Environment{env.permissions, env.inputs, env.sources, env.wake, env.levelMonitor,
                                                                                env.scheduler, folder.path(), QCoreApplication::applicationPid()}),
        env.scheduler, settingsFor(recognizer, modelFolder, history));
    EXPECT_EQ(controller.recordingStatusText(), QStringLiteral("Recording interrupted · check the warning"));
    // The saved track is transcribed through the same hooks as a normal stop, and this must finish
    // within 60 s.
    ASSERT_TRUE(await(controller.transcribeSavedRecordings(found.recordingFiles), 60000));

    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_EQ(controller.session().transcribedRecordingFiles, QList<QString>{tracks[0]});
    EXPECT_EQ(controller.session().historySavedRecordingFiles, QList<QString>{tracks[0]});
    // The meeting's duration matches the track's frame count at 16 kHz to within 10 ms.
    EXPECT_NEAR(controller.session().durationSeconds, double(info.frames) / 16000.0, 0.01);
    const QList<LocalTranscription> rows = history.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text, QStringLiteral("Everything is kept."));
}
