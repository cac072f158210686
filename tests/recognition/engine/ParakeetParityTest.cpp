// Stage-by-stage parity with the PyTorch reference (tools/parakeet_reference.py), which ran the
// same tiny model with the padding masks of the training framework in float64. The three lengths
// cover an odd intermediate length (1.5 s: 150 -> 75 -> 38 -> 19 frames), an odd number of valid
// frames (1.55 s) and a final frame that lies in the padding (1.6 s: 161 mel frames, 21 encoder
// frames, encoded length 20); an engine that got the masks wrong fails the even cases.
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/TransducerSession.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>

using namespace parakeet;

namespace {

// Records the joint outputs of every decoding step.
class RecordingTransducer final : public TransducerModel {
public:
    // Holds only a reference to inner, which must outlive the recorder; every call is forwarded to
    // it unchanged.
    explicit RecordingTransducer(TransducerModel& inner)
        : m_inner(inner)
    {
    }
    void startPrediction() override { m_inner.startPrediction(); }
    void advancePrediction(int token) override { m_inner.advancePrediction(token); }
    // Passes the inner model's outputs straight through to the decoder and keeps its own copy of
    // them, so the recording does not change what gets decoded.
    std::span<const float> joint(int frame) override
    {
        const std::span<const float> outputs = m_inner.joint(frame);
        steps.emplace_back(outputs.begin(), outputs.end());
        return outputs;
    }

    // One vector per joint call, in call order; row n matches row n of the reference's ".joint"
    // tensor.
    std::vector<std::vector<float>> steps;

private:
    TransducerModel& m_inner;
};

class ParakeetParityTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares one loaded model, one reference file,
    // one manifest and the full recording.
    static void SetUpTestSuite()
    {
        model = ParakeetModel::load(speechtest::tinyModelFolder());
        expected = SafetensorsFile::open(speechtest::fixturePath(QStringLiteral("expected.safetensors")));
        manifest = QJsonDocument::fromJson(speechtest::readFile(speechtest::fixturePath(QStringLiteral("expected.json"))))
                       .object();
        recording = AudioConverter::readFile(speechtest::fixturePath(QStringLiteral("speech.wav")));
    }
    // Releases the model and the reference file. The manifest and the recording stay until the
    // program exits.
    static void TearDownTestSuite()
    {
        model.reset();
        expected.reset();
    }

    // Reads the named reference tensor, asking for the shape the stage should have.
    static FloatTensor expectedTensor(const QString& name, const std::vector<std::int64_t>& shape)
    {
        return expected->tensor(name.toStdString(), shape);
    }

    static inline std::shared_ptr<const ParakeetModel> model;
    static inline std::shared_ptr<const SafetensorsFile> expected;
    static inline QJsonObject manifest;
    static inline std::vector<float> recording;
};

// Float32 against float64 differs by a few 1e-6 here; the masks alone change outputs by 0.05 or more.
constexpr float tolerance = 1e-4f;

