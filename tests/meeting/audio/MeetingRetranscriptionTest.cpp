/*
 * Tests the saved-audio retranscription pass against a scripted recogniser that returns queued
 * results and records every call. The grouping test feeds token timings straight to
 * segmentsFromTokenTimings. The fixture tests write real WAV files into a temporary meeting folder
 * and call transcribe. They then read back the sample counts the recogniser was given, the
 * passages returned and whether a release was the last call. Further tests cover failures,
 * cancellation, progress reports and the asynchronous entry point.
 */
#include "AwaitTask.h"
#include "TestSupport.h"

#include "meeting/audio/MeetingRetranscription.h"
#include "meeting/model/MeetingAudioError.h"
#include "recognition/engine/ScriptedSpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace retranscription = MeetingRetranscription;

namespace {

// A 16 kHz mono 16-bit file: `silentSeconds` of silence, then a tone up to `seconds`.
void writeWav(const QString& path, double seconds, double silentSeconds = 0)
{
    // Rounds to whole frames: 45 s gives 720000 frames and 0.4 s gives 6400.
    const int frames = static_cast<int>(std::lround(seconds * 16000));
    QByteArray data;
    data.reserve(frames * 2);
    for (int frame = 0; frame < frames; ++frame) {
        // Frames before silentSeconds*16000 are zero; the rest follow sin(frame*0.1) scaled by
        // 8000, well inside the 16-bit range.
        const qint16 sample = frame < silentSeconds * 16000 ? 0 : static_cast<qint16>(8000 * std::sin(frame * 0.1));
        char bytes[2];
        qToLittleEndian(sample, bytes);
        data.append(bytes, 2);
    }
    auto le32 = [](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    auto le16 = [](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 2);
    };
    QFile file(path);
    // A failed ASSERT here returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The RIFF size is 36 plus the data: 4 bytes of "WAVE", the 24-byte fmt chunk and the 8-byte
    // data chunk header.
    file.write("RIFF" + le32(36 + data.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000) + le16(2)
               + le16(16) + "data" + le32(data.size()) + data);
}

TokenTiming token(const QString& text, double start, double end)
{
    return TokenTiming{text, 0, start, end, 1.0f};
}

SpeechRecognitionResult timed(std::vector<TokenTiming> tokens)
{
    SpeechRecognitionResult result;
    for (const TokenTiming& timing : tokens)
        result.text += timing.token;
    result.tokenTimings = std::move(tokens);
    return result;
}

// Each passage becomes "start-end speaker: text", so one string compares times, speaker and text
// together.
QStringList describe(const QList<MeetingTranscriptSegment>& passages)
{
    QStringList lines;
    for (const MeetingTranscriptSegment& passage : passages)
        lines.append(QStringLiteral("%1-%2 %3: %4").arg(passage.startTime).arg(passage.endTime).arg(passage.speaker, passage.text));
    return lines;
}

// Marks a token as the start of a word; a token without it joins the word before, as "Hel" and
// "lo" become "Hello".
const QString marker = QStringLiteral("\u2581");

class MeetingRetranscriptionTest : public ::testing::Test {
protected:
    // The model folder exists from the start because transcribe refuses a missing one, as the
    // failure test shows.
    MeetingRetranscriptionTest()
    {
        QDir().mkpath(meeting());
        QDir().mkpath(model());
    }
    QString meeting() const { return folder.filePath(QStringLiteral("meeting")); }
    QString model() const { return folder.filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml")); }
    QString file(const QString& name) const { return meeting() + QLatin1Char('/') + name; }

    std::vector<std::size_t> sampleCounts() const
    {
        std::vector<std::size_t> counts;
        for (const auto& call : recognizer.calls()) {
            if (call.kind == ScriptedSpeechRecognizer::Call::Kind::transcribeSamples)
                counts.push_back(call.sampleCount);
        }
        return counts;
    }
    // True only when at least one call was recorded and the last one was a release.
    bool released() const { return !recognizer.calls().empty() && recognizer.calls().back().kind == ScriptedSpeechRecognizer::Call::Kind::release; }

    testsupport::TempFolder folder;
    ScriptedSpeechRecognizer recognizer;
};

} // namespace

TEST(MeetingTokenGroupingTest, TokensBecomePassages)
{
    struct Case {
        const char* name;
        std::vector<TokenTiming> tokens;
        double duration;
        double skipBefore;
        QStringList expected;
    };
    // Every case uses speaker "Me" and a 10 s offset, so expected times are token times plus 10:
    // 0.1 becomes 10.1. A 0.7 s gap splits the second case, and "c" at 4.0 starts a new passage
    // though it follows "b" by 0.1 s. In the fifth case a 1 s skip drops "old" at 0.2 and a 1.5 s
    // duration drops "pad" at 1.7. "end" is cut from 1.6 to 1.5, giving 11.5.
    const QList<Case> cases = {
        {"one sentence", {token(marker + "Hello", 0.1, 0.2), token(marker + "world", 0.3, 0.4), token(".", 0.5, 0.6)}, 20, 0,
         {QStringLiteral("10.1-10.6 Me: Hello world.")}},
        {"a pause of 0.7 s before a word start",
         {token(marker + "One", 0.0, 0.5), token(marker + "two", 1.2, 1.5)}, 20, 0,
         {QStringLiteral("10-10.5 Me: One"), QStringLiteral("11.2-11.5 Me: two")}},
        {"a piece without a word start never begins a passage",
         {token(marker + "Hel", 0.0, 0.5), token("lo", 5.0, 5.5)}, 20, 0, {QStringLiteral("10-15.5 Me: Hello")}},
        {"more than 4 s from the first token",
         {token(marker + "a", 0.0, 0.1), token(marker + "b", 0.6, 3.9), token(marker + "c", 4.0, 4.2)}, 20, 0,
         {QStringLiteral("10-13.9 Me: a b"), QStringLiteral("14-14.2 Me: c")}},
        {"tokens before the overlap and in the padding are dropped; the end is cut at the chunk",
         {token(marker + "old", 0.2, 0.6), token(marker + "new", 1.0, 1.3), token(marker + "end", 1.35, 1.6), token(marker + "pad", 1.7, 1.9)},
         1.5, 1, {QStringLiteral("11-11.5 Me: new end")}},
        {"tokens that are not finite, reversed or empty",
         {token(marker + "x", std::nan(""), 1), token(marker + "y", 2, 1), token(QString(), 0, 1), token(marker + "z", 3, 3)}, 20, -2,
         {QStringLiteral("13-13 Me: z")}},
    };
    // In the last case the NaN start, the end before its start and the empty text are dropped. The
    // zero-length token at 3 s is kept as 13-13, and the negative skip drops nothing.
    for (const Case& testCase : cases)
        EXPECT_EQ(describe(retranscription::segmentsFromTokenTimings(testCase.tokens, QStringLiteral("Me"), 10, testCase.duration,
                                                                     testCase.skipBefore)),
                  testCase.expected)
            << testCase.name;
}

TEST_F(MeetingRetranscriptionTest, ChunksOverlapAfterTimedSpeech)
{
    writeWav(file(QStringLiteral("microphone-a.wav")), 45);
    // Each chunk answers a token before and after the one-second overlap.
    for (int chunk = 0; chunk < 3; ++chunk)
        recognizer.enqueueResult(timed({token(marker + "early", 0.5, 0.8), token(marker + QStringLiteral("word%1").arg(chunk), 2.0, 2.4)}));
    // Chunks hold 320000 samples (20 s) and start 19 s apart, so the third starts at 38 s and
    // holds the last 7 s, 112000 samples. Only the first chunk keeps "early" at 0.5 s; later
    // chunks drop it inside their one-second overlap. Each chunk keeps its word at 2.0 s, placed
    // at 0+2, 19+2 = 21 and 38+2 = 40.
    const auto passages = retranscription::transcribe(recognizer, meeting(), {QStringLiteral("microphone-a.wav")}, model());
    EXPECT_EQ(sampleCounts(), (std::vector<std::size_t>{320000, 320000, 112000})); // 0 s, 19 s and 38 s
    EXPECT_EQ(describe(passages), (QStringList{QStringLiteral("0.5-0.8 Me: early"), QStringLiteral("2-2.4 Me: word0"),
                                                QStringLiteral("21-21.4 Me: word1"), QStringLiteral("40-40.4 Me: word2")}));
    // The microphone file reaches the recogniser as microphone audio, and the pass ends with a
    // release.
    EXPECT_EQ(recognizer.calls()[1].source, SpeechAudioSource::microphone);
    EXPECT_TRUE(released());
}

TEST_F(MeetingRetranscriptionTest, SilenceIsSkippedAndShortSpeechIsPadded)
{
    // 25 s with the first 20 s silent: only the last 5 s, 80000 samples, are expected to reach the
    // recogniser.
    writeWav(file(QStringLiteral("call.wav")), 25, 20);
    writeWav(file(QStringLiteral("short.wav")), 0.4);
    QFile timeline(file(QStringLiteral("recording-timeline.json")));
    ASSERT_TRUE(timeline.open(QIODevice::WriteOnly));
    // The timeline gives short.wav a 120 s offset; the manifest below adds 0.5 s and names its
    // speaker.
    timeline.write(R"({"short.wav": 120})");
    timeline.close();
    QFile manifest(file(QStringLiteral("recordings-1.json")));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"([{"speaker":"Guest","fileName":"short.wav","startOffsetSeconds":0.5,"durationSeconds":0.4,"sampleRate":16000,
                        "channels":1,"liveTranscriptIncomplete":false,"recordingIncomplete":false}])");
    manifest.close();

    SpeechRecognitionResult untimed;
    untimed.text = QStringLiteral("  Late words  ");
    recognizer.enqueueResult(untimed);                                                    // call.wav from 20 s
    recognizer.enqueueResult(timed({token(marker + "hi", 0.1, 0.3), token(marker + "pad", 0.5, 0.7)})); // short.wav
    const auto passages =
        retranscription::transcribe(recognizer, meeting(), {QStringLiteral("short.wav"), QStringLiteral("call.wav")}, model());
    // call.wav is transcribed first though listed second. The 0.4 s file (6400 samples) is padded
    // to one second (16000 samples).
    EXPECT_EQ(sampleCounts(), (std::vector<std::size_t>{80000, 16000}));
    EXPECT_EQ(recognizer.calls()[1].source, SpeechAudioSource::system);
    // The untimed result is trimmed and spans the whole transcribed stretch, 20 to 25 s. "hi"
    // lands at 120 + 0.5 + 0.1 = 120.6 to 120.8. "pad" at 0.5 s lies past the file's 0.4 s of real
    // audio and is dropped.
    EXPECT_EQ(describe(passages), (QStringList{QStringLiteral("20-25 Teams: Late words"), QStringLiteral("120.6-120.8 Guest: hi")}));
}

