// Importing the tiny .nemo (written by tools/parakeet_reference.py the way NeMo saves a model)
// gives a folder that the engine runs exactly as the committed tiny model; damaged and hostile
// archives are refused with a clear error and leave nothing behind.
#include "recognition/engine/import/NemoImporter.h"
#include "recognition/engine/import/ParakeetTensorLayout.h"

#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SafetensorsFile.h"

#include "NemoTestArchive.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using Kind = NemoImportError::Kind;
using nemotest::TarMember;
using parakeet::FloatTensor;
using parakeet::ParakeetModel;
using parakeet::SafetensorsFile;
using parakeet::TensorView;
using parakeet::WeightPrecision;

QString tinyNemo()
{
    return nemotest::fixturePath(QStringLiteral("tiny.nemo"));
}

QString tinyModel()
{
    return nemotest::fixturePath(QStringLiteral("tiny-model"));
}

// Runs one import and reduces its outcome to the error kind, or nullopt on success. Every refusal
// must also carry a non-empty user message; checking it here covers every test that expects an
// error. Exceptions of other types are not caught and fail the calling test.
std::optional<Kind> importError(const QString& source, const QString& destination,
    const NemoImporter::Progress& progress = {}, const std::atomic_bool* cancelled = nullptr,
    WeightPrecision precision = WeightPrecision::bfloat16)
{
    try {
        NemoImporter::importModel(source, destination, progress, cancelled, precision);
    } catch (const NemoImportError& error) {
        EXPECT_FALSE(error.userMessage().isEmpty());
        return error.kind();
    }
    return std::nullopt;
}

// Hidden entries are listed too, so a leftover staging folder such as ".model.importing" counts as
// an entry. The "." and ".." entries are left out, so an untouched folder gives an empty list.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened fails the test here, and the empty result of readAll then fails
    // the comparison that follows.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The tiny .nemo with its weights archive changed by `change` (entries of the zip).
std::vector<TarMember> withWeights(const std::function<void(nemotest::ZipEntries&)>& change)
{
    std::vector<TarMember> members = nemotest::readTar(tinyNemo());
    // A reference into the member, so writing the rezipped bytes back at the end edits the vector
    // that is returned.
    QByteArray& weights = nemotest::member(members, QStringLiteral("model_weights.ckpt")).data;
    nemotest::ZipEntries entries = nemotest::readZip(weights);
    // The callback edits names and bytes in memory; writeZip then stores every entry again,
    // uncompressed.
    change(entries);
    weights = nemotest::writeZip(entries);
    return members;
}

void replaceConfigText(std::vector<TarMember>& members, const char* from, const char* to)
{
    QByteArray& config = nemotest::member(members, QStringLiteral("model_config.yaml")).data;
    // Asserting that the text exists makes a changed fixture fail loudly instead of silently
    // leaving the configuration as it was. ASSERT in a void helper returns only from this helper,
    // but the recorded failure still fails the test. Every occurrence of `from` is replaced.
    ASSERT_TRUE(config.contains(from)) << from;
    config.replace(from, to);
}