TEST_F(ParakeetParityTest, EveryStageMatchesTheReference)
{
    // 25600 samples is 1.6 s at 16 kHz, the longest case. Each case reads a prefix of this
    // recording.
    ASSERT_EQ(recording.size(), 25600u);
    const QJsonArray cases = manifest.value(QStringLiteral("cases")).toArray();
    ASSERT_EQ(cases.size(), 3);
    const int d = model->config().modelDimension;
    for (const QJsonValue& value : cases) {
        const QJsonObject c = value.toObject();
        const QString name = c.value(QStringLiteral("name")).toString();
        SCOPED_TRACE(name.toStdString());
        // The case's prefix of the recording. For example, 1.5 s is the first 24000 samples.
        const std::span<const float> samples(recording.data(), static_cast<std::size_t>(c.value(QStringLiteral("samples")).toInt()));
        const int validFrames = c.value(QStringLiteral("valid_frames")).toInt();
        const int encodedFrames = c.value(QStringLiteral("encoded_frames")).toInt();

        const Matrix features = model->frontEnd().compute(samples);
        // The front end yields one row of 32 mel values per valid frame.
        EXPECT_LT(speechtest::maxDifference(features, expectedTensor(name + ".features", {validFrames, 32})), tolerance);

        std::map<std::string, Matrix> stages;
        // The callback collects the intermediate outputs by stage name. emplace keeps the first
        // output for a name, so a repeated name would not replace the one already stored.
        const Matrix encoded = model->encoder().encode(features,
            [&](const std::string& stage, const Matrix& output) { stages.emplace(stage, output); });
        ASSERT_EQ(encoded.rows(), encodedFrames);
        for (const auto& [stage, output] : stages) {
            SCOPED_TRACE(stage);
            EXPECT_LT(speechtest::maxDifference(output, expectedTensor(name + "." + QString::fromStdString(stage), {encodedFrames, d})),
                tolerance);
        }
        // Exactly three stages must have been reported, so a stage that was left out cannot pass
        // unnoticed.
        EXPECT_EQ(stages.size(), 3u);

        // The decoder drives the recorder instead of the session, so every joint call it makes is
        // logged in steps.
        TransducerSession session(model->prediction(), model->joint(), encoded);
        RecordingTransducer recorder(session);
        const std::vector<TdtDecoder::Token> tokens = model->decoder().decode(recorder, encoded.rows());

        const QJsonArray expectedTokens = c.value(QStringLiteral("tokens")).toArray();
        // The counts must agree before the tokens are indexed pair by pair below.
        ASSERT_EQ(tokens.size(), static_cast<std::size_t>(expectedTokens.size()));
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const QJsonObject token = expectedTokens.at(static_cast<qsizetype>(i)).toObject();
            EXPECT_EQ(tokens[i].id, token.value(QStringLiteral("id")).toInt()) << i;
            EXPECT_EQ(tokens[i].frame, token.value(QStringLiteral("frame")).toInt()) << i;
            EXPECT_EQ(tokens[i].duration, token.value(QStringLiteral("duration")).toInt()) << i;
            EXPECT_NEAR(tokens[i].confidence, token.value(QStringLiteral("confidence")).toDouble(), 1e-5) << i;
        }

        const int outputs = model->config().jointOutputCount();
        // The reference is asked for one row per recorded step, so a decoder that made a different
        // number of joint calls does not match its shape.
        const FloatTensor joint = expectedTensor(name + ".joint", {static_cast<std::int64_t>(recorder.steps.size()), outputs});
        float largest = 0.0f;
        for (std::size_t step = 0; step < recorder.steps.size(); ++step) {
            for (int k = 0; k < outputs; ++k)
                largest = std::max(largest, std::fabs(recorder.steps[step][k] - joint[step * outputs + k]));
        }
        EXPECT_LT(largest, tolerance);

        // Runs the whole pipeline from samples to text, checked against the reference's
        // transcript.
        const SpeechRecognitionResult result = model->transcribe(samples);
        EXPECT_EQ(result.text, c.value(QStringLiteral("text")).toString());
    }
}

