// The recogniser behind the SpeechRecognizer interface, with the tiny model.
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>

namespace {

using Kind = SpeechRecognizerError::Kind;
using speechtest::errorKind;

// Path of the committed WAV fixture that most tests transcribe; the result test below expects its
// duration to be 1.6 s, which is 25,600 samples at 16 kHz.
QString speechFile()
{
    return speechtest::fixturePath(QStringLiteral("speech.wav"));
}

// The fixture as AudioConverter::readFile decodes it. Later tests expect transcribing these
// samples to give the same text and token timings as transcribing the file path.
std::vector<float> speechSamples()
{
    return AudioConverter::readFile(speechFile());
}

// Checks the life cycle. Before loadModels, both transcribe overloads (samples and file path)
// throw modelNotLoaded. After a load, transcription yields text. After release, the recognizer is
// back to the unloaded state and throws again.
TEST(ParakeetRecognizerTest, IsReadyFromALoadUntilRelease)
{
    ParakeetRecognizer recognizer(2);
    const std::vector<float> samples = speechSamples();
    EXPECT_FALSE(recognizer.isReady());
    // errorKind runs the lambda, which captures by reference, and returns the kind of the
    // SpeechRecognizerError it throws. It records a test failure when nothing is thrown.
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(samples, SpeechAudioSource::system); }), Kind::modelNotLoaded);
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(speechFile(), SpeechAudioSource::system); }), Kind::modelNotLoaded);

    recognizer.loadModels(speechtest::tinyModelFolder());
    EXPECT_TRUE(recognizer.isReady());
    EXPECT_FALSE(recognizer.transcribe(samples, SpeechAudioSource::microphone).text.isEmpty());

    recognizer.release();
    EXPECT_FALSE(recognizer.isReady());
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(samples, SpeechAudioSource::system); }), Kind::modelNotLoaded);
}

// A load that fails with modelFileMissing must leave the earlier model loaded and usable. Any
// change that drops the current model before the new one is read would break this.
TEST(ParakeetRecognizerTest, AFailedLoadKeepsTheModelInUse)
{
    testsupport::TempFolder temp;
    ParakeetRecognizer recognizer(2);
    recognizer.loadModels(speechtest::tinyModelFolder());
    // The fresh temp folder has no entry named "missing", so this load cannot find its files.
    EXPECT_EQ(errorKind([&] { recognizer.loadModels(temp.filePath(QStringLiteral("missing"))); }), Kind::modelFileMissing);
    EXPECT_TRUE(recognizer.isReady());
    EXPECT_FALSE(recognizer.transcribe(speechSamples(), SpeechAudioSource::system).text.isEmpty());
}

// The length rule is 16,000 samples, one second at 16 kHz. Both 15,999 samples and an empty span
// throw audioTooShort, while exactly 16,000 pass. A single NaN anywhere throws invalidAudio.
TEST(ParakeetRecognizerTest, NeedsOneSecondOfFiniteSamples)
{
    ParakeetRecognizer recognizer(2);
    recognizer.loadModels(speechtest::tinyModelFolder());
    const std::vector<float> samples = speechSamples();
    const std::span<const float> all(samples);

    // first(15999) is a view into the fixture's samples, which hold 25,600, so no copy is made.
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(all.first(15999), SpeechAudioSource::system); }), Kind::audioTooShort);
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(std::span<const float>(), SpeechAudioSource::system); }),
        Kind::audioTooShort);
    // The duration is samples divided by 16,000: 16000 / 16000 = 1.0 s.
    EXPECT_DOUBLE_EQ(recognizer.transcribe(all.first(16000), SpeechAudioSource::system).duration, 1.0);

    std::vector<float> broken = samples;
    // One NaN at index 1000 is enough to reject the whole buffer.
    broken[1000] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(broken, SpeechAudioSource::system); }), Kind::invalidAudio);

    // Files are measured after conversion: 15,999 samples at 16 kHz are too short, one second at
    // 44.1 kHz is exactly long enough.
    testsupport::TempFolder temp;
    const QString shortFile = temp.filePath(QStringLiteral("short.wav"));
    // The short file stays at 16 kHz, so after conversion it still holds 15,999 samples and is
    // rejected like the span above.
    speechtest::writeWav16(shortFile, std::vector<float>(samples.begin(), samples.begin() + 15999), 1, 16000);
    EXPECT_EQ(errorKind([&] { recognizer.transcribe(shortFile, SpeechAudioSource::system); }), Kind::audioTooShort);
    const QString oneSecond = temp.filePath(QStringLiteral("one-second.wav"));
    // 44,100 samples at 44.1 kHz are exactly one second. They must convert to the 16,000 samples
    // the rule needs.
    std::vector<float> atCdRate(44100);
    for (std::size_t n = 0; n < atCdRate.size(); ++n)
        atCdRate[n] = samples[n * 16000 / 44100];
    speechtest::writeWav16(oneSecond, atCdRate, 1, 44100);
    EXPECT_DOUBLE_EQ(recognizer.transcribe(oneSecond, SpeechAudioSource::system).duration, 1.0);
}

