// Long audio is taken in pieces: read from its file a stretch at a time, the front end by ranges
// of frames with the statistics of the whole, the subsampling in chunks of output frames, the
// encoder in windows with context and the decoder stretch by stretch. With the tiny model and
// windows of a few frames, every border falls inside the 1.6 s recording.
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/AudioFileStream.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/engine/SpanSampleStream.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <cmath>

using namespace parakeet;

namespace {

float largestDifference(const Matrix& a, const Matrix& b, int firstRowOfB = 0)
{
    float largest = 0.0f;
    for (int r = 0; r < a.rows(); ++r) {
        for (int c = 0; c < a.cols(); ++c)
            largest = std::max(largest, std::fabs(a.at(r, c) - b.at(firstRowOfB + r, c)));
    }
    return largest;
}

std::shared_ptr<const ParakeetModel> tinyModelWithWindows(const QString& folder, int windowFrames, int contextFrames)
{
    speechtest::copyTinyModel(folder);
    const QString path = QDir(folder).filePath(ParakeetModel::configFileName);
    QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(path)).object();
    config.insert(QStringLiteral("long_audio"),
        QJsonObject{{QStringLiteral("window_frames"), windowFrames}, {QStringLiteral("context_frames"), contextFrames}});
    speechtest::writeFile(path, QJsonDocument(config).toJson());
    return ParakeetModel::load(folder);
}

void expectSameTokens(const SpeechRecognitionResult& actual, const SpeechRecognitionResult& expected)
{
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.duration, expected.duration);
    ASSERT_TRUE(actual.tokenTimings && expected.tokenTimings);
    ASSERT_EQ(actual.tokenTimings->size(), expected.tokenTimings->size());
    for (std::size_t i = 0; i < expected.tokenTimings->size(); ++i) {
        const TokenTiming& a = (*actual.tokenTimings)[i];
        const TokenTiming& b = (*expected.tokenTimings)[i];
        EXPECT_EQ(a.tokenId, b.tokenId) << i;
        EXPECT_DOUBLE_EQ(a.startTime, b.startTime) << i;
        EXPECT_DOUBLE_EQ(a.endTime, b.endTime) << i;
        EXPECT_NEAR(a.confidence, b.confidence, 1e-5) << i;
    }
}

// The recording `copies` times over, each time a little louder. Seven copies are 11.2 s, 140
// encoder frames, with statistics blocks of 512 feature frames ending inside.
std::vector<float> longRecording(const std::vector<float>& recording, int copies = 7)
{
    std::vector<float> audio;
    for (int copy = 0; copy < copies; ++copy) {
        for (const float sample : recording)
            audio.push_back(sample * (0.6f + 0.05f * static_cast<float>(copy)));
    }
    return audio;
}

// Reads its samples the first time and ends early the second time, as a file cut while it is
// transcribed would.
class ShrinkingStream final : public SampleStream {
public:
    explicit ShrinkingStream(std::vector<float> samples)
        : m_samples(std::move(samples))
        , m_inner(m_samples)
    {
    }
    void rewind() override
    {
        ++m_rewinds;
        m_inner = SpanSampleStream(std::span<const float>(m_samples).first(m_rewinds > 1 ? m_samples.size() / 2 : m_samples.size()));
    }
    std::size_t read(float* out, std::size_t count) override { return m_inner.read(out, count); }

private:
    std::vector<float> m_samples;
    SpanSampleStream m_inner;
    int m_rewinds = 0;
};

class LongAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = AudioConverter::readFile(speechtest::fixturePath(QStringLiteral("speech.wav")));
        whole = ParakeetModel::load(speechtest::tinyModelFolder());
    }

    std::vector<float> recording;
    std::shared_ptr<const ParakeetModel> whole;
};

TEST_F(LongAudioTest, FeaturesAndSubsamplingInPiecesEqualTheWhole)
{
    const MelFrontEnd& frontEnd = whole->frontEnd();
    const Matrix all = frontEnd.compute(recording);
    const MelFrontEnd::Normalisation normalisation = frontEnd.normalisation(recording);
    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{0, 7}, {37, 64}, {152, 8}, {159, 1}}) {
        SCOPED_TRACE(first);
        EXPECT_LT(largestDifference(frontEnd.compute(recording, first, count, normalisation), all, first), 1e-6f);
    }

    // 160 feature frames, 20 output frames; chunks that do and do not divide them.
    const ConvSubsampling& subsampling = whole->encoder().subsampling();
    const Matrix oneChunk = subsampling.apply(all, 1000);
    ASSERT_EQ(oneChunk.rows(), 20);
    for (const int chunk : {1, 2, 3, 7}) {
        SCOPED_TRACE(chunk);
        EXPECT_LT(largestDifference(subsampling.apply(all, chunk), oneChunk), 1e-5f);
    }
    // An odd number of frames: the last chunk ends where the input does.
    const Matrix odd = frontEnd.compute(std::span<const float>(recording).first(24800));
    EXPECT_LT(largestDifference(subsampling.apply(odd, 3), subsampling.apply(odd, 1000)), 1e-5f);
}

