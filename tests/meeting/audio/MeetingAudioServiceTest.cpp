/*
 * Exercises MeetingAudioService inside the shared capture environment, where generated audio
 * sources feed the recorder and a scheduler advanced by hand drives its timers. start and stop run
 * the service's asynchronous calls to completion and turn each result or error into a plain value.
 * Each test can then read status text, listed files, files on disk and callback order after moving
 * the clock. A separate test checks how input power maps to a meter level.
 */
#include "CaptureTestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingTrackFile.h"
#include "meeting/model/MeetingAudioError.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using testsupport::CaptureEnvironment;

namespace {

class MeetingAudioServiceTest : public ::testing::Test {
protected:
    // service is declared after env, so env is fully built before its settings and environment
    // reach the service. The default plan makes every source produce a generated sine unless a
    // test queues another plan or replaces this default.
    MeetingAudioServiceTest()
        : service(env.settings, env.environment())
    {
        GeneratedAudioSource::Plan plan;
        plan.generator = GeneratedAudioSource::sine(440, 0.5, 16000);
        env.sources.setDefaultPlan(plan);
    }

    QString meetingFolder() const { return env.folder.filePath(QStringLiteral("meetings/ABC")); }

    // The start's error text, or "started".
    QString start()
    {
        // The outcome is held by both the caller and the coroutine, so it can still be read after
        // the task ends.
        auto outcome = std::make_shared<QString>();
        // Service, folder and outcome are parameters rather than captures: a coroutine's
        // parameters are copied into its frame, while the captures of a temporary lambda would be
        // gone once it suspends.
        auto run = [](MeetingAudioService& service, QString folder, std::shared_ptr<QString> outcome) -> QCoro::Task<bool> {
            try {
                co_await service.start(folder);
                *outcome = QStringLiteral("started");
            } catch (const MeetingAudioError& error) {
                *outcome = error.localizedDescription();
            }
            co_return true;
        };
        env.finish(run(service, meetingFolder(), outcome));
        return *outcome;
    }

    // A stop that never finishes gives {"unfinished"}, which fails any comparison with a real file
    // list instead of passing for an empty one.
    QStringList stop() { return env.finish(service.stop()).value_or(QStringList{QStringLiteral("unfinished")}); }

    CaptureEnvironment env;
    MeetingAudioService service;
};

} // namespace

TEST_F(MeetingAudioServiceTest, ARunRecordsOnePrivateTrackInTheMeetingFolder)
{
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Ready to record"));
    ASSERT_EQ(start(), QStringLiteral("started"));
    EXPECT_TRUE(service.isRecording());
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Recording"));
    ASSERT_EQ(service.recordingFiles().size(), 1);
    const QString name = service.recordingFiles()[0];
    // Expects "microphone-", then an upper-case UUID, then ".wav".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^microphone-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.wav$")).match(name).hasMatch()) << name.toStdString();
    const QString path = meetingFolder() + QLatin1Char('/') + name;
    EXPECT_TRUE(QFileInfo::exists(path));
    // Masking with 0x0777 drops Qt's owner flags and keeps the user, group and other flags, so the
    // file must be readable and writable by the user alone, and the folder also enterable by the
    // user alone.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(meetingFolder()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    env.scheduler.advance(2000);
    // After 2000 ms of scheduler time more than 1.5 s must be counted, and while recording the
    // elapsed time equals the captured audio time.
    EXPECT_GT(service.elapsedSeconds(), 1.5);
    EXPECT_EQ(service.capturedAudioSeconds(), service.elapsedSeconds());
    EXPECT_GT(service.microphoneLevel(), 0.5);

    // A second start changes nothing.
    const double elapsed = service.elapsedSeconds();
    EXPECT_EQ(start(), QStringLiteral("A recording is already starting or running."));
    EXPECT_TRUE(service.isRecording());
    EXPECT_EQ(service.recordingFiles(), QStringList{name});
    EXPECT_GE(service.elapsedSeconds(), elapsed);

    EXPECT_EQ(stop(), QStringList{name});
    EXPECT_FALSE(service.isRecording());
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Recording saved"));
    EXPECT_EQ(service.microphoneLevel(), 0);
    const testsupport::WavInfo info = testsupport::readWavInfo(path);
    ASSERT_GT(info.frames, 16000);
    EXPECT_EQ(info.sampleRate, 16000);
    EXPECT_EQ(info.channels, 1);
    // After stop the elapsed time comes from the saved file: its frames divided by 16000.
    EXPECT_DOUBLE_EQ(service.elapsedSeconds(), static_cast<double>(info.frames) / 16000);

    // The next run gets a new file.
    ASSERT_EQ(start(), QStringLiteral("started"));
    EXPECT_NE(service.recordingFiles(), QStringList{name});
    EXPECT_EQ(service.elapsedSeconds(), 0);
    stop();
}

