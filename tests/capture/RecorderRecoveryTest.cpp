// The dictation recorder's recovery on capture streams that fail on cue: the start with three
// attempts, the restart of a recording that stops by itself, the short-recording rule, and
// pre-warming at creation and after a wake.
#include "CaptureTestSupport.h"

#include "capture/AudioFileRecorder.h"

#include <gtest/gtest.h>

#include <QDir>

using testsupport::CaptureEnvironment;
using testsupport::CaptureLogLines;
using Step = GeneratedAudioSourceFactory::Step;
using Plan = GeneratedAudioSource::Plan;

namespace {

Step noStream()
{
    return {false, {}};
}

Step refusingStream()
{
    Plan plan;
    plan.starts = false;
    return {true, plan};
}

Step streamFailingAfter(qint64 ms)
{
    Plan plan;
    plan.failAfterMs = ms;
    return {true, plan};
}

Step workingStream()
{
    return {true, {}};
}

QCoro::Task<> stopAndMark(AudioRecorderService* recorder, bool* done)
{
    co_await recorder->stopRecording();
    *done = true;
}

QStringList attemptLines(int count)
{
    QStringList lines;
    for (int attempt = 1; attempt <= count; ++attempt)
        lines.append(QStringLiteral("Recording attempt %1 of 3").arg(attempt));
    return lines;
}

} // namespace

TEST(RecorderRecoveryTest, TheStartTakesUpToThreeAttemptsAHundredMillisecondsApart)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool started;
        int attempts;
        std::optional<AudioRecorderError> error;
        qint64 tookMs; // the 25 ms pause, then 100 ms after each attempt but a failing last one
    };
    const std::vector<Case> cases = {
        {"works at once", {workingStream()}, true, 1, std::nullopt, 125},
        {"no stream, then refused, then works", {noStream(), refusingStream(), workingStream()}, true, 3, std::nullopt, 325},
        {"three refusals", {refusingStream(), refusingStream(), refusingStream()}, false, 3, AudioRecorderError::recordingFailed, 225},
        {"refused twice, then no stream", {refusingStream(), refusingStream(), noStream()}, false, 3, AudioRecorderError::setupFailed, 225},
        // The third attempt's recording ends within its 100 ms: a fourth is not tried.
        {"refused twice, then stops at once", {refusingStream(), refusingStream(), streamFailingAfter(50)}, false, 3,
         AudioRecorderError::setupFailed, 325},
        // Stopping 50 ms in, the recording is restarted by the start's own check, by the start-up
        // check and by the short-recording rule: all three attempts go.
        {"stops within the first 100 ms, then works", {streamFailingAfter(50)}, true, 3, std::nullopt, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        CaptureLogLines log;
        for (const Step& step : c.steps)
            env.sources.queue(step);
        auto recorder = env.dictationRecorder();
        const qint64 askedAt = env.scheduler.nowMs();
        EXPECT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(c.started));
        EXPECT_EQ(recorder->isRecording(), c.started);
        EXPECT_EQ(recorder->restartAttempts(), c.attempts);
        EXPECT_EQ(recorder->recordingError(), c.error);
        EXPECT_EQ(log.from(QStringLiteral("startBatchRecordingWithRetry()")), attemptLines(c.attempts));
        EXPECT_EQ(env.scheduler.nowMs() - askedAt, c.tookMs);
        if (c.started)
            env.finish(recorder->stopRecording());
    }
}