TEST_F(LongAudioTest, PositionsKeptForALongerInputServeAShorterOneExactly)
{
    // A position's sinusoids do not depend on the table's length: a shorter table is the middle of
    // a longer one.
    const Matrix shortTable = ConformerEncoder::relativePositions(21, 32);
    const Matrix longTable = ConformerEncoder::relativePositions(130, 32);
    EXPECT_EQ(largestDifference(shortTable, longTable, 130 - 21), 0.0f);
    EXPECT_EQ(shortTable.at(20, 0), 0.0f);
    EXPECT_EQ(shortTable.at(20, 1), 1.0f);

    // A model that encoded 8 s (100 frames) first encodes 1.6 s (20 frames) from the projected
    // positions it kept for the longer input, exactly as a model that sees only the short input;
    // on the float32 weights and on bfloat16 with int8, and with one, two and eight compute
    // threads (the products are cut differently for each).
    const std::vector<float> longer = longRecording(recording, 5);
    const int threadsBefore = ComputeThreads::pool()->threadCount();
    for (const auto& [reduced, threads] :
        std::vector<std::pair<bool, int>>{{false, 1}, {false, 2}, {false, 8}, {true, 1}, {true, 2}, {true, 8}}) {
        SCOPED_TRACE(std::string(reduced ? "bfloat16 and int8, " : "float32, ") + std::to_string(threads) + " threads");
        ComputeThreads::set(threads);
        testsupport::TempFolder temp;
        const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
        if (reduced) {
            const QString path = QDir(folder).filePath(ParakeetModel::configFileName);
            QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(path)).object();
            config.insert(QStringLiteral("weight_dtype"), QStringLiteral("bfloat16"));
            speechtest::writeFile(path, QJsonDocument(config).toJson());
        }
        const auto seasoned = ParakeetModel::load(folder);
        const auto fresh = ParakeetModel::load(folder);
        ASSERT_EQ(seasoned->encoder().encode(seasoned->frontEnd().compute(longer)).rows(), 100);
        const Matrix features = fresh->frontEnd().compute(recording);
        const Matrix expected = fresh->encoder().encode(features);
        ASSERT_EQ(expected.rows(), 20);
        EXPECT_EQ(largestDifference(seasoned->encoder().encode(features), expected), 0.0f);
    }
    ComputeThreads::set(threadsBefore);
}

TEST_F(LongAudioTest, WindowsCoverEveryFrameOnce)
{
    testsupport::TempFolder temp;
    const auto model = tinyModelWithWindows(temp.filePath(QStringLiteral("model")), 4, 3);
    using Window = ParakeetModel::Window;
    // Fits in one window: encoded whole.
    EXPECT_EQ(model->windows(4), (std::vector<Window>{{0, 4, 0, 4}}));
    EXPECT_EQ(model->windows(11),
        (std::vector<Window>{{0, 4, 0, 7}, {4, 8, 1, 11}, {8, 11, 5, 11}}));
}

TEST_F(LongAudioTest, AWordAcrossAWindowBorderIsNeitherLostNorDoubled)
{
    // Whole, the recording's tokens include one at frame 7 lasting two frames, ten on frame 11
    // and one at frame 16 lasting two: windows of four frames cut through each of them.
    const SpeechRecognitionResult expected = whole->transcribe(recording);
    ASSERT_TRUE(expected.tokenTimings);
    const bool straddles = std::any_of(expected.tokenTimings->begin(), expected.tokenTimings->end(),
        [](const TokenTiming& token) {
            const int start = static_cast<int>(std::lround(token.startTime / 0.08));
            const int end = static_cast<int>(std::lround(token.endTime / 0.08));
            return start < 8 && end > 8;
        });
    ASSERT_TRUE(straddles);

    // Context as long as the audio: each window's encoder output equals the whole one, so the
    // result must be the same to the last timing.
    testsupport::TempFolder temp;
    const auto windowed = tinyModelWithWindows(temp.filePath(QStringLiteral("full")), 4, 20);
    ASSERT_EQ(windowed->windows(20).size(), 5u);
    const SpeechRecognitionResult result = windowed->transcribe(recording);
    EXPECT_EQ(result.text, expected.text);
    ASSERT_TRUE(result.tokenTimings);
    ASSERT_EQ(result.tokenTimings->size(), expected.tokenTimings->size());
    for (std::size_t i = 0; i < expected.tokenTimings->size(); ++i) {
        const TokenTiming& a = (*result.tokenTimings)[i];
        const TokenTiming& b = (*expected.tokenTimings)[i];
        EXPECT_EQ(a.tokenId, b.tokenId) << i;
        EXPECT_DOUBLE_EQ(a.startTime, b.startTime) << i;
        EXPECT_DOUBLE_EQ(a.endTime, b.endTime) << i;
        EXPECT_NEAR(a.confidence, b.confidence, 1e-5) << i;
    }
}

