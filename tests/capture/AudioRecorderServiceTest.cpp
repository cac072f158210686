// The microphone recorder on generated capture streams and a manual clock: start, stop with its
// tail, the target file, validation, clean-up of stale recordings, and the level monitor hand-over.
#include "CaptureTestSupport.h"

#include "capture/AudioFileRecorder.h"
#include "capture/RecordingsFolder.h"
#include "capture/WavFileWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sndfile.h>

#include <unistd.h>

using testsupport::CaptureEnvironment;
using testsupport::CaptureLogLines;

namespace {

// Writes exactly size zero bytes, truncating any earlier content. This gives a file of a chosen
// size that holds no WAV data.
void writeBytes(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, '\0'));
}

// Starts a stop without the caller waiting for it. Because the task runs up to its first
// suspension at once, *done becomes true only when the whole stop, tail included, has finished, so
// a test can act while the stop is still in progress.
QCoro::Task<> stopAndMark(AudioRecorderService* recorder, bool* done)
{
    co_await recorder->stopRecording();
    *done = true;
}

} // namespace

// The dictation recorder writes recording-<pid>.wav in the recordings folder, and the meeting
// recorder writes to the path it was given. The file is 16 kHz mono 16-bit PCM that neither group
// nor others may read.
TEST(AudioRecorderServiceTest, RecordsSixteenKilohertzMonoIntoTheProcessFileAndKeepsTheTailAfterStop)
{
    struct Case {
        bool automaticRecovery;
        // Audio in the file when the stop is asked for two seconds after the start returned: the
        // dictation's start returns 0.1 s after the capture began, and its stop adds the tail.
        double expectedSeconds;
    };
    // Worked numbers: a dictation expects 0.1 + 2.0 + 1.25 = 3.35 s, which is 53,600 frames, and a
    // meeting expects 2.0 s, which is 32,000 frames, each within one millisecond.
    for (const Case& c : {Case{true, 0.1 + 2.0 + 1.25}, Case{false, 2.0}}) {
        SCOPED_TRACE(c.automaticRecovery ? "dictation" : "meeting");
        CaptureEnvironment env;
        const QString meetingFile = env.folder.filePath(QStringLiteral("meeting/microphone-1.wav"));
        auto recorder = c.automaticRecovery ? env.dictationRecorder(777) : env.meetingRecorder(meetingFile);
        const QString expectedFile = c.automaticRecovery ? QDir(env.recordingsFolder).filePath(QStringLiteral("recording-777.wav")) : meetingFile;
        EXPECT_EQ(recorder->tempFilePath(), expectedFile);

        ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
        EXPECT_TRUE(recorder->isRecording());
        EXPECT_EQ(recorder->recordingError(), std::nullopt);
        ASSERT_NE(recorder->audioRecorder(), nullptr);
        EXPECT_TRUE(recorder->audioRecorder()->isMeteringEnabled());

        // The scheduler is manual, so audio is generated only as time is advanced here.
        env.scheduler.advance(2000);
        const qint64 stopAskedAt = env.scheduler.nowMs();
        ASSERT_TRUE(env.finish(recorder->stopRecording()));
        const double stopTook = double(env.scheduler.nowMs() - stopAskedAt) / 1000.0;
        // finish drives the scheduler until the task completes, so the scheduler time spent equals
        // the tail: 1.25 s for a dictation and none for a meeting.
        EXPECT_NEAR(stopTook, c.automaticRecovery ? 1.25 : 0.0, 0.01);
        // settle runs the queued follow-up work; isRecording turns false only after that work
        // runs.
        env.scheduler.settle();
        EXPECT_FALSE(recorder->isRecording());

        const std::optional<QString> file = recorder->validateRecordingFile();
        ASSERT_EQ(file, std::optional<QString>(expectedFile));
        const testsupport::WavInfo info = testsupport::readWavInfo(*file);
        EXPECT_EQ(info.sampleRate, 16000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_NEAR(double(info.frames) / 16000.0, c.expectedSeconds, 0.001);
        // Both the group and other read bits must be clear.
        EXPECT_EQ(QFileInfo(*file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }
}

// A start while already recording returns true but creates no new source or file recorder.
// restartAttempts still reads 1 after the two starts.
TEST(AudioRecorderServiceTest, ASecondStartWhileRecordingChangesNothing)
{
    CaptureEnvironment env;
    auto recorder = env.dictationRecorder();
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    AudioFileRecorder* first = recorder->audioRecorder();
    const int created = env.sources.createCount();

    EXPECT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    EXPECT_EQ(recorder->audioRecorder(), first);
    EXPECT_EQ(env.sources.createCount(), created);
    EXPECT_EQ(recorder->restartAttempts(), 1);
    env.finish(recorder->stopRecording());
}

// With an empty input list, the start fails with setupFailed before any source is created or the
// target file appears. No alert is shown; the error is left on the recorder for its caller.
TEST(AudioRecorderServiceTest, WithoutAMicrophoneTheStartFailsWithSetupFailed)
{
    CaptureEnvironment env;
    env.inputs.setInputNames({});
    auto recorder = env.dictationRecorder();
    EXPECT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(false));
    EXPECT_EQ(recorder->recordingError(), std::optional<AudioRecorderError>(AudioRecorderError::setupFailed));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(env.sources.createCount(), 0);
    EXPECT_FALSE(QFile::exists(recorder->tempFilePath()));
    EXPECT_TRUE(env.alerts.shown.isEmpty());
}

TEST(AudioRecorderServiceTest, TheTargetIsReplacedNeverWrittenThroughALink)
{
    CaptureEnvironment env;
    auto recorder = env.dictationRecorder();
    const QString victim = env.folder.filePath(QStringLiteral("victim.txt"));
    writeBytes(victim, 10);
    // The target path is pre-created as a symbolic link to another file. Recording must leave that
    // file at its 10 bytes and put a regular file in the link's place.
    ASSERT_TRUE(QFile::link(victim, recorder->tempFilePath()));

    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    env.scheduler.advance(500);
    env.finish(recorder->stopRecording());

    EXPECT_EQ(QFileInfo(victim).size(), 10);
    EXPECT_FALSE(QFileInfo(recorder->tempFilePath()).isSymLink());
    // 0.1 s of start, 0.5 s advanced and the 1.25 s tail make about 1.85 s, well over one second
    // of frames.
    EXPECT_GT(testsupport::readWavInfo(recorder->tempFilePath()).frames, 16000);
}

// Stopping an idle recorder returns within 5 ms, marks the stop as user-initiated and logs one
// line. A second stop during the first stop's tail also returns within 5 ms without cutting the
// tail short: the first stop still completes once 1300 ms have passed, beyond its 1.25 s tail.
TEST(AudioRecorderServiceTest, StoppingWhileIdleOrDuringTheTailReturnsAtOnce)
{
    CaptureEnvironment env;
    CaptureLogLines log;
    auto recorder = env.dictationRecorder();

    const qint64 before = env.scheduler.nowMs();
    EXPECT_TRUE(env.finish(recorder->stopRecording()));
    EXPECT_LE(env.scheduler.nowMs() - before, 5);
    EXPECT_TRUE(recorder->userInitiatedStop());
    EXPECT_EQ(log.from(QStringLiteral("stopRecording()")), QStringList{QStringLiteral("Stopping recording")});

    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    // A new start clears the user-initiated flag left by the idle stop.
    EXPECT_FALSE(recorder->userInitiatedStop());
    bool firstDone = false;
    stopAndMark(recorder.get(), &firstDone);
    env.scheduler.advance(300);
    EXPECT_TRUE(recorder->isStopping());
    const qint64 secondAskedAt = env.scheduler.nowMs();
    EXPECT_TRUE(env.finish(recorder->stopRecording()));
    EXPECT_LE(env.scheduler.nowMs() - secondAskedAt, 5);
    EXPECT_FALSE(firstDone);
    env.scheduler.advance(1000);
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(recorder->isRecording());
}

// A missing file and a header-only WAV are refused. For zero-filled files, size alone decides: 499
// bytes fails and 500 bytes passes, even though neither holds valid audio.
TEST(AudioRecorderServiceTest, ValidationRefusesMissingAndTooSmallFiles)
{
    CaptureEnvironment env;
    auto recorder = env.dictationRecorder();
    const QString target = recorder->tempFilePath();

    // A WAV header without audio.
    const auto headerOnly = [&] {
        // Opening for writing and closing without any frames leaves only a WAV header.
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(QFile::encodeName(target).constData(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
    };

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"missing file", [] {}, false},
        {"header only", headerOnly, false},
        {"499 bytes", [&] { writeBytes(target, 499); }, false},
        {"500 bytes", [&] { writeBytes(target, 500); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, so a file left by the previous case cannot affect the
        // result.
        QFile::remove(target);
        c.prepare();
        EXPECT_EQ(recorder->validateRecordingFile().has_value(), c.accepted);
    }
}

// A recording left by a dictation whose process ended is taken over to be transcribed; only a
// file that holds no audio is removed. Files of running processes, links and other names stay.
TEST(AudioRecorderServiceTest, CreationTakesOverInterruptedRecordingsAndRemovesOnlyFilesWithoutAudio)
{
    CaptureEnvironment env;
    const QDir folder(env.recordingsFolder);
    // The parent process is certainly alive, so its pid stands for a recording whose owner still
    // runs.
    const qint64 running = qint64(::getppid());
    const qint64 ownPid = 4242;
    const qint64 finished = 2147480000; // no such process
    const QString elsewhere = env.folder.filePath(QStringLiteral("elsewhere.wav"));
    writeBytes(elsewhere, 600);

    enum class Fate { stays, removed, claimed };
    struct Entry {
        QString name;
        bool holdsAudio;
        Fate fate;
    };
    // Names follow recording-<pid>, optionally with -n and .wav. Audio files of ended owners are
    // claimed. Audio-less files of ended owners are removed, even without the .wav extension.
    // Files of live owners stay, as do names whose pid part is empty, non-numeric or too large,
    // and names with another prefix.
    const std::vector<Entry> entries = {
        {QStringLiteral("recording-%1.wav").arg(ownPid), true, Fate::claimed},
        {QStringLiteral("recording-%1.wav").arg(finished), true, Fate::claimed},
        {QStringLiteral("recording-%1-3.wav").arg(finished), true, Fate::claimed},
        {QStringLiteral("recording-%1-1.wav").arg(ownPid), true, Fate::claimed},
        {QStringLiteral("recording-%1").arg(finished - 2), false, Fate::removed},
        {QStringLiteral("recording-%1.wav").arg(finished - 3), false, Fate::removed},
        {QStringLiteral("recording-%1.wav").arg(running), true, Fate::stays},
        {QStringLiteral("recording-%1-2.wav").arg(running), true, Fate::stays},
        {QStringLiteral("recording-.wav"), false, Fate::stays},
        {QStringLiteral("recording-12ab.wav"), false, Fate::stays},
        {QStringLiteral("recording-99999999999.wav"), false, Fate::stays},
        {QStringLiteral("notes.wav"), true, Fate::stays},
    };
    // 1600 samples are 0.1 s at 16 kHz. Each claimed file must report exactly this frame count.
    const std::vector<std::int16_t> samples(1600, 1000);
    for (const Entry& entry : entries) {
        if (entry.holdsAudio) {
            WavFileWriter writer;
            ASSERT_TRUE(writer.open(folder.filePath(entry.name), 16000, 1));
            ASSERT_TRUE(writer.write(samples.data(), std::int64_t(samples.size())));
        } else {
            // 600 zero bytes is a file of some size that is no WAV, so the scan treats it as
            // holding no audio.
            writeBytes(folder.filePath(entry.name), 600);
        }
    }
    // A header without frames, as a process ended at once leaves it.
    const QString headerOnly = folder.filePath(QStringLiteral("recording-%1.wav").arg(finished - 4));
    {
        WavFileWriter writer;
        ASSERT_TRUE(writer.open(headerOnly, 16000, 1));
    }
    // A link named like an ended process's recording: both the link and its target must survive
    // the scan.
    const QString link = folder.filePath(QStringLiteral("recording-%1.wav").arg(finished - 1));
    ASSERT_TRUE(QFile::link(elsewhere, link));

    // A recorder with its own file takes nothing.
    auto meeting = env.meetingRecorder(env.folder.filePath(QStringLiteral("meeting.wav")));
    for (const Entry& entry : entries)
        EXPECT_TRUE(folder.exists(entry.name)) << entry.name.toStdString();
    EXPECT_TRUE(meeting->interruptedRecordings().isEmpty());

    // Building a dictation recorder for pid 4242 runs the scan. Claimed files are renamed to
    // recording-4242-n.wav, which is why their old names vanish.
    auto recorder = env.dictationRecorder(ownPid);
    // (This process's own earlier claim keeps its name.)
    for (const Entry& entry : entries) {
        // Skipped because its fate is claimed but its name does not change, so the existence check
        // would not match.
        if (entry.name != QStringLiteral("recording-%1-1.wav").arg(ownPid)) {
            EXPECT_EQ(folder.exists(entry.name), entry.fate == Fate::stays) << entry.name.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(headerOnly));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere));

    // Every claimed one is named after this process, holds its audio and is answered once.
    const QStringList claimed = recorder->interruptedRecordings();
    // Four entries are claimed. Equal set and list sizes show that no file is listed twice.
    EXPECT_EQ(claimed.size(), qsizetype(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.fate == Fate::claimed; })));
    EXPECT_EQ(QSet<QString>(claimed.begin(), claimed.end()).size(), claimed.size());
    for (const QString& path : claimed) {
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("recording-%1-").arg(ownPid))) << path.toStdString();
        EXPECT_EQ(RecordingsFolder::audioFrameCount(path), qint64(samples.size())) << path.toStdString();
    }

    // The dictation's own file goes once the dictation is done with it; the claimed ones stay.
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    recorder->discardRecordingFile();
    EXPECT_TRUE(QFile::exists(recorder->tempFilePath())) << "never while it records";
    env.finish(recorder->stopRecording());
    env.scheduler.settle();
    recorder->discardRecordingFile();
    EXPECT_FALSE(QFile::exists(recorder->tempFilePath()));
    for (const QString& path : claimed)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// A dictation that gives its recording up (cancelled, replaced or failed) leaves nothing behind,
