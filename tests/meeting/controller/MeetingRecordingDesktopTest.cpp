// A meeting recorded for real inside the desktop session: two spoken sentences with a pause
// between them are played into the null sink, recorded from its microphone through the meeting's
// controller, transcribed by the on-device pipeline (with the test recogniser standing in for the
// model) and saved into the transcript file and a real History.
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
#include <QProcess>

#include <gtest/gtest.h>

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

QString probedStream(const QString& path)
{
    return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), path})
        .value_or(QString())
        .trimmed();
}

bool play(const QString& file)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("qv_null"), file});
    return waitFor([&] { return player.state() == QProcess::NotRunning; }, 20000) && player.exitCode() == 0;
}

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

} // namespace

TEST(MeetingRecordingDesktopTest, ARecordedRunReachesTheTranscriptAndTheHistory)
{
    testsupport::TempFolder folder;
    const QString first = folder.filePath(QStringLiteral("first.wav"));
    const QString second = folder.filePath(QStringLiteral("second.wav"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), first, QStringLiteral("The budget is approved.")}));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us+f3"), QStringLiteral("-w"), second,
                                                  QStringLiteral("We meet again next week.")}));
    const double spoken = probedSeconds(first) + probedSeconds(second);
    ASSERT_GT(spoken, 2.0);

    testsupport::StoreEnvironment stores;
    LocalTranscriptionDatabase store(*stores.database);
    LocalStorageConfiguration configuration(stores.folder.filePath(QStringLiteral("recordings")), stores.folder.filePath(QStringLiteral("models")));
    configuration.saveAudioFiles = true;
    LocalStorageManager storage(store, configuration);
    LocalTranscriptionManager history(store, storage, stores.worker, stores.time.clock());
    MeetingRecordingHistory saver(storage, history);

    RealCaptureEnvironment env(folder.path());
    MeetingLibrary library(folder.filePath(QStringLiteral("meetings")));
    const QString modelFolder = folder.filePath(QStringLiteral("model"));
    QDir().mkpath(modelFolder);
    auto recognizer = std::make_shared<ScriptedSpeechRecognizer>();
    // The run fits one chunk; the recogniser hears the two sentences there.
    recognizer->enqueueResult(words({QStringLiteral("The"), QStringLiteral("budget"), QStringLiteral("is"), QStringLiteral("approved.")}, 0.5));

    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    settings.transcribeRecording = [recognizer, modelFolder](QString meetingFolder, QStringList names) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
        QCoro::Task<QList<MeetingTranscriptSegment>> work =
            MeetingRetranscription::retranscribeSavedMeetingAudio(recognizer, meetingFolder, names, modelFolder);
        co_return co_await work;
    };
    settings.saveHistoryRecording = [&saver](QUuid id, QString text, QString audio, double duration, QString title) -> QCoro::Task<bool> {
        QCoro::Task<bool> saving = saver.saveMeetingRecordingToHistory(id, text, audio, duration, title);
        co_return co_await saving;
    };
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
    ASSERT_TRUE(waitFor([&] { return controller.audio().elapsedSeconds() > 0; }, 5000)) << "no audio captured";
    ASSERT_TRUE(play(first));
    waitFor([] { return false; }, 800);
    ASSERT_TRUE(play(second));
    ASSERT_TRUE(await(controller.stopRecording(false), 60000));

    const MeetingSession& result = controller.session();
    ASSERT_EQ(result.recordingFiles.size(), 1);
    const QString run = result.recordingFiles[0];
    const QString path = QDir(controller.meetingFolder()).filePath(run);
    EXPECT_EQ(probedStream(path), QStringLiteral("pcm_s16le,16000,1"));
    const double recorded = probedSeconds(path);
    EXPECT_GT(recorded, spoken);
    EXPECT_NEAR(result.durationSeconds, recorded, 0.1);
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
    EXPECT_EQ(transcript.readAll(), QByteArray("Weekly sync\nNorth team\n\n[00:00] Me: The budget is approved."));

    const QList<LocalTranscription> rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, result.recordingHistoryIDs->value(run));
    EXPECT_EQ(rows[0].text, QStringLiteral("The budget is approved."));
    EXPECT_EQ(rows[0].applicationContext, QStringLiteral("Meeting: Weekly sync"));
    ASSERT_TRUE(rows[0].audioFileURL);
    EXPECT_EQ(probedStream(*rows[0].audioFileURL), QStringLiteral("pcm_s16le,16000,1"));
    const std::vector<ScriptedSpeechRecognizer::Call> calls = recognizer->calls();
    ASSERT_GE(calls.size(), 3U);
    EXPECT_EQ(calls.front().kind, ScriptedSpeechRecognizer::Call::Kind::loadModels);
    EXPECT_EQ(calls.front().argument, modelFolder);
    EXPECT_EQ(calls.back().kind, ScriptedSpeechRecognizer::Call::Kind::release); // released after the pass
}