TEST_F(LongAudioTest, StatisticsGatheredFromAStreamEqualThoseOfTheWhole)
{
    const MelFrontEnd& frontEnd = whole->frontEnd();
    // 22.4 s. The fourth block's frames are all there after five reads of 65,536 samples, its
    // last samples not yet. Lengths that end the last block inside a read, and one of whole
    // reads, whose end shows as an empty read.
    const std::vector<float> audio = longRecording(recording, 14);
    for (const std::size_t length : {audio.size(), audio.size() - 123, std::size_t(2) * 65536}) {
        SCOPED_TRACE(length);
        const std::span<const float> part = std::span<const float>(audio).first(length);
        SpanSampleStream stream(part);
        const MelFrontEnd::StreamSums sums = frontEnd.sums(stream);
        EXPECT_EQ(sums.length, length);
        EXPECT_TRUE(sums.finite);
        const MelFrontEnd::Normalisation streamed = frontEnd.normalisation(sums.sums);
        const MelFrontEnd::Normalisation held = frontEnd.normalisation(part);
        EXPECT_EQ(streamed.mean, held.mean);
        EXPECT_EQ(streamed.deviation, held.deviation);
    }
    std::vector<float> broken = audio;
    broken[100000] = std::nanf("");
    SpanSampleStream stream(broken);
    EXPECT_FALSE(frontEnd.sums(stream).finite);
}

TEST_F(LongAudioTest, ALongFileIsReadAWindowAtATimeAndTranscribedAsWhenHeldWhole)
{
    testsupport::TempFolder temp;
    const QString path = temp.filePath(QStringLiteral("long.wav"));
    speechtest::writeWav16(path, longRecording(recording), 1, 16000);
    const std::vector<float> samples = AudioConverter::readFile(path);
    ASSERT_EQ(samples.size(), 7 * recording.size());

    // Context as long as the audio: every window's encoder output equals the whole one's.
    const auto windowed = tinyModelWithWindows(temp.filePath(QStringLiteral("full")), 4, 200);
    ASSERT_EQ(windowed->windows(140).size(), 35u);
    const SpeechRecognitionResult expected = whole->transcribe(samples);
    ASSERT_TRUE(expected.tokenTimings);
    ASSERT_GT(expected.tokenTimings->size(), 20u);
    AudioFileStream file(path);
    expectSameTokens(windowed->transcribe(file), expected);

    // Short context: the file read a window at a time, letting go of what is behind, gives what
    // the samples held whole give.
    const auto narrow = tinyModelWithWindows(temp.filePath(QStringLiteral("narrow")), 4, 3);
    AudioFileStream again(path);
    expectSameTokens(narrow->transcribe(again), narrow->transcribe(samples));
}

TEST_F(LongAudioTest, AudioThatShrinksBetweenItsReadingsIsRefused)
{
    testsupport::TempFolder temp;
    const auto windowed = tinyModelWithWindows(temp.filePath(QStringLiteral("model")), 4, 3);
    ShrinkingStream stream(longRecording(recording));
    EXPECT_EQ(speechtest::errorKind([&] { windowed->transcribe(stream); }), SpeechRecognizerError::Kind::audioFileUnreadable);
}

TEST_F(LongAudioTest, AControlledRunReportsEachWindowAndEndsAtACancel)
{
    testsupport::TempFolder temp;
    const QString path = temp.filePath(QStringLiteral("long.wav"));
    speechtest::writeWav16(path, longRecording(recording), 1, 16000);
    const QString folder = temp.filePath(QStringLiteral("model"));
    ASSERT_EQ(tinyModelWithWindows(folder, 4, 3)->windows(140).size(), 35u);
    ParakeetRecognizer recognizer(1);
    recognizer.loadModels(folder);

    // Not cancelled: a rising fraction after every window, ending at 1, and the plain result.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::vector<double> fractions;
    RecognitionControl control{cancelled, [&fractions](double fraction) { fractions.push_back(fraction); }};
    const SpeechRecognitionResult controlled = recognizer.transcribeWithControl(path, SpeechAudioSource::system, control);
    expectSameTokens(controlled, recognizer.transcribe(path, SpeechAudioSource::system));
    ASSERT_EQ(fractions.size(), 35u);
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<>()), fractions.end());
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);

    // Cancelled once the first window is done: the run ends there, before the second window.
    fractions.clear();
    control.progress = [&fractions, &cancelled](double fraction) {
        fractions.push_back(fraction);
        cancelled->store(true);
    };
    EXPECT_EQ(speechtest::errorKind([&] { recognizer.transcribeWithControl(path, SpeechAudioSource::system, control); }),
        SpeechRecognizerError::Kind::cancelled);
    EXPECT_EQ(fractions.size(), 1u);
    // Cancelled before it starts: nothing is read.
    fractions.clear();
    EXPECT_EQ(speechtest::errorKind([&] { recognizer.transcribeWithControl(path, SpeechAudioSource::system, control); }),
        SpeechRecognizerError::Kind::cancelled);
    EXPECT_TRUE(fractions.empty());
}

} // namespace