// whenever the discard comes: while the recorder still records, during the stop's tail, when the
// stop returns and its queued calls have not run yet, after them, or when the capture ended by
// itself. The next start finds nothing to take over.
TEST(AudioRecorderServiceTest, ADiscardedRecordingGoesWhenItsRecorderStopsWhateverTheOrder)
{
    enum class Moment { whileRecording, duringTheTail, whenTheStopReturns, afterEverything, whenTheCaptureFails };
    struct Case {
        const char* name;
        Moment moment;
    };
    const Case cases[] = {
        {"while recording", Moment::whileRecording},
        {"during the stop's tail", Moment::duringTheTail},
        {"when the stop returns, before its queued calls", Moment::whenTheStopReturns},
        {"after the stop's queued calls", Moment::afterEverything},
        {"when the capture ends by itself", Moment::whenTheCaptureFails},
    };
    const qint64 endedProcess = 2147480001; // no such process: its file would be taken over
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        // The source fails after 2000 ms of capture. The 1000 ms advanced after the start plus the
        // 1500 ms advanced in the case carry it past that point.
        if (c.moment == Moment::whenTheCaptureFails) {
            GeneratedAudioSource::Plan plan;
            plan.generator = GeneratedAudioSource::sine(440, 0.3, 16000);
            plan.failAfterMs = 2000;
            env.sources.setDefaultPlan(plan);
        }
        auto recorder = env.dictationRecorder(endedProcess);
        ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
        env.scheduler.advance(1000);
        ASSERT_TRUE(QFile::exists(recorder->tempFilePath()));

        switch (c.moment) {
        case Moment::whileRecording:
            recorder->discardRecordingFile();
            EXPECT_TRUE(QFile::exists(recorder->tempFilePath())) << "never while it records";
            env.finish(recorder->stopRecording());
            break;
        case Moment::duringTheTail: {
            bool stopped = false;
            stopAndMark(recorder.get(), &stopped);
            env.scheduler.advance(500);
            ASSERT_TRUE(recorder->isStopping());
            recorder->discardRecordingFile();
            env.scheduler.advance(1000);
            EXPECT_TRUE(stopped);
            break;
        }
        case Moment::whenTheStopReturns: {
            bool discarded = false;
            // A coroutine lambda invoked on the spot. It discards the moment stopRecording resumes
            // it, before the queued work that clears isRecording has run.
            [](AudioRecorderService* r, bool* done) -> QCoro::Task<> {
                co_await r->stopRecording();
                EXPECT_TRUE(r->isRecording()) << "the flag turns false in a later turn";
                r->discardRecordingFile();
                *done = true;
            }(recorder.get(), &discarded);
            // Steps 5 ms at a time, for at most 400 steps or 2000 ms, so the discard happens right
            // when the stop completes rather than after one large jump.
            for (int i = 0; i < 400 && !discarded; ++i)
                env.scheduler.advance(5);
            EXPECT_TRUE(discarded);
            break;
        }
        case Moment::afterEverything:
            env.finish(recorder->stopRecording());
            env.scheduler.settle();
            EXPECT_FALSE(recorder->isRecording());
            recorder->discardRecordingFile();
            break;
        case Moment::whenTheCaptureFails: {
            // The recorder is the connection's context, so the handler is disconnected when the
            // recorder is destroyed.
            QObject::connect(recorder.get(), &AudioRecorderService::recordingErrorChanged, recorder.get(), [&recorder] {
                if (recorder->recordingError())
                    recorder->discardRecordingFile();
            });
            env.scheduler.advance(1500);
            EXPECT_EQ(recorder->recordingError(), std::optional<AudioRecorderError>(AudioRecorderError::recordingFailed));
            break;
        }
        }
        env.scheduler.settle();
        EXPECT_FALSE(recorder->isRecording());
        // Whatever the moment, the recordings folder ends empty once the recorder has stopped and
        // settled.
        EXPECT_EQ(QDir(env.recordingsFolder).entryList(QDir::Files), QStringList());

        recorder.reset();
        // A new recorder under another pid would claim any file left by the ended pid, so an empty
        // list shows that nothing was left behind.
        auto nextStart = env.dictationRecorder(4243);
        EXPECT_EQ(nextStart->interruptedRecordings(), QStringList());
    }

    // A start after a discard takes the file over: its own recording stays.
    CaptureEnvironment env;
    auto recorder = env.dictationRecorder(endedProcess);
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    env.scheduler.advance(1000);
    recorder->discardRecordingFile();
    env.finish(recorder->stopRecording());
    env.scheduler.settle();
    // The second start on the same recorder cancels the earlier discard: its new recording
    // survives stop and settle with more than one second of frames.
    ASSERT_EQ(env.finish(recorder->startRecording()), std::optional<bool>(true));
    env.scheduler.advance(1000);
    env.finish(recorder->stopRecording());
    env.scheduler.settle();
    EXPECT_GT(testsupport::readWavInfo(recorder->tempFilePath()).frames, 16000);
}