// Compares the file transcription with the last case of expected.json. It checks the text, each
// token's id and timing, a 1.6 s duration and a positive processing time. Token times are encoder
// frames times 0.08 s, and the overall confidence is the mean of the token confidences.
TEST(ParakeetRecognizerTest, ResultCarriesTextConfidenceAndTokenTimings)
{
    ParakeetRecognizer recognizer(2);
    recognizer.loadModels(speechtest::tinyModelFolder());
    const SpeechRecognitionResult fromFile = recognizer.transcribe(speechFile(), SpeechAudioSource::system);

    const QJsonObject manifest =
        QJsonDocument::fromJson(speechtest::readFile(speechtest::fixturePath(QStringLiteral("expected.json")))).object();
    // Only the last entry of the "cases" array is used. A missing key gives an empty object, so
    // the size assertion below would stop the test.
    const QJsonObject expected = manifest.value(QStringLiteral("cases")).toArray().last().toObject();
    const QJsonArray tokens = expected.value(QStringLiteral("tokens")).toArray();

    EXPECT_EQ(fromFile.text, expected.value(QStringLiteral("text")).toString());
    EXPECT_DOUBLE_EQ(fromFile.duration, 1.6);
    EXPECT_GT(fromFile.processingTime, 0.0);
    ASSERT_TRUE(fromFile.tokenTimings.has_value());
    ASSERT_EQ(fromFile.tokenTimings->size(), static_cast<std::size_t>(tokens.size()));
    QString joined;
    double confidenceSum = 0.0;
    for (std::size_t i = 0; i < fromFile.tokenTimings->size(); ++i) {
        const TokenTiming& timing = fromFile.tokenTimings->at(i);
        const QJsonObject token = tokens.at(static_cast<qsizetype>(i)).toObject();
        const int frame = token.value(QStringLiteral("frame")).toInt();
        EXPECT_EQ(timing.tokenId, token.value(QStringLiteral("id")).toInt());
        // Each encoder frame spans 0.08 s. A token at frame 5 with duration 2 therefore runs from
        // 0.40 s to 0.56 s.
        EXPECT_NEAR(timing.startTime, frame * 0.08, 1e-9);
        EXPECT_NEAR(timing.endTime, (frame + token.value(QStringLiteral("duration")).toInt()) * 0.08, 1e-9);
        joined += timing.token;
        confidenceSum += timing.confidence;
    }
    // Joining the token strings and trimming only the ends gives the text. The token pieces
    // therefore carry the spacing between words themselves.
    EXPECT_EQ(joined.trimmed(), fromFile.text);
    // The result's confidence is the plain arithmetic mean of the per-token confidences, within
    // 1e-6.
    EXPECT_NEAR(fromFile.confidence, confidenceSum / static_cast<double>(tokens.size()), 1e-6);

    const SpeechRecognitionResult fromSamples = recognizer.transcribe(speechSamples(), SpeechAudioSource::system);
    EXPECT_EQ(fromSamples.text, fromFile.text);
    // The optional token lists are compared with ==, so samples and file path must give identical
    // timings, not merely close ones.
    EXPECT_EQ(fromSamples.tokenTimings, fromFile.tokenTimings);
}