TEST(NemoImporterTest, ImportedTinyModelRunsLikeTheFixture)
{
    testsupport::TempFolder temp;
    const QString destination = temp.filePath(QStringLiteral("models/tiny"));
    std::vector<double> fractions;
    // Imported in float32 so the folder can match the float32 fixture bit for bit. The callback
    // records each progress fraction.
    ASSERT_EQ(importError(tinyNemo(), destination, [&fractions](double fraction) { fractions.push_back(fraction); },
                  nullptr, WeightPrecision::float32),
        std::nullopt);

    // Only "tiny" is left under "models", so no staging folder survives a successful import.
    EXPECT_EQ(folderEntries(temp.filePath(QStringLiteral("models"))), QStringList{QStringLiteral("tiny")});
    EXPECT_EQ(folderEntries(destination),
        (QStringList{ParakeetModel::configFileName, ParakeetModel::weightsFileName, ParakeetModel::vocabularyFileName}));
    // At least three reports, never decreasing, from exactly 0 to exactly 1.
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);

    const std::shared_ptr<const ParakeetModel> imported = ParakeetModel::load(destination);
    const std::shared_ptr<const ParakeetModel> fixture = ParakeetModel::load(tinyModel());
    const std::vector<float> recording = AudioConverter::readFile(nemotest::fixturePath(QStringLiteral("speech.wav")));
    // The engine's first transcription in a process may round differently from the later ones:
    // a throw-away one goes first.
    fixture->transcribe(recording);
    // Three prefixes of one recording, 24000, 24800 and 25600 samples long, so the recording must
    // hold at least 25600 samples. Text, confidence and timings must agree exactly, with no float
    // tolerance.
    for (const std::size_t samples : {24000u, 24800u, 25600u}) {
        SCOPED_TRACE(samples);
        const std::span<const float> audio(recording.data(), samples);
        const SpeechRecognitionResult expected = fixture->transcribe(audio);
        const SpeechRecognitionResult actual = imported->transcribe(audio);
        ASSERT_TRUE(expected.tokenTimings && actual.tokenTimings);
        ASSERT_FALSE(expected.tokenTimings->empty());
        EXPECT_EQ(actual.text, expected.text);
        EXPECT_EQ(actual.confidence, expected.confidence);
        EXPECT_EQ(*actual.tokenTimings, *expected.tokenTimings);
    }
}

// The weights of a plain tar are read in place, whatever headers come before them; a compressed
// tar's are copied out first.
TEST(NemoImporterTest, EveryTarFormatGivesTheSameWeights)
{
    testsupport::TempFolder temp;
    // The gzip, pax and GNU imports below must give these bytes exactly.
    ASSERT_EQ(importError(tinyNemo(), temp.filePath(QStringLiteral("plain"))), std::nullopt);
    const QByteArray expected = fileBytes(temp.filePath(QStringLiteral("plain/model.safetensors")));

    // Names past 100 characters need extended headers (pax) or long-name entries (GNU).
    std::vector<TarMember> longNames = nemotest::readTar(tinyNemo());
    // Sixty "./" steps add 120 characters, so every name passes 100 characters yet still names the
    // same member.
    for (TarMember& member : longNames)
        member.name = QStringLiteral("./").repeated(60) + member.name;
    const std::vector<std::pair<nemotest::TarFormat, std::vector<TarMember>>> cases = {
        {nemotest::TarFormat::gzip, nemotest::readTar(tinyNemo())},
        {nemotest::TarFormat::pax, longNames},
        {nemotest::TarFormat::gnu, longNames},
    };
    // Each case reuses the same source and destination paths, so every import after the first also
    // replaces the previous case's folder.
    for (const auto& [format, members] : cases) {
        SCOPED_TRACE(static_cast<int>(format));
        const QString source = temp.filePath(QStringLiteral("case.nemo"));
        nemotest::writeTar(source, members, format);
        const QString destination = temp.filePath(QStringLiteral("case"));
        ASSERT_EQ(importError(source, destination), std::nullopt);
        EXPECT_EQ(fileBytes(destination + QStringLiteral("/model.safetensors")), expected);
    }
}

