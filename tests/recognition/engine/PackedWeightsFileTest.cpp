// model.packed, the weight matrices packed ahead of load: a model that maps them computes exactly
// what one that packs them at load computes, on every kernel; a file that does not fit the
// checkpoint, the CPU or itself is packed around, never misread.
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/ParakeetModel.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <functional>

using namespace parakeet;

namespace {

using Kernel = PackedWeights::Kernel;

// The tiny model with reduced weights (int8 feed-forward where the CPU has it), in `folder`.
QString reducedTinyModel(const QString& folder)
{
    speechtest::copyTinyModel(folder);
    const QString configPath = QDir(folder).filePath(ParakeetModel::configFileName);
    QJsonObject config = QJsonDocument::fromJson(speechtest::readFile(configPath)).object();
    config.insert(QStringLiteral("weight_dtype"), QStringLiteral("bfloat16"));
    speechtest::writeFile(configPath, QJsonDocument(config).toJson());
    return folder;
}

int matrixCount(const ParakeetModel& model)
{
    return model.loadReport().storedMatrices + model.loadReport().packedMatrices;
}

class PackedWeightsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = AudioConverter::readFile(speechtest::fixturePath(QStringLiteral("speech.wav")));
        folder = reducedTinyModel(temp.filePath(QStringLiteral("model")));
        packedPath = QDir(folder).filePath(ParakeetModel::packedWeightsFileName);
    }
    void TearDown() override { PackedWeights::setWidestKernel(Kernel::avx512); }

    // The model loaded from the folder must compute bit for bit what it computes packing every
    // matrix at load.
    void expectSameAsPackedAtLoad(const ParakeetModel& model)
    {
        testsupport::TempFolder other;
        const auto reference = ParakeetModel::load(reducedTinyModel(other.filePath(QStringLiteral("model"))));
        ASSERT_EQ(reference->loadReport().storedMatrices, 0);
        const Matrix expected = reference->encoder().encode(reference->frontEnd().compute(recording));
        const Matrix actual = model.encoder().encode(model.frontEnd().compute(recording));
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)), 0);
        const SpeechRecognitionResult want = reference->transcribe(recording);
        const SpeechRecognitionResult got = model.transcribe(recording);
        EXPECT_FALSE(got.text.isEmpty());
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.tokenTimings, want.tokenTimings);
    }

    testsupport::TempFolder temp;
    std::vector<float> recording;
    QString folder;
    QString packedPath;
};

TEST_F(PackedWeightsFileTest, StoredMatricesComputeExactlyAsMatricesPackedAtLoad)
{
    const auto packedAtLoad = ParakeetModel::load(folder);
    EXPECT_EQ(packedAtLoad->loadReport().storedMatrices, 0);
    // Per layer two feed-forward modules, two pointwise convolutions, the stacked query, key and
    // value, the output and the positions; two subsampling convolutions and its output; the LSTM
    // layers; the joint's three.
    EXPECT_EQ(packedAtLoad->loadReport().packedMatrices, 2 * (4 + 2 + 3) + 3 + 2 + 3);

    ASSERT_TRUE(ParakeetModel::writePackedWeights(folder));
    const auto mapped = ParakeetModel::load(folder);
    EXPECT_EQ(mapped->loadReport().storedMatrices, matrixCount(*packedAtLoad));
    EXPECT_EQ(mapped->loadReport().packedMatrices, 0);
    expectSameAsPackedAtLoad(*mapped);

    // Narrower kernels read the same form; without AVX-512 the feed-forward matrices are wanted in
    // bfloat16, not the int8 the file holds, and only those are packed at load.
    for (const Kernel kernel : {Kernel::avx2, Kernel::portable}) {
        SCOPED_TRACE(static_cast<int>(kernel));
        PackedWeights::setWidestKernel(kernel);
        const auto narrow = ParakeetModel::load(folder);
        if (PackedWeights::int8KernelAvailable() || !mapped->config().int8FeedForward) {
            EXPECT_EQ(narrow->loadReport().packedMatrices, 0);
        } else {
            EXPECT_GT(narrow->loadReport().packedMatrices, 0);
            EXPECT_GT(narrow->loadReport().storedMatrices, 0);
        }
        expectSameAsPackedAtLoad(*narrow);
    }
}