// Writes `value` over the first element of a float32 tensor of the folder's checkpoint.
void overwriteFirstElement(const QString& folder, const QString& tensor, float value)
{
    // Rewrites the checkpoint on disk. Callers pass a copied model folder so the committed fixture
    // stays untouched.
    const QString path = QDir(folder).filePath(QStringLiteral("model.safetensors"));
    QByteArray file = speechtest::readFile(path);
    std::uint64_t headerLength = 0;
    // A safetensors file starts with an 8-byte header length. It is copied here into a uint64.
    std::memcpy(&headerLength, file.constData(), 8);
    const QJsonObject header
        = QJsonDocument::fromJson(file.mid(8, static_cast<qsizetype>(headerLength))).object();
    const QJsonObject entry = header.value(tensor).toObject();
    // An ASSERT inside this void helper returns from the helper only, not from the calling test.
    // The check guards the 4-byte float write below, which only makes sense for F32 data.
    ASSERT_EQ(entry.value(QStringLiteral("dtype")).toString(), QStringLiteral("F32"));
    // data_offsets count from the start of the data section, which follows the 8 length bytes and
    // the JSON header. The tensor's first byte is therefore at 8 + headerLength + begin.
    const auto offset = static_cast<qsizetype>(8 + headerLength)
        + entry.value(QStringLiteral("data_offsets")).toArray().at(0).toInteger();
    // Exactly sizeof(float) bytes are written, replacing element 0 only.
    std::memcpy(file.data() + offset, &value, sizeof value);
    speechtest::writeFile(path, file);
}

// For each case the test copies the tiny model, sets weight_dtype in config.json and poisons one
// weight. It then expects transcribe to throw nonFiniteActivations with a detail naming the
// encoder, prediction or joint stage.
TEST(ParakeetRecognizerTest, AModelThatComputesNonFiniteNumbersFailsNamingWhere)
{
    // One weight of NaN or infinity in each part of the network, with the reference weights and
    // with the packed ones: the transcription fails with its own error, never an empty text.
    struct Case {
        // Name of the tensor in model.safetensors whose first element is replaced.
        const char* tensor;
        float value;
        const char* weights; // weight_dtype
        const char* stage; // in the detail
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // NaN, +infinity and -infinity are spread over all three stages and over both weight_dtype
    // values.
    const Case cases[] = {
        {"encoder.pre_encode.conv.0.weight", nan, "float32", "encoder"},
        {"encoder.layers.0.feed_forward1.linear1.weight", infinity, "float32", "encoder"},
        {"encoder.layers.1.conv.pointwise_conv1.weight", nan, "bfloat16", "encoder"},
        {"encoder.layers.0.self_attn.linear_q.weight", -infinity, "bfloat16", "encoder"},
        {"decoder.prediction.dec_rnn.lstm.weight_hh_l0", nan, "float32", "prediction"},
        {"decoder.prediction.dec_rnn.lstm.weight_ih_l1", infinity, "bfloat16", "prediction"},
        {"joint.joint_net.2.weight", nan, "bfloat16", "joint"},
        {"joint.enc.weight", infinity, "float32", "joint"},
    };
    const std::vector<float> samples = speechSamples();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tensor) + " in " + c.weights);
        testsupport::TempFolder temp;
        const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
        const QString configPath = QDir(folder).filePath(QStringLiteral("config.json"));
        QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(configPath)).object();
        // config.json is rewritten before loadModels, so each case chooses how the loaded weights
        // are stored, "float32" or "bfloat16".
        config.insert(QStringLiteral("weight_dtype"), QString::fromLatin1(c.weights));
        speechtest::writeFile(configPath, QJsonDocument(config).toJson());
        // The poison goes in after the config edit and before the load, so the recognizer reads
        // the altered checkpoint.
        overwriteFirstElement(folder, QString::fromLatin1(c.tensor), c.value);

        // Each case uses its own temp folder path. Because recognizers of one folder share a
        // model, this keeps cases from seeing each other's weights.
        ParakeetRecognizer recognizer(2);
        recognizer.loadModels(folder);
        try {
            const SpeechRecognitionResult result = recognizer.transcribe(samples, SpeechAudioSource::system);
            // Reaching this line means no exception was thrown. The produced text is printed to
            // show what came out instead.
            ADD_FAILURE() << "transcribed as \"" << result.text.toStdString() << "\"";
        } catch (const SpeechRecognizerError& error) {
            EXPECT_EQ(error.kind(), Kind::nonFiniteActivations);
            // what() is streamed only when the check fails, to show the full message.
            EXPECT_TRUE(error.detail().contains(QLatin1String(c.stage))) << error.what();
        }
    }
}