// Checkpoints saved in half precision are widened to the engine's float32.
TEST(NemoImporterTest, HalfPrecisionWeightsAreWidened)
{
    // Truncation, not rounding: keeps sign, exponent and the top 7 mantissa bits, so the relative
    // error stays under 2^-7, the tolerance given to BFloat16Storage below.
    const auto toBfloat16 = [](float value) { return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(value) >> 16); };
    const auto toFloat16 = [](float value) {
        // Rounded to nearest; below 2^-14 as a subnormal number of steps of 2^-24.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        const std::uint32_t sign = (bits >> 16) & 0x8000u;
        // Rebiases the exponent from float32's 127 to float16's 15. For example, 1.0f has a stored
        // exponent of 127 and becomes 15.
        const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
        // At half exponent 0 or below, the value is counted in steps of 2^-24 (16777216 = 2^24).
        // For example, 2^-20 becomes 16 steps.
        if (exponent <= 0)
            return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(std::lround(std::abs(value) * 16777216.0f)));
        // Keeps the top 10 mantissa bits and adds bit 12 as the round bit. A carry out of the
        // mantissa moves into the exponent, which gives the next power of two. The relative error
        // stays within 2^-11, the tolerance given to HalfStorage.
        const std::uint32_t rounded = ((static_cast<std::uint32_t>(exponent) << 10) | ((bits >> 13) & 0x3ffu)) + ((bits >> 12) & 1u);
        return static_cast<std::uint16_t>(sign | rounded);
    };
    struct Case {
        const char* storageClass;
        std::function<std::uint16_t(float)> narrow;
        float relativeTolerance;
    };
    const std::vector<Case> cases = {
        {"HalfStorage", toFloat16, 1.0f / 2048.0f},
        {"BFloat16Storage", toBfloat16, 1.0f / 128.0f},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.storageClass);
        testsupport::TempFolder temp;
        const std::vector<TarMember> members = withWeights([&entry](nemotest::ZipEntries& zip) {
            for (auto& [name, data] : zip) {
                // Only tensor storages under "/data/" whose size is a multiple of 4 are narrowed.
                // Each 4-byte float32 becomes 2 bytes in the same byte order.
                if (name.find("/data/") == std::string::npos || data.size() % 4 != 0 || data.size() == 8)
                    continue; // the batch counters are 8-byte integers
                QByteArray narrowed;
                for (qsizetype offset = 0; offset < data.size(); offset += 4) {
                    float value = 0.0f;
                    std::memcpy(&value, data.constData() + offset, 4);
                    const std::uint16_t half = entry.narrow(value);
                    narrowed.append(reinterpret_cast<const char*>(&half), 2);
                }
                data = narrowed;
            }
            // Renames the storage class in the pickle so the importer reads 2-byte elements. Every
            // "FloatStorage" in the pickle is replaced.
            nemotest::entry(zip, "/data.pkl").replace("FloatStorage", entry.storageClass);
        });
        nemotest::writeTar(temp.filePath(QStringLiteral("half.nemo")), members);
        // Imported in float32 so the widened values are written without any further rounding.
        ASSERT_EQ(importError(temp.filePath(QStringLiteral("half.nemo")), temp.filePath(QStringLiteral("model")), {},
                      nullptr, WeightPrecision::float32),
            std::nullopt);

        const std::shared_ptr<const SafetensorsFile> widened = SafetensorsFile::open(temp.filePath(QStringLiteral("model/model.safetensors")));
        const std::shared_ptr<const SafetensorsFile> original = SafetensorsFile::open(tinyModel() + QStringLiteral("/model.safetensors"));
        const std::shared_ptr<const ParakeetModel> model = ParakeetModel::load(tinyModel());
        // Every tensor the layout lists for the fixture's configuration is compared with the
        // committed model.
        for (const ParakeetTensorLayout::Tensor& tensor : ParakeetTensorLayout::of(model->config())) {
            const FloatTensor actual = widened->tensor(tensor.name, tensor.shape);
            const FloatTensor expected = original->tensor(tensor.name, tensor.shape);
            for (std::size_t index = 0; index < expected.size(); ++index) {
                // A relative bound plus 1e-7, so zeros and tiny values pass too. For example, an
                // expected 0.5 under bfloat16 allows 0.5/128 + 1e-7, about 0.0039.
                ASSERT_NEAR(actual[index], expected[index], std::abs(expected[index]) * entry.relativeTolerance + 1e-7f)
                    << tensor.name << "[" << index << "]";
            }
        }
    }
}