TEST_F(MeetingRetranscriptionTest, FailuresEndTheWholeCallAndReleaseTheRecogniser)
{
    // Turns each kind of failure into text, trying the two meeting and recogniser error types
    // before std::exception, so a test can compare one string.
    auto failure = [&](const QStringList& files, const QString& modelFolder) -> QString {
        try {
            retranscription::transcribe(recognizer, meeting(), files, modelFolder);
            return QStringLiteral("ok");
        } catch (const MeetingAudioError& error) {
            return error.localizedDescription();
        } catch (const SpeechRecognizerError& error) {
            return QStringLiteral("recogniser: ") + error.description();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };
    // A missing model folder is refused before the recogniser sees any call.
    EXPECT_EQ(failure({}, folder.filePath(QStringLiteral("missing"))),
              QStringLiteral("Install the local Parakeet v3 model in Settings to transcribe the saved meeting audio."));
    EXPECT_TRUE(recognizer.calls().empty());

    // An empty file list succeeds and still ends with a release.
    EXPECT_EQ(failure({}, model()), QStringLiteral("ok"));
    EXPECT_TRUE(released());

    // A name with a parent part is refused, and the recogniser is still released.
    EXPECT_EQ(failure({QStringLiteral("../x.wav")}, model()), QStringLiteral("A recording has an invalid local filename."));
    EXPECT_TRUE(released());

    // A load error comes back as a SpeechRecognizerError. It is cleared afterwards so the calls
    // below can load.
    recognizer.setLoadError(SpeechRecognizerError(SpeechRecognizerError::Kind::modelFileMissing, QStringLiteral("Encoder")));
    EXPECT_TRUE(failure({}, model()).startsWith(QStringLiteral("recogniser: ")));
    recognizer.setLoadError(std::nullopt);

    writeWav(file(QStringLiteral("microphone-b.wav")), 2);
    // A cancel flag already set when the pass starts ends it with Cancelled, and the recogniser is
    // still released.
    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    EXPECT_THROW(retranscription::transcribe(recognizer, meeting(), {QStringLiteral("microphone-b.wav")}, model(), cancelled),
                 retranscription::Cancelled);
    EXPECT_TRUE(released());
}

TEST_F(MeetingRetranscriptionTest, RunsOffTheCallersThread)
{
    writeWav(file(QStringLiteral("microphone-c.wav")), 2);
    // The asynchronous entry point takes the recogniser by shared pointer and yields the same
    // passages transcribe would.
    auto shared = std::make_shared<ScriptedSpeechRecognizer>();
    shared->enqueueResult(timed({token(marker + "Ready", 0.2, 0.6)}));
    const auto outcome = testsupport::awaitTask(
        retranscription::retranscribeSavedMeetingAudio(shared, meeting(), {QStringLiteral("microphone-c.wav")}, model()));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(describe(*outcome.value), QStringList{QStringLiteral("0.2-0.6 Me: Ready")});
}

TEST_F(MeetingRetranscriptionTest, ThePassReportsRisingProgressAndEndsAtACancel)
{
    writeWav(file(QStringLiteral("microphone-a.wav")), 45);
    writeWav(file(QStringLiteral("microphone-b.wav")), 10);
    for (int chunk = 0; chunk < 4; ++chunk)
        recognizer.enqueueResult(timed({token(marker + QStringLiteral("word%1").arg(chunk), 2.0, 2.4)}));
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::vector<double> fractions;
    const RecognitionControl control{cancelled, [&fractions](double fraction) { fractions.push_back(fraction); }};
    // microphone-b.wav is 10 s, one chunk; microphone-a.wav is 45 s, three chunks: four reports in
    // all.
    const QStringList names{QStringLiteral("microphone-b.wav"), QStringLiteral("microphone-a.wav")};
    retranscription::transcribe(recognizer, meeting(), names, model(), control);
    // Three chunks of the first file, one of the second, each a step of the pass.
    ASSERT_EQ(fractions.size(), 4u);
    // adjacent_find with greater_equal finds the first pair where a value is not below the next,
    // so reaching the end means the fractions strictly rise.
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<>()), fractions.end());
    EXPECT_EQ(fractions.back(), 1.0);

    // A cancel from the first report ends the pass before its second chunk; the recogniser is released.
    const std::size_t callsBefore = sampleCounts().size();
    fractions.clear();
    recognizer.enqueueResult(timed({token(marker + "once", 2.0, 2.4)}));
    // This report sets the cancel flag, so the pass must stop after the one chunk already sent.
    // The test expects one report and exactly one more transcription call.
    const RecognitionControl cancelling{cancelled, [&](double fraction) {
                                            fractions.push_back(fraction);
                                            cancelled->store(true);
                                        }};
    EXPECT_THROW(retranscription::transcribe(recognizer, meeting(), names, model(), cancelling), retranscription::Cancelled);
    EXPECT_EQ(fractions.size(), 1u);
    EXPECT_EQ(sampleCounts().size(), callsBefore + 1);
    EXPECT_TRUE(released());
}
