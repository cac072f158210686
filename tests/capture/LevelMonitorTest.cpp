// The level meter's smoothing against a table of readings, the decibels of the file recorder's
// meters, and the level monitor's sampling.
#include "CaptureTestSupport.h"

#include "capture/AudioFileRecorder.h"
#include "capture/RecordingLevelMeter.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cmath>
#include <limits>
#include <optional>

using testsupport::CaptureEnvironment;

TEST(LevelMonitorTest, TheMeterSmoothsReadingsIntoLevels)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float start;
        std::vector<float> powers; // the same power for the average and the peak
        float expected;
    };
    const std::vector<Case> cases = {
        {"-18 dB from 0, one reading", 0.0F, {-18.0F}, 0.28F},
        {"-18 dB from 0, two readings", 0.0F, {-18.0F, -18.0F}, 0.4816F},
        {"above -18 dB aims at 1", 0.0F, {0.0F}, 0.28F},
        {"silence from 1", 1.0F, {-160.0F}, 0.83F},
        {"-50 dB from 1", 1.0F, {-50.0F}, 0.83F},
        {"-34 dB aims at the middle", 0.0F, {-34.0F}, 0.28F * 0.5F},
        {"at its target a level stays", 0.5F, {-34.0F}, 0.5F},
        {"positive infinity counts as silence", 1.0F, {inf}, 0.83F},
        {"not a number counts as silence", 1.0F, {nan}, 0.83F},
        {"negative infinity counts as silence", 0.01F, {-inf}, 0.0083F},
        {"under 0.002 becomes 0", 0.0024F, {-160.0F}, 0.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLevelMeter meter{c.start, c.start};
        for (float power : c.powers)
            meter.update(true, power, power);
        EXPECT_NEAR(meter.level, c.expected, 1e-5);
        EXPECT_NEAR(meter.peak, c.expected, 1e-5);
    }

    // From 1, silence reaches exactly 0 and stays there.
    RecordingLevelMeter meter{1.0F, 1.0F};
    int readings = 0;
    while (meter.level > 0.0F && readings < 100) {
        meter.update(true, -160.0F, -160.0F);
        ++readings;
    }
    EXPECT_EQ(meter.level, 0.0F);
    EXPECT_EQ(readings, 34);

    // Average and peak move independently; an inactive reading clears both.
    meter.update(true, -160.0F, -18.0F);
    EXPECT_EQ(meter.level, 0.0F);
    EXPECT_NEAR(meter.peak, 0.28F, 1e-6);
    meter.update(false, -18.0F, -18.0F);
    EXPECT_EQ(meter.level, 0.0F);
    EXPECT_EQ(meter.peak, 0.0F);
}