TEST(RecorderRecoveryTest, ARecordingThatStopsByItselfEarlyIsStartedAgain)
{
    struct Case {
        const char* name;
        bool automaticRecovery;
        qint64 failAfterMs; // after the start returned
        bool userStopFirst;
        bool restarted;
        int attempts;
    };
    const std::vector<Case> cases = {
        // 0.2 s after the capture began: the start-up check and the short-recording rule each
        // restart it; the second restart takes the last attempt.
        {"fails at 0.2 s", true, 100, false, true, 3},
        // 0.4 s: too long for the short-recording rule, still early for the start-up check.
        {"fails at 0.4 s", true, 300, false, true, 2},
        {"fails at 0.6 s", true, 500, false, false, 1},
        {"fails at 0.2 s during a stop's tail", true, 100, true, false, 1},
        {"fails at 0.2 s without recovery", false, 200, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        Plan plan;
        // The failure is timed from the capture's start, which the dictation's start returns
        // 100 ms after.
        plan.failAfterMs = c.failAfterMs + (c.automaticRecovery ? 100 : 0);
        env.sources.queue({true, plan});
        auto recorder = c.automaticRecovery ? env.dictationRecorder() : env.meetingRecorder(env.folder.filePath(QStringLiteral("m.wav")));
        ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));

        bool stopped = false;
        if (c.userStopFirst)
            stopAndMark(recorder.get(), &stopped);
        env.scheduler.advance(c.failAfterMs);
        env.scheduler.advance(400);

        EXPECT_EQ(env.sources.createCount(), c.restarted ? 1 + (c.attempts - 1) : 1);
        EXPECT_EQ(recorder->isRecording(), c.restarted && !c.userStopFirst);
        EXPECT_EQ(recorder->restartAttempts(), c.attempts);
        if (c.restarted) {
            EXPECT_TRUE(recorder->audioRecorder()->isRecording());
            EXPECT_EQ(recorder->recordingError(), std::nullopt);
            // The file holds only what the last attempt recorded.
            env.finish(recorder->stopRecording());
            const double seconds = double(testsupport::readWavInfo(recorder->tempFilePath()).frames) / 16000.0;
            EXPECT_LT(seconds, 0.4 + 1.25 + 0.1);
        } else if (c.userStopFirst) {
            EXPECT_FALSE(recorder->userInitiatedStop());
        } else {
            EXPECT_EQ(recorder->recordingError(), std::optional<AudioRecorderError>(AudioRecorderError::recordingFailed));
        }
        env.scheduler.advance(1500);
        if (c.userStopFirst) {
            EXPECT_TRUE(stopped);
        }
    }
}

TEST(RecorderRecoveryTest, PreWarmingPreparesAStreamFiveSecondsAfterCreationAndAfterAWake)
{
    CaptureEnvironment env;
    auto recorder = env.dictationRecorder();
    env.scheduler.advance(4990);
    EXPECT_FALSE(recorder->isPreWarmingComplete());
    env.scheduler.advance(20);
    ASSERT_TRUE(recorder->isPreWarmingComplete());
    ASSERT_NE(recorder->preWarmedRecorder(), nullptr);
    EXPECT_EQ(recorder->preWarmedRecorder()->settings().sampleRate, 44100.0);
    EXPECT_FALSE(recorder->preWarmedRecorder()->isRecording());
    // The scratch file is gone at once.
    EXPECT_EQ(QDir(env.recordingsFolder).entryList(QDir::Files), QStringList());

    env.wake.wake();
    EXPECT_FALSE(recorder->isPreWarmingComplete());
    env.scheduler.advance(4990);
    EXPECT_EQ(recorder->preWarmedRecorder(), nullptr);
    env.scheduler.advance(20);
    EXPECT_NE(recorder->preWarmedRecorder(), nullptr);

    // The first start releases it; the flag stays.
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    env.scheduler.settle();
    EXPECT_EQ(recorder->preWarmedRecorder(), nullptr);
    EXPECT_TRUE(recorder->isPreWarmingComplete());
    env.finish(recorder->stopRecording());
}

TEST(RecorderRecoveryTest, NoPreWarmingWithoutAMicrophoneOrWithoutRecovery)
{
    CaptureEnvironment env;
    env.inputs.setInputNames({});
    auto dictation = env.dictationRecorder();
    auto meeting = env.meetingRecorder(env.folder.filePath(QStringLiteral("m.wav")));
    env.scheduler.advance(6000);
    meeting->metaObject(); // keeps the meeting recorder alive through the wait
    env.wake.wake();
    env.scheduler.advance(6000);

    EXPECT_FALSE(dictation->isPreWarmingComplete());
    EXPECT_FALSE(meeting->isPreWarmingComplete());
    EXPECT_EQ(env.sources.createCount(), 0);
    EXPECT_EQ(QDir(env.recordingsFolder).entryList(QDir::Files), QStringList());
}