TEST_F(PackedWeightsFileTest, AFileThatDoesNotFitIsPackedAround)
{
    ASSERT_TRUE(ParakeetModel::writePackedWeights(folder));
    const QByteArray intact = speechtest::readFile(packedPath);
    const int matrices = matrixCount(*ParakeetModel::load(folder));
    const QString weightsPath = QDir(folder).filePath(ParakeetModel::weightsFileName);
    const QByteArray weights = speechtest::readFile(weightsPath);

    // Rewrites the index at the end of the file.
    const auto withIndex = [&intact](const std::function<void(QJsonObject&)>& edit) {
        std::uint64_t length = 0;
        std::memcpy(&length, intact.constData() + intact.size() - 16, 8);
        const qsizetype start = intact.size() - 16 - static_cast<qsizetype>(length);
        QJsonObject index = QJsonDocument::fromJson(intact.mid(start, static_cast<qsizetype>(length))).object();
        edit(index);
        const QByteArray json = QJsonDocument(index).toJson(QJsonDocument::Compact);
        const auto newLength = static_cast<std::uint64_t>(json.size());
        return intact.left(start) + json + QByteArray(reinterpret_cast<const char*>(&newLength), 8) + intact.right(8);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        int packedAtLoad;
    };
    const Case cases[] = {
        {"cut short", [&] { speechtest::writeFile(packedPath, intact.left(intact.size() / 2)); }, matrices},
        {"empty", [&] { speechtest::writeFile(packedPath, {}); }, matrices},
        {"another layout",
            [&] {
                speechtest::writeFile(packedPath, withIndex([](QJsonObject& index) {
                    index.insert(QStringLiteral("layout"), QStringLiteral("panels32"));
                }));
            },
            matrices},
        {"a matrix outside the data",
            [&] {
                speechtest::writeFile(packedPath, withIndex([](QJsonObject& index) {
                    QJsonObject all = index.value(QStringLiteral("matrices")).toObject();
                    QJsonObject first = all.begin().value().toObject();
                    first.insert(QStringLiteral("offset"), 1 << 30);
                    all.insert(all.begin().key(), first);
                    index.insert(QStringLiteral("matrices"), all);
                }));
            },
            matrices},
        {"one matrix damaged",
            [&] {
                QByteArray damaged = intact;
                damaged[100] = static_cast<char>(damaged[100] ^ 0x10);
                speechtest::writeFile(packedPath, damaged);
            },
            1},
        {"packed from another checkpoint",
            [&] {
                // The checkpoint's last byte (of the joint's output bias) changed after packing.
                QByteArray changed = weights;
                changed[changed.size() - 1] = static_cast<char>(changed[changed.size() - 1] ^ 0x01);
                speechtest::writeFile(weightsPath, changed);
            },
            matrices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speechtest::writeFile(packedPath, intact);
        speechtest::writeFile(weightsPath, weights);
        c.change();
        const auto model = ParakeetModel::load(folder);
        EXPECT_EQ(model->loadReport().packedMatrices, c.packedAtLoad);
        EXPECT_EQ(model->loadReport().storedMatrices, matrices - c.packedAtLoad);
        if (std::strcmp(c.name, "packed from another checkpoint") != 0)
            expectSameAsPackedAtLoad(*model);
    }
}

TEST_F(PackedWeightsFileTest, Float32WeightsAreNeverPacked)
{
    testsupport::TempFolder other;
    const QString reference = speechtest::copyTinyModel(other.filePath(QStringLiteral("model")));
    EXPECT_FALSE(ParakeetModel::writePackedWeights(reference));
    EXPECT_FALSE(QFile::exists(QDir(reference).filePath(ParakeetModel::packedWeightsFileName)));
    // A file beside float32 weights is not read.
    ASSERT_TRUE(ParakeetModel::writePackedWeights(folder));
    QFile::copy(packedPath, QDir(reference).filePath(ParakeetModel::packedWeightsFileName));
    const auto model = ParakeetModel::load(reference);
    EXPECT_EQ(matrixCount(*model), 0);
}

} // namespace