// By default the weight matrices the engine multiplies in bfloat16 are written in bfloat16, rounded
// as the engine rounds them, and the rest in float32: the folder runs exactly as the float32 import
// run in bfloat16, and stays close to the float32 reference.
TEST(NemoImporterTest, WritesTheWeightMatricesInBfloat16)
{
    testsupport::TempFolder temp;
    const QString reducedFolder = temp.filePath(QStringLiteral("bf16"));
    const QString referenceFolder = temp.filePath(QStringLiteral("f32"));
    // Two imports of the same archive: one at the default precision and one in float32 as the
    // reference.
    ASSERT_EQ(importError(tinyNemo(), reducedFolder), std::nullopt);
    ASSERT_EQ(importError(tinyNemo(), referenceFolder, {}, nullptr, WeightPrecision::float32), std::nullopt);
    // The bfloat16 file must be under three quarters of the float32 size. That holds only if most
    // of the bytes are in the matrices that are halved.
    EXPECT_LT(QFileInfo(reducedFolder + QStringLiteral("/model.safetensors")).size(),
        QFileInfo(referenceFolder + QStringLiteral("/model.safetensors")).size() * 3 / 4);

    const std::shared_ptr<const ParakeetModel> reduced = ParakeetModel::load(reducedFolder);
    EXPECT_EQ(reduced->config().precision, WeightPrecision::bfloat16);
    // The matrices come packed for this CPU: loading maps them, packing none.
    EXPECT_TRUE(QFileInfo::exists(reducedFolder + QStringLiteral("/model.packed")));
    // storedMatrices counts matrices taken ready-made from model.packed, and packedMatrices counts
    // matrices packed at load, which must be none.
    EXPECT_GT(reduced->loadReport().storedMatrices, 0);
    EXPECT_EQ(reduced->loadReport().packedMatrices, 0);
    const std::shared_ptr<const SafetensorsFile> reducedFile = SafetensorsFile::open(reducedFolder + QStringLiteral("/model.safetensors"));
    const std::shared_ptr<const SafetensorsFile> referenceFile = SafetensorsFile::open(referenceFolder + QStringLiteral("/model.safetensors"));
    // Counts the tensors stored as bfloat16. The total expected after the loop is
    // 2*(2*2+2+5)+2+1+2*2+3 = 32.
    int narrowedCount = 0;
    for (const ParakeetTensorLayout::Tensor& tensor : ParakeetTensorLayout::of(reduced->config())) {
        SCOPED_TRACE(tensor.name);
        const TensorView view = reducedFile->view(tensor.name, tensor.shape);
        const FloatTensor actual = reducedFile->tensor(tensor.name, tensor.shape);
        const FloatTensor expected = referenceFile->tensor(tensor.name, tensor.shape);
        // The layout's inWeightType alone decides which element type each tensor must have in the
        // file.
        ASSERT_EQ(view.elementType(), tensor.inWeightType ? TensorView::ElementType::bfloat16 : TensorView::ElementType::float32);
        narrowedCount += tensor.inWeightType ? 1 : 0;
        for (std::size_t index = 0; index < expected.size(); ++index) {
            // The float32 reference value passed through the engine's own bfloat16 conversion and
            // back. Exact equality shows the importer rounds the same way.
            const float rounded = tensor.inWeightType ? parakeet::PackedWeights::fromBfloat16(parakeet::PackedWeights::toBfloat16(expected[index])) : expected[index];
            ASSERT_EQ(actual[index], rounded) << index;
        }
    }
    // Each layer's feed-forward, convolution and attention matrices, the subsampling's pointwise
    // convolutions and output, the LSTM and the joint network.
    EXPECT_EQ(narrowedCount, 2 * (2 * 2 + 2 + 5) + 2 + 1 + 2 * 2 + 3);

    // The float32 import run in bfloat16, both without int8 matrices (their scales, taken from
    // the rounded or the unrounded weights, would differ in the last bit).
    const auto inBfloat16 = [](const QString& folder) {
        QFile file(folder + QStringLiteral("/config.json"));
        // Opened for reading and writing; resize(0) truncates the file before the edited JSON is
        // written, so the old text leaves no tail behind.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        config.insert(QStringLiteral("weight_dtype"), QStringLiteral("bfloat16"));
        config.insert(QStringLiteral("int8_feed_forward"), false);
        config.insert(QStringLiteral("int8_attention"), false);
        file.resize(0);
        file.write(QJsonDocument(config).toJson());
    };
    // After both edits, the two folders differ only in whether the bfloat16 rounding happened in
    // the file or at load.
    inBfloat16(referenceFolder);
    inBfloat16(reducedFolder);
    const std::shared_ptr<const ParakeetModel> roundedAtLoad = ParakeetModel::load(referenceFolder);
    const std::shared_ptr<const ParakeetModel> roundedInFile = ParakeetModel::load(reducedFolder);
    const std::shared_ptr<const ParakeetModel> fixture = ParakeetModel::load(tinyModel());

    const std::vector<float> recording = AudioConverter::readFile(nemotest::fixturePath(QStringLiteral("speech.wav")));
    // A throw-away first transcription, as in the first test, before the runs that are compared.
    fixture->transcribe(recording);
    const SpeechRecognitionResult expected = roundedAtLoad->transcribe(recording);
    const SpeechRecognitionResult actual = roundedInFile->transcribe(recording);
    ASSERT_TRUE(expected.tokenTimings && actual.tokenTimings);
    ASSERT_FALSE(expected.tokenTimings->empty());
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(*actual.tokenTimings, *expected.tokenTimings);

    // Uses `reduced`, loaded before the configuration edits. Its encoder output is compared with
    // the float32 fixture's, frame by frame.
    const parakeet::Matrix encoded = reduced->encoder().encode(reduced->frontEnd().compute(recording));
    const parakeet::Matrix reference = fixture->encoder().encode(fixture->frontEnd().compute(recording));
    ASSERT_EQ(encoded.rows(), reference.rows());
    // Cosine similarity of each frame's two rows must exceed 0.999. Identical rows give exactly 1.
    for (int t = 0; t < encoded.rows(); ++t) {
        double dot = 0.0;
        double a = 0.0;
        double b = 0.0;
        for (int c = 0; c < encoded.cols(); ++c) {
            dot += static_cast<double>(encoded.at(t, c)) * reference.at(t, c);
            a += static_cast<double>(encoded.at(t, c)) * encoded.at(t, c);
            b += static_cast<double>(reference.at(t, c)) * reference.at(t, c);
        }
        EXPECT_GT(dot / std::sqrt(a * b), 0.999) << t;
    }
}