// 1.6 s: silence, 1.2 s of a voiced sound, silence. The sound has a 90 Hz hum and the harmonics
// of about 150 Hz up to 6.8 kHz, so every mel band carries signal well above the rounding to
// 16 bits, and a syllable-like loudness. The same signal at any sample rate.
float voiced(double seconds)
{
    constexpr double pi = std::numbers::pi;
    // This is the phase of a fundamental near 150 Hz with a 3 Hz vibrato. Differentiating gives an
    // instantaneous frequency of 150 + 2·sin(2π·3·t), which stays between 148 and 152 Hz.
    const double phase = 2.0 * pi * (150.0 * seconds - 2.0 / (2.0 * pi * 3.0) * std::cos(2.0 * pi * 3.0 * seconds));
    double value = 1.5 * std::sin(2.0 * pi * 90.0 * seconds);
    // Uses 45 harmonics, so the top one is 45 × 152 = 6,840 Hz, below the 8 kHz limit of 16 kHz
    // audio. Amplitudes fall as 1/√h, and each harmonic is offset by a phase of 0.7·h.
    for (int h = 1; h <= 45; ++h)
        value += std::sin(h * phase + 0.7 * h) / std::sqrt(static_cast<double>(h));
    // edge rises from 0 to 1 over 0.20–0.25 s and falls back over 1.35–1.40 s. It is 0 outside
    // 0.2–1.4 s, which gives the silence at both ends.
    const double edge = std::clamp(std::min((seconds - 0.2) / 0.05, (1.4 - seconds) / 0.05), 0.0, 1.0);
    // Squaring the sine of the ramp turns the linear edge into a smooth fade without a corner.
    const double fade = std::pow(std::sin(pi / 2.0 * edge), 2.0);
    // Loudness swings between 0.4 and 1.0 with a period of 0.8 s. It peaks at 0.4 s and 1.2 s.
    const double loudness = 0.4 + 0.6 * std::pow(std::sin(pi * seconds / 0.8), 2.0);
    // The value depends only on the time in seconds, so sampling at 16 kHz or at 44.1 kHz gives
    // the same sound.
    return static_cast<float>(0.08 * value * fade * loudness);
}