TEST_F(MeetingAudioServiceTest, StopWithoutARun)
{
    EXPECT_EQ(stop(), QStringList());
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Recording saved"));
}

TEST_F(MeetingAudioServiceTest, ARecorderThatStopsByItselfEndsTheRun)
{
    GeneratedAudioSource::Plan failing;
    failing.generator = GeneratedAudioSource::sine(440, 0.5, 16000);
    failing.failAfterMs = 1000;
    env.sources.queue({true, failing});
    QStringList events;
    service.setOnError([&](const QString& text) { events.append(QStringLiteral("error: ") + text); });
    service.setOnRecordingFinished([&](const QStringList& files) { events.append(QStringLiteral("finished: ") + files.join(QLatin1Char(','))); });

    ASSERT_EQ(start(), QStringLiteral("started"));
    const QString name = service.recordingFiles()[0];
    env.scheduler.advance(1500);
    EXPECT_FALSE(service.isRecording());
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Recording stopped unexpectedly; captured audio is saved"));
    // The error callback runs before the finished callback, and the finished callback gets the
    // run's single file.
    EXPECT_EQ(events, (QStringList{QStringLiteral("error: Recording stopped unexpectedly; captured audio is saved"),
                                   QStringLiteral("finished: ") + name}));
    EXPECT_EQ(stop(), QStringList{name});
    // More than 8000 frames means over half a second of the audio captured before the source
    // failed at 1000 ms was kept.
    EXPECT_GT(testsupport::readWavInfo(meetingFolder() + QLatin1Char('/') + name).frames, 8000);
}

TEST_F(MeetingAudioServiceTest, ATimeStandingStillForMoreThanThreeSecondsEndsTheRun)
{
    GeneratedAudioSource::Plan silentStream;
    silentStream.generator = GeneratedAudioSource::silence();
    silentStream.chunkMs = 60000; // no audio arrives
    env.sources.queue({true, silentStream});
    int errors = 0;
    service.setOnError([&](const QString&) { ++errors; });

    ASSERT_EQ(start(), QStringLiteral("started"));
    env.scheduler.advance(3000);
    EXPECT_TRUE(service.isRecording());
    EXPECT_EQ(errors, 0);
    // At 3000 ms the run is still alive. One more heartbeat interval takes the stall past three
    // seconds and ends the run with exactly one error.
    env.scheduler.advance(MeetingAudioService::heartbeatIntervalMs);
    EXPECT_FALSE(service.isRecording());
    EXPECT_EQ(errors, 1);
    env.scheduler.advance(2000);
    EXPECT_EQ(errors, 1); // the heartbeat ended with the run
}

TEST_F(MeetingAudioServiceTest, ARefusedStartListsOnlyAFileThatExists)
{
    GeneratedAudioSource::Plan refusing;
    refusing.starts = false;
    refusing.prepares = false;
    env.sources.setDefaultPlan(refusing);
    EXPECT_EQ(start(), QStringLiteral("Microphone recording could not start. Check Quillvoice's microphone permission and input device."));
    EXPECT_EQ(service.statusMessage(), QStringLiteral("Recording did not start"));
    EXPECT_FALSE(service.isRecording());
    EXPECT_FALSE(service.isStarting());
    // An empty list passes this loop; only a file that is listed has to exist.
    for (const QString& file : service.recordingFiles())
        EXPECT_TRUE(QFileInfo::exists(meetingFolder() + QLatin1Char('/') + file));
}

TEST_F(MeetingAudioServiceTest, QuittingDuringARunLeavesACompleteFile)
{
    ASSERT_EQ(start(), QStringLiteral("started"));
    env.scheduler.advance(1000);
    const QString path = meetingFolder() + QLatin1Char('/') + service.recordingFiles()[0];
    // Called directly, not through finish: the recorder must be stopped and the header complete
    // when it returns, so durationSeconds can read the file and agree with its frame count.
    service.handleApplicationWillTerminate();
    EXPECT_FALSE(service.recorder()->isRecording());
    const testsupport::WavInfo info = testsupport::readWavInfo(path);
    EXPECT_GT(info.frames, 8000);
    ASSERT_TRUE(meetingtrack::durationSeconds(path));
    EXPECT_DOUBLE_EQ(*meetingtrack::durationSeconds(path), static_cast<double>(info.frames) / 16000);
}

TEST(MeetingAudioLevelTest, PowerToLevel)
{
    // The cases pin -60 dB and lower to 0, 0 dB and higher to 1, and -30 dB to 0.5. NaN and
    // negative infinity give 0.
    const QList<std::pair<double, double>> cases = {
        {-60, 0}, {-30, 0.5}, {0, 1}, {6, 1}, {-120, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [power, level] : cases)
        EXPECT_DOUBLE_EQ(MeetingAudioService::levelForPower(power), level) << power;
}