TEST_F(ParakeetParityTest, BiasesAndInputScalingFollowTheManifest)
{
    // The same weights read as a checkpoint whose encoder layers carry no biases and whose input
    // is not scaled. While the file still holds the layers' biases it is refused, naming them;
    // without them it computes the variant of the reference.
    testsupport::TempFolder temp;
    const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
    const QString configPath = QDir(folder).filePath(ParakeetModel::configFileName);
    QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(configPath)).object();
    QJsonObject encoder = config.value(QStringLiteral("encoder")).toObject();
    // Marks the encoder layers as having no biases and turns off the input scaling.
    encoder.insert(QStringLiteral("use_bias"), false);
    encoder.insert(QStringLiteral("xscaling"), false);
    config.insert(QStringLiteral("encoder"), encoder);
    speechtest::writeFile(configPath, QJsonDocument(config).toJson());

    // While the file still holds those biases, loading is refused. The detail must name the
    // feed-forward, attention and convolution biases, but not the norm biases or batch-norm
    // tensors, which the variant still uses.
    try {
        ParakeetModel::load(folder);
        ADD_FAILURE() << "a checkpoint with unused biases was loaded";
    } catch (const SpeechRecognizerError& error) {
        EXPECT_EQ(error.kind(), SpeechRecognizerError::Kind::unsupportedModel);
        for (const char* name : {"encoder.layers.0.feed_forward1.linear1.bias", "encoder.layers.1.self_attn.linear_out.bias",
                 "encoder.layers.1.conv.depthwise_conv.bias"})
            EXPECT_TRUE(error.detail().contains(QLatin1String(name))) << name;
        EXPECT_FALSE(error.detail().contains(QLatin1String("norm_out.bias")));
        EXPECT_FALSE(error.detail().contains(QLatin1String("batch_norm")));
    }

    const QString weightsPath = QDir(folder).filePath(ParakeetModel::weightsFileName);
    speechtest::writeFile(weightsPath,
        speechtest::withEditedHeader(speechtest::readFile(weightsPath), [](QJsonObject& header) {
            // keys() returns a list made before the loop, so removing entries from the header does
            // not change what the loop walks over.
            for (const QString& name : header.keys()) {
                // Removes each encoder-layer bias except those whose names contain "norm", which
                // covers the layer norms and the batch norms.
                if (name.startsWith(QLatin1String("encoder.layers.")) && name.endsWith(QLatin1String(".bias"))
                    && !name.contains(QLatin1String("norm")))
                    header.remove(name);
            }
        }));
    const auto variant = ParakeetModel::load(folder);
    // The full recording encodes to 20 frames of 32 values.
    const Matrix encoded = variant->encoder().encode(variant->frontEnd().compute(recording));
    EXPECT_LT(speechtest::maxDifference(encoded, expectedTensor(QStringLiteral("variant.encoded"), {20, 32})),
        tolerance);
    // The unchanged model must differ from the variant's reference by more than 0.01, so the match
    // above cannot come from the two models agreeing by chance.
    const Matrix original = model->encoder().encode(model->frontEnd().compute(recording));
    EXPECT_GT(speechtest::maxDifference(original, expectedTensor(QStringLiteral("variant.encoded"), {20, 32})), 0.01f);
}

TEST_F(ParakeetParityTest, ReducedWeightsStayCloseToTheReference)
{
    // The same checkpoint kept in bfloat16, with the feed-forward, convolution and attention
    // matrices in int8 or in bfloat16 too: every frame of the encoder output points the same way as the
    // float32 reference's, and the model still transcribes.
    for (const bool int8 : {true, false}) {
        SCOPED_TRACE(int8 ? "int8 feed-forward and attention" : "bfloat16 throughout");
        testsupport::TempFolder temp;
        const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
        const QString configPath = QDir(folder).filePath(ParakeetModel::configFileName);
        QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(configPath)).object();
        // Keeps the checkpoint in bfloat16. The feed-forward and attention matrices go to int8 or
        // stay in bfloat16, depending on the case.
        config.insert(QStringLiteral("weight_dtype"), QStringLiteral("bfloat16"));
        config.insert(QStringLiteral("int8_feed_forward"), int8);
        config.insert(QStringLiteral("int8_attention"), int8);
        speechtest::writeFile(configPath, QJsonDocument(config).toJson());
        const auto reduced = ParakeetModel::load(folder);
        EXPECT_EQ(reduced->config().int8FeedForward, int8);

        const Matrix encoded = reduced->encoder().encode(reduced->frontEnd().compute(recording));
        // The reference output of the last encoder layer for the full recording, 20 frames by 32
        // values.
        const FloatTensor reference = expectedTensor(QStringLiteral("s25600.layer.1"), {20, 32});
        // Checks the cosine of the angle between each engine frame and its reference frame. Only
        // the direction is checked, so a frame with the right direction but a different length
        // still passes.
        for (int t = 0; t < encoded.rows(); ++t) {
            double dot = 0.0;
            double a = 0.0;
            double b = 0.0;
            for (int c = 0; c < encoded.cols(); ++c) {
                const double x = encoded.at(t, c);
                const double y = reference[static_cast<std::size_t>(t) * 32 + c];
                dot += x * y;
                a += x * x;
                b += y * y;
            }
            EXPECT_GT(dot / std::sqrt(a * b), 0.999) << t;
        }
        const SpeechRecognitionResult result = reduced->transcribe(recording);
        // Only a non-empty transcript is required, since the reduced weights may change the words.
        EXPECT_FALSE(result.text.isEmpty());
    }
}

} // namespace