// Starting the meeting recorder leaves the monitor without a recorder. Starting the dictation
// attaches its file recorder, and after 100 ms of audio the level is positive. Stopping the
// dictation detaches it and resets the level to zero.
TEST(AudioRecorderServiceTest, OnlyTheDictationRecorderFeedsTheLevelMonitor)
{
    CaptureEnvironment env;
    env.levelMonitor.startMonitoring();

    auto meeting = env.meetingRecorder(env.folder.filePath(QStringLiteral("meeting.wav")));
    ASSERT_EQ(env.finish(meeting->startRecording()), std::optional<bool>(true));
    EXPECT_EQ(env.levelMonitor.audioRecorder(), nullptr);

    auto dictation = env.dictationRecorder();
    ASSERT_EQ(env.finish(dictation->startRecording()), std::optional<bool>(true));
    EXPECT_EQ(env.levelMonitor.audioRecorder(), dictation->audioRecorder());
    env.scheduler.advance(100);
    env.levelMonitor.updateLevels();
    EXPECT_GT(env.levelMonitor.currentLevel(), 0.0F);

    // Detaching a recorder the monitor does not hold leaves it alone; the meeting recorder never
    // touches it.
    meeting->detachLevelMonitor(meeting->audioRecorder());
    env.finish(meeting->stopRecording());
    env.scheduler.settle();
    EXPECT_EQ(env.levelMonitor.audioRecorder(), dictation->audioRecorder());

    env.finish(dictation->stopRecording());
    env.scheduler.settle();
    EXPECT_EQ(env.levelMonitor.audioRecorder(), nullptr);
    EXPECT_EQ(env.levelMonitor.currentLevel(), 0.0F);
    env.levelMonitor.stopMonitoring();
}

// Performs by hand a meeting stop's steps in this order: mark the stop as the user's, stop the
// file recorder, detach the monitor, then clear the recording flag. With no tail, one second of
// capture yields 1.0 s of frames within 0.03 s and sets no error.
TEST(AudioRecorderServiceTest, TheMeetingRecorderStopsImmediately)
{
    CaptureEnvironment env;
    auto meeting = env.meetingRecorder(env.folder.filePath(QStringLiteral("meeting.wav")));
    ASSERT_EQ(env.finish(meeting->startRecording()), std::optional<bool>(true));
    env.scheduler.advance(1000);

    meeting->setUserInitiatedStop(true);
    AudioFileRecorder* fileRecorder = meeting->audioRecorder();
    fileRecorder->stop();
    meeting->detachLevelMonitor(fileRecorder);
    meeting->setRecording(false);
    env.scheduler.settle();

    EXPECT_FALSE(meeting->isRecording());
    EXPECT_FALSE(fileRecorder->isRecording());
    EXPECT_EQ(meeting->recordingError(), std::nullopt);
    EXPECT_NEAR(double(testsupport::readWavInfo(meeting->tempFilePath()).frames) / 16000.0, 1.0, 0.03);
}