// Keys that NeMo fills with a default may be absent; the import then runs the model as NeMo would.
TEST(NemoImporterTest, KeysWithNeMoDefaultsMayBeLeftOut)
{
    testsupport::TempFolder temp;
    std::vector<TarMember> members = nemotest::readTar(tinyNemo());
    // Each removed line sets a key to its NeMo default. The indentation in the text selects the
    // nested key: max_symbols sits one level deeper.
    for (const char* line : {"  xscaling: true\n", "  normalize: per_feature\n", "  blank_as_pad: true\n",
             "  model_type: tdt\n", "    max_symbols: 10\n"}) {
        replaceConfigText(members, line, "");
    }
    nemotest::writeTar(temp.filePath(QStringLiteral("defaults.nemo")), members);
    ASSERT_EQ(importError(temp.filePath(QStringLiteral("defaults.nemo")), temp.filePath(QStringLiteral("model"))), std::nullopt);
    const parakeet::ParakeetConfig config = ParakeetModel::load(temp.filePath(QStringLiteral("model")))->config();
    // The values that were removed come back from the defaults.
    EXPECT_TRUE(config.xscaling);
    EXPECT_EQ(config.maxSymbolsPerStep, 10);
}

TEST(NemoImporterTest, ReplacesAnExistingModelOnlyWhenComplete)
{
    testsupport::TempFolder temp;
    const QString destination = temp.filePath(QStringLiteral("model"));
    // A destination that already holds a model, with a marker file the import must never keep.
    QDir().mkpath(destination);
    QFile marker(destination + QStringLiteral("/old.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    std::vector<TarMember> members = nemotest::readTar(tinyNemo());
    // Removing n_heads makes the configuration invalid, so this import must fail.
    replaceConfigText(members, "  n_heads: 4\n", "");
    nemotest::writeTar(temp.filePath(QStringLiteral("broken.nemo")), members);
    EXPECT_EQ(importError(temp.filePath(QStringLiteral("broken.nemo")), destination), Kind::configInvalid);
    // The failed import leaves the old folder exactly as it was.
    EXPECT_EQ(folderEntries(destination), QStringList{QStringLiteral("old.txt")});

    ASSERT_EQ(importError(tinyNemo(), destination), std::nullopt);
    // The successful import replaces the whole folder, so the marker is gone.
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/old.txt")));
    EXPECT_NO_THROW(ParakeetModel::load(destination));
    // Nothing besides the source and the model is left in the parent, so no staging folder
    // remains.
    EXPECT_EQ(folderEntries(temp.path()), (QStringList{QStringLiteral("broken.nemo"), QStringLiteral("model")}));
}

TEST(NemoImporterTest, CancellingLeavesNothingBehind)
{
    testsupport::TempFolder temp;
    // A leftover of an import that crashed is cleared by the next one.
    QDir().mkpath(temp.filePath(QStringLiteral(".model.importing/partial")));
    std::atomic_bool cancelled{false};
    // Sets the flag once progress passes one half; the importer must notice the flag while it
    // runs.
    const auto cancelHalfway = [&cancelled](double fraction) {
        if (fraction > 0.5)
            cancelled = true;
    };
    EXPECT_EQ(importError(tinyNemo(), temp.filePath(QStringLiteral("model")), cancelHalfway, &cancelled), Kind::cancelled);
    // An empty parent: no destination, and both the leftover and this run's staging files are
    // gone.
    EXPECT_TRUE(folderEntries(temp.path()).isEmpty());
}

TEST(NemoImporterTest, RefusesDamagedAndHostileArchives)
{
    // Raw bytes of the fixture, used for the truncated and non-archive cases.
    const QByteArray plain = fileBytes(tinyNemo());
    using Members = std::vector<TarMember>;
    // Applies `change` to a fresh copy of the fixture's members, so cases never share edits.
    const auto edited = [](const std::function<void(Members&)>& change) {
        Members members = nemotest::readTar(tinyNemo());
        change(members);
        return members;
    };
    const auto remove = [](Members& members, const QString& suffix) {
        std::erase_if(members, [&suffix](const TarMember& member) { return member.name.endsWith(suffix); });
    };
    const auto weights = [](const std::function<void(nemotest::ZipEntries&)>& change) { return withWeights(change); };
    struct Case {
        const char* name;
        // Raw bytes are written to disk as they are; members are written as a tar.
        std::variant<QByteArray, Members> archive;
        Kind expected;
    };
    const std::vector<Case> cases = {
        {"a tar cut in half", plain.left(plain.size() / 2), Kind::archiveDamaged},
        {"a tar cut inside its first member", plain.left(700), Kind::archiveDamaged},
        {"not an archive", QByteArray("model_config.yaml: nothing here\n"), Kind::archiveDamaged},
        {"a pickle naming os.system", weights([](nemotest::ZipEntries& zip) {
             // Swaps the pickle's rebuild global for os.system, which the importer must refuse to
             // call.
             nemotest::entry(zip, "/data.pkl").replace("ctorch._utils\n_rebuild_tensor_v2\n", "cos\nsystem\n");
         }), Kind::unsafeCheckpoint},
        {"a storage out of range", weights([](nemotest::ZipEntries& zip) {
             // A synthetic one-tensor pickle with storage offset 4; every other field keeps
             // PickledTensor's default.
             nemotest::PickledTensor tensor;
             tensor.storageOffset = 4;
             nemotest::entry(zip, "/data.pkl") = nemotest::stateDictPickle(tensor);
         }), Kind::checkpointDamaged},
        {"a storage shorter than declared", weights([](nemotest::ZipEntries& zip) {
             // Storage "/data/0" loses its last 4 bytes, one float32 element.
             QByteArray& storage = nemotest::entry(zip, "/data/0");
             storage.chop(4);
         }), Kind::checkpointDamaged},
        {"weights that are not a zip", edited([](Members& members) {
             nemotest::member(members, QStringLiteral("model_weights.ckpt")).data = "not a zip";
         }), Kind::checkpointDamaged},
        {"a missing YAML key", edited([](Members& members) { replaceConfigText(members, "  d_model: 32\n", ""); }), Kind::configInvalid},
        {"YAML that does not parse", edited([](Members& members) {
             // An unclosed flow sequence, so the YAML cannot be parsed.
             nemotest::member(members, QStringLiteral("model_config.yaml")).data = "encoder: [d_model: 32\n";
         }), Kind::configInvalid},
        {"a value of the wrong type", edited([](Members& members) { replaceConfigText(members, "  n_layers: 2\n", "  n_layers: two\n"); }), Kind::configInvalid},
        {"an attention the engine does not run", edited([](Members& members) {
             replaceConfigText(members, "self_attention_model: rel_pos", "self_attention_model: abs_pos");
         }), Kind::unsupportedModel},
        {"biases the configuration does not use", edited([](Members& members) {
             // The configuration turns biases off while the checkpoint still holds bias tensors.
             replaceConfigText(members, "  use_bias: true\n", "  use_bias: false\n");
         }), Kind::tensorMismatch},
        {"a layer the weights lack", edited([](Members& members) { replaceConfigText(members, "  n_layers: 2\n", "  n_layers: 3\n"); }), Kind::tensorMismatch},
        {"a vocabulary of another size", edited([](Members& members) {
             QByteArray& vocabulary = nemotest::member(members, QStringLiteral("tokenizer.vocab")).data;
             // Drops the vocabulary's last line. For example, "a\nb\n" has size 4; the search from
             // index 2 finds the newline at 1, and truncating to 2 leaves "a\n".
             vocabulary.truncate(vocabulary.lastIndexOf('\n', vocabulary.size() - 2) + 1);
         }), Kind::unsupportedModel},
        {"no weights", edited([&remove](Members& members) { remove(members, QStringLiteral("model_weights.ckpt")); }), Kind::memberMissing},
        {"no configuration", edited([&remove](Members& members) { remove(members, QStringLiteral("model_config.yaml")); }), Kind::memberMissing},
        {"no tokenizer vocabulary", edited([&remove](Members& members) { remove(members, QStringLiteral("tokenizer.vocab")); }), Kind::memberMissing},
        {"a path leaving the archive", edited([](Members& members) {
             members.push_back(TarMember{QStringLiteral("./../escape.txt"), "x", TarMember::Type::file, {}});
         }), Kind::unsafeArchive},
        {"an absolute path", edited([](Members& members) { members.push_back(TarMember{QStringLiteral("/tmp/escape.txt"), "x", TarMember::Type::file, {}}); }), Kind::unsafeArchive},
        {"a symbolic link", edited([](Members& members) {
             // Inserted first, so the link is the first member an import meets.
             members.insert(members.begin(), TarMember{QStringLiteral("./passwd"), {}, TarMember::Type::symlink, QStringLiteral("/etc/passwd")});
         }), Kind::unsafeArchive},
        {"the configuration twice", edited([](Members& members) {
             // Appends a copy of the configuration member, so the archive holds the same name
             // twice.
             members.push_back(nemotest::member(members, QStringLiteral("model_config.yaml")));
         }), Kind::unsafeArchive},
    };
    // Each case gets its own folder. Only the source may remain afterwards, so no refusal may
    // leave a destination or staging folder.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        testsupport::TempFolder temp;
        const QString source = temp.filePath(QStringLiteral("case.nemo"));
        if (const auto* bytes = std::get_if<QByteArray>(&entry.archive)) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*bytes);
        } else {
            nemotest::writeTar(source, std::get<Members>(entry.archive));
        }
        EXPECT_EQ(importError(source, temp.filePath(QStringLiteral("model"))), entry.expected);
        EXPECT_EQ(folderEntries(temp.path()), QStringList{QStringLiteral("case.nemo")});
    }

    testsupport::TempFolder temp;
    // A source that does not exist gives fileUnreadable, and nothing is created.
    EXPECT_EQ(importError(temp.filePath(QStringLiteral("absent.nemo")), temp.filePath(QStringLiteral("model"))), Kind::fileUnreadable);
    EXPECT_TRUE(folderEntries(temp.path()).isEmpty());
}

} // namespace