// Writes one signal as mono at 16 kHz and as stereo at 44.1 kHz with channel gains 1.25 and 0.75.
// It checks that conversion yields nearly the same samples and that both files transcribe alike.
TEST(ParakeetRecognizerTest, StereoAt44kHzTranscribesLikeItsMonoTwinAt16kHz)
{
    testsupport::TempFolder temp;
    std::vector<float> mono;
    // 25,600 samples are 1.6 s at 16 kHz.
    for (int n = 0; n < 25600; ++n)
        mono.push_back(voiced(n / 16000.0));
    std::vector<float> stereo;
    // 70,560 frames are 1.6 s at 44.1 kHz, and each frame pushes a left and a right sample.
    for (int n = 0; n < 70560; ++n) {
        const float value = voiced(n / 44100.0);
        // The two gains average to 1.0. A mix that averages the channels therefore reproduces the
        // mono signal, which the sample comparison below relies on.
        stereo.push_back(1.25f * value);
        stereo.push_back(0.75f * value);
    }
    const QString monoFile = temp.filePath(QStringLiteral("mono16k.wav"));
    const QString stereoFile = temp.filePath(QStringLiteral("stereo44k.wav"));
    speechtest::writeWav16(monoFile, mono, 1, 16000);
    speechtest::writeWav16(stereoFile, stereo, 2, 44100);

    const std::vector<float> converted = AudioConverter::readFile(stereoFile);
    const std::vector<float> direct = AudioConverter::readFile(monoFile);
    // 70,560 frames convert to 70560 · 16000 / 44100 = 25,600 samples, the same count as the mono
    // file.
    ASSERT_EQ(converted.size(), direct.size());
    float largest = 0.0f;
    for (std::size_t n = 0; n < direct.size(); ++n)
        largest = std::max(largest, std::fabs(converted[n] - direct[n]));
    // The 1e-3 tolerance covers 16-bit rounding (a step of about 3e-5) plus resampling error.
    EXPECT_LT(largest, 1e-3f);

    ParakeetRecognizer recognizer(2);
    recognizer.loadModels(speechtest::tinyModelFolder());
    const SpeechRecognitionResult twin = recognizer.transcribe(monoFile, SpeechAudioSource::system);
    const SpeechRecognitionResult result = recognizer.transcribe(stereoFile, SpeechAudioSource::system);
    ASSERT_FALSE(twin.text.isEmpty());
    EXPECT_EQ(result.text, twin.text);
    EXPECT_DOUBLE_EQ(result.duration, twin.duration);
    EXPECT_NEAR(result.confidence, twin.confidence, 1e-3);
    ASSERT_TRUE(result.tokenTimings && twin.tokenTimings);
    ASSERT_EQ(result.tokenTimings->size(), twin.tokenTimings->size());
    for (std::size_t i = 0; i < twin.tokenTimings->size(); ++i) {
        EXPECT_EQ(result.tokenTimings->at(i).tokenId, twin.tokenTimings->at(i).tokenId);
        // Start times are frame multiples, so they must match exactly once the token ids agree.
        EXPECT_DOUBLE_EQ(result.tokenTimings->at(i).startTime, twin.tokenTimings->at(i).startTime);
    }
}