TEST(LevelMonitorTest, TheRecorderMetersSamplesInDecibelsOfFullScale)
{
    struct Case {
        const char* name;
        GeneratedAudioSource::Generator generator;
        float average;
        float peak;
    };
    const std::vector<Case> cases = {
        {"silence", GeneratedAudioSource::silence(), -160.0F, -160.0F},
        {"full-scale sine", GeneratedAudioSource::sine(1000.0, 1.0, 16000), -3.01F, -0.0003F},
        {"sine at a tenth", GeneratedAudioSource::sine(1000.0, 0.1, 16000), -23.01F, -20.0F},
        {"constant half scale", [](qint64) { return qint16(16384); }, -6.02F, -6.02F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        GeneratedAudioSource::Plan plan;
        plan.generator = c.generator;
        env.sources.queue({true, plan});
        auto recorder = env.meetingRecorder(env.folder.filePath(QStringLiteral("m.wav")));
        ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
        AudioFileRecorder* fileRecorder = recorder->audioRecorder();
        env.scheduler.advance(100);
        fileRecorder->updateMeters();
        EXPECT_NEAR(fileRecorder->averagePower(0), c.average, 0.02);
        EXPECT_NEAR(fileRecorder->peakPower(0), c.peak, 0.02);
        // No new samples: the last values stay.
        fileRecorder->updateMeters();
        EXPECT_NEAR(fileRecorder->averagePower(0), c.average, 0.02);
        env.finish(recorder->stopRecording());
    }
}

TEST(LevelMonitorTest, TheMonitorSamplesTheRecorderWhileItRecords)
{
    CaptureEnvironment env;
    LocalAudioLevelMonitor& monitor = env.levelMonitor;

    // Idle: stopping only resets the values.
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_FALSE(monitor.hasTimer());

    monitor.startMonitoring();
    monitor.startMonitoring();
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_TRUE(monitor.hasTimer());
    EXPECT_EQ(monitor.findChildren<QTimer*>().size(), 1);

    // Without a recorder every sample is 0.
    monitor.updateLevels();
    EXPECT_EQ(monitor.currentLevel(), 0.0F);

    // A sine at a tenth of full scale: -23 dB average (target 0.7), -20 dB peak (target 0.84).
    GeneratedAudioSource::Plan plan;
    plan.generator = GeneratedAudioSource::sine(1000.0, 0.1, 16000);
    env.sources.queue({true, plan});
    auto recorder = env.dictationRecorder();
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    ASSERT_EQ(monitor.audioRecorder(), recorder->audioRecorder());
    QList<float> published;
    QObject::connect(&monitor, &LocalAudioLevelMonitor::currentLevelChanged, [&](float level) { published.append(level); });
    env.scheduler.advance(40);
    monitor.updateLevels();
    env.scheduler.advance(40);
    monitor.updateLevels();
    const float target = RecordingLevelMeter::target(AudioFileRecorder::decibels(0.1 * 32767.0 / std::sqrt(2.0)));
    ASSERT_EQ(published.size(), 2);
    EXPECT_NEAR(published[0], 0.28F * target, 1e-3);
    EXPECT_NEAR(published[1], 0.28F * target + 0.28F * (target - 0.28F * target), 1e-3);
    EXPECT_NEAR(monitor.peakLevel(), 0.4816F * RecordingLevelMeter::target(-20.0F), 1e-3);

    // A recorder that stops makes the next sample publish zeros, still monitoring.
    recorder->setUserInitiatedStop(true);
    recorder->audioRecorder()->stop();
    monitor.updateLevels();
    EXPECT_EQ(monitor.currentLevel(), 0.0F);
    EXPECT_EQ(monitor.peakLevel(), 0.0F);
    EXPECT_TRUE(monitor.isMonitoring());

    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.hasTimer());
    EXPECT_FALSE(monitor.isMonitoring());
    env.scheduler.settle();
}

// A recorder that ends while the monitor samples it: a sound server's stream may run the event
// loop as it closes, so a sample can come while the recorder is being destroyed. It finds the
// recorder let go of (the dictation's recorder ending) or no longer recording (a file recorder
// ending on its own), never meters that are gone; the sanitizers end the test otherwise.
TEST(LevelMonitorTest, ASampleWhileARecorderEndsReadsNothingThatIsGone)
{
    for (const bool dictationRecorderEnds : {true, false}) {
        SCOPED_TRACE(dictationRecorderEnds ? "the dictation's recorder ends" : "its file recorder ends");
        CaptureEnvironment env;
        LocalAudioLevelMonitor& monitor = env.levelMonitor;
        std::optional<float> levelWhileClosing;
        GeneratedAudioSource::Plan plan;
        plan.generator = GeneratedAudioSource::sine(1000.0, 0.5, 16000);
        plan.whileClosing = [&] {
            monitor.updateLevels();
            levelWhileClosing = monitor.currentLevel();
        };
        env.sources.queue({true, plan});
        auto recorder = env.dictationRecorder();
        ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
        monitor.startMonitoring();
        env.scheduler.advance(40);
        monitor.updateLevels();
        ASSERT_GT(monitor.currentLevel(), 0.0F);

        if (dictationRecorderEnds)
            recorder.reset();
        else
            delete recorder->audioRecorder();
        ASSERT_TRUE(levelWhileClosing.has_value());
        EXPECT_EQ(*levelWhileClosing, 0.0F);
        EXPECT_EQ(monitor.audioRecorder(), nullptr);
        monitor.stopMonitoring();
    }
}