// With QV_PARAKEET_MODEL_DIR pointing at a real model folder: it loads and transcribes; with
// QV_PARAKEET_SAMPLE_WAV and QV_PARAKEET_SAMPLE_TEXT also set, the text must match.
TEST(ParakeetRecognizerTest, RecognisersOfOneFolderShareOneModel)
{
    // The model folder is shared by both recognizers. The second names it through "/../" and with
    // a trailing slash, yet must resolve to the same model.
    const QString folder = speechtest::tinyModelFolder();
    const std::vector<float> samples = speechSamples();
    ParakeetRecognizer first(2);
    ParakeetRecognizer second(2);
    first.loadModels(folder);
    // The same folder written another way is the same model.
    second.loadModels(folder + QStringLiteral("/../") + QFileInfo(folder).fileName() + QStringLiteral("/"));
    ASSERT_NE(first.model(), nullptr);
    // model() returns a shared pointer, so equality means one model object serves both
    // recognizers.
    EXPECT_EQ(first.model(), second.model());

    // The reference uses the microphone source, while later runs use system. Text and timings are
    // expected not to depend on the source.
    const SpeechRecognitionResult expected = first.transcribe(samples, SpeechAudioSource::microphone);
    ASSERT_FALSE(expected.text.isEmpty());
    const auto sameAsExpected = [&](const SpeechRecognitionResult& result) {
        EXPECT_EQ(result.text, expected.text);
        EXPECT_EQ(result.tokenTimings, expected.tokenTimings);
    };

    // Both at once, one from samples and one from the file, each more than once.
    std::vector<SpeechRecognitionResult> fromFirst(3);
    std::vector<SpeechRecognitionResult> fromSecond(3);
    // The worker thread and the main thread transcribe at the same time through recognizers that
    // share one model. Each of the three results per thread must equal the single-threaded
    // reference.
    std::thread worker([&] {
        for (SpeechRecognitionResult& result : fromFirst)
            result = first.transcribe(samples, SpeechAudioSource::system);
    });
    for (SpeechRecognitionResult& result : fromSecond)
        result = second.transcribe(speechFile(), SpeechAudioSource::microphone);
    // The join happens before fromFirst is read, so the worker's writes are complete and visible.
    worker.join();
    for (const SpeechRecognitionResult& result : fromFirst)
        sameAsExpected(result);
    for (const SpeechRecognitionResult& result : fromSecond)
        sameAsExpected(result);

    // Releasing one leaves the other working; the weights go with the last holder, and a later
    // load reads the folder again.
    const std::weak_ptr<const parakeet::ParakeetModel> shared = first.model();
    first.release();
    sameAsExpected(second.transcribe(samples, SpeechAudioSource::system));
    // The second recognizer still holds the model, so it is alive.
    EXPECT_FALSE(shared.expired());
    second.release();
    // After both releases nothing owns the model any longer, so no cache keeps it alive.
    EXPECT_TRUE(shared.expired());
    // A fresh load after expiry must read the folder again and still transcribe identically.
    first.loadModels(folder);
    sameAsExpected(first.transcribe(samples, SpeechAudioSource::system));
}

// Replacing the weights file with the same bytes but a new modification time makes the next load
// build a new model. A load after that shares the newer model, so the reuse decision depends on
// more than the folder path.
TEST(ParakeetRecognizerTest, AModelFolderWrittenAgainIsLoadedAfresh)
{
    testsupport::TempFolder temp;
    const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
    ParakeetRecognizer first(2);
    first.loadModels(folder);

    // A model installed again in its place, here with the same bytes and another time.
    const QString weightsPath = QDir(folder).filePath(QStringLiteral("model.safetensors"));
    const QByteArray weights = speechtest::readFile(weightsPath);
    // Removing then writing creates a new file rather than overwriting the old one in place.
    ASSERT_TRUE(QFile::remove(weightsPath));
    speechtest::writeFile(weightsPath, weights);
    QFile rewritten(weightsPath);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    // Sets a fixed modification time that differs from the copy's original one.
    ASSERT_TRUE(rewritten.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000), QFileDevice::FileModificationTime));
    rewritten.close();

    ParakeetRecognizer second(2);
    second.loadModels(folder);
    // first still holds the model it loaded before the rewrite.
    EXPECT_NE(first.model(), second.model());
    ParakeetRecognizer third(2);
    third.loadModels(folder);
    EXPECT_EQ(third.model(), second.model());
}

TEST(ParakeetRecognizerTest, RealModelWhenOneIsGiven)
{
    // Runs only when QV_PARAKEET_MODEL_DIR is set, and is skipped otherwise.
    const QString folder = qEnvironmentVariable("QV_PARAKEET_MODEL_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_PARAKEET_MODEL_DIR is not set";
    // This is the only recognizer built with the default constructor; every other test passes 2.
    ParakeetRecognizer recognizer;
    recognizer.loadModels(folder);
    ASSERT_TRUE(recognizer.isReady());
    const QString sample = qEnvironmentVariable("QV_PARAKEET_SAMPLE_WAV");
    const SpeechRecognitionResult result =
        recognizer.transcribe(sample.isEmpty() ? speechFile() : sample, SpeechAudioSource::system);
    if (!sample.isEmpty()) {
        EXPECT_EQ(result.text, qEnvironmentVariable("QV_PARAKEET_SAMPLE_TEXT"));
    }
}

} // namespace
