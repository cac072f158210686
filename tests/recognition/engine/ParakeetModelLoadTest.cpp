// Loading a model folder: every missing or broken piece of the tiny model is refused with its
// own error.
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

using namespace parakeet;

namespace {

using Kind = SpeechRecognizerError::Kind;

// One damage case: a name for the trace, a function that damages the copied model folder it is
// given, the error kind that loading must then throw, and text the error's detail must contain.
struct BrokenFolder {
    const char* name;
    std::function<void(const QString& folder)> breakIt;
    Kind expected;
    QString says = QString(); // a part of the error's text, where it matters
};

// Rewrites the weights file in place. It reads the whole file, passes its JSON header through edit
// by way of withEditedHeader, and writes the result back under the same name.
void editWeights(const QString& folder, const std::function<void(QJsonObject&)>& edit)
{
    const QString path = QDir(folder).filePath(ParakeetModel::weightsFileName);
    speechtest::writeFile(path, speechtest::withEditedHeader(speechtest::readFile(path), edit));
}

// Changes one tensor's entry in the header. QJsonObject::value returns a copy, so the edited copy
// has to be inserted back under the same name. If the name is absent, toObject gives an empty
// object and the insert adds an entry that holds only the edited keys.
void editTensor(const QString& folder, const QString& name, const std::function<void(QJsonObject&)>& edit)
{
    editWeights(folder, [&](QJsonObject& header) {
        QJsonObject tensor = header.value(name).toObject();
        edit(tensor);
        header.insert(name, tensor);
    });
}

// Parses the whole file as one JSON object, edits it and writes it back reformatted. A file that
// does not parse yields an empty object.
void editJson(const QString& path, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = QJsonDocument::fromJson(speechtest::readFile(path)).object();
    edit(root);
    speechtest::writeFile(path, QJsonDocument(root).toJson());
}

void editConfig(const QString& folder, const std::function<void(QJsonObject&)>& edit)
{
    editJson(QDir(folder).filePath(ParakeetModel::configFileName), edit);
}

// The result of the remove is not checked, so a name that is already missing leaves the folder
// unchanged.
void remove(const QString& folder, const QString& name)
{
    QFile::remove(QDir(folder).filePath(name));
}

// The numbers and pieces are fixed by the tiny model fixture. Piece 1 is stored with its word
// marker, and displayPiece shows that marker as a leading space.
TEST(ParakeetModelLoadTest, LoadsTheTinyModel)
{
    const auto model = ParakeetModel::load(speechtest::tinyModelFolder());
    EXPECT_EQ(model->config().modelDimension, 32);
    EXPECT_EQ(model->config().blankId, 24);
    EXPECT_EQ(model->vocabulary().piece(1), QStringLiteral("▁the"));
    EXPECT_EQ(model->vocabulary().displayPiece(1), QStringLiteral(" the"));
}

// Each case breaks exactly one thing in a fresh copy, so the expected kind can only come from that
// one piece.
TEST(ParakeetModelLoadTest, RefusesEachBrokenPieceWithItsOwnError)
{
    const std::vector<BrokenFolder> cases = {
        {"no weights", [](const QString& f) { remove(f, ParakeetModel::weightsFileName); }, Kind::modelFileMissing},
        {"no manifest", [](const QString& f) { remove(f, ParakeetModel::configFileName); }, Kind::modelFileMissing},
        {"no vocabulary", [](const QString& f) { remove(f, ParakeetModel::vocabularyFileName); },
            Kind::modelFileMissing},
        {"weights with a truncated header",
            [](const QString& f) {
                // Keeping only the first 100 bytes cuts the file inside its JSON header.
                const QString path = QDir(f).filePath(ParakeetModel::weightsFileName);
                speechtest::writeFile(path, speechtest::readFile(path).left(100));
            },
            Kind::modelFileDamaged},
        {"weights cut short",
            [](const QString& f) {
                const QString path = QDir(f).filePath(ParakeetModel::weightsFileName);
                // Dropping the last 1000 bytes leaves the header whole but makes the tensor data
                // shorter than the header's offsets require.
                const QByteArray bytes = speechtest::readFile(path);
                speechtest::writeFile(path, bytes.left(bytes.size() - 1000));
            },
            Kind::modelFileDamaged},
        {"a tensor's offsets past the end",
            [](const QString& f) {
                // The end offset of 1 << 30 bytes lies far past the data of the tiny model's file.
                editTensor(f, QStringLiteral("joint.enc.bias"),
                    [](QJsonObject& t) { t.insert(QStringLiteral("data_offsets"), QJsonArray{0, 1 << 30}); });
            },
            Kind::modelFileDamaged},
        {"a missing tensor",
            [](const QString& f) {
                editWeights(f, [](QJsonObject& h) { h.remove(QStringLiteral("encoder.layers.1.conv.batch_norm.running_var")); });
            },
            Kind::tensorMissing},
        {"a tensor of the wrong shape",
            [](const QString& f) {
                editTensor(f, QStringLiteral("joint.enc.weight"),
                    [](QJsonObject& t) { t.insert(QStringLiteral("shape"), QJsonArray{32, 16}); });
            },
            Kind::tensorShapeMismatch},
        {"a tensor of an unknown dtype",
            [](const QString& f) {
                editTensor(f, QStringLiteral("decoder.prediction.embed.weight"),
                    [](QJsonObject& t) { t.insert(QStringLiteral("dtype"), QStringLiteral("Q8_0")); });
            },
            Kind::unsupportedTensorType},
        {"a manifest that is not JSON",
            [](const QString& f) { speechtest::writeFile(QDir(f).filePath(ParakeetModel::configFileName), "{"); },
            Kind::modelFileDamaged},
        {"another architecture",
            [](const QString& f) {
                editConfig(f, [](QJsonObject& c) { c.insert(QStringLiteral("architecture"), QStringLiteral("whisper")); });
            },
            Kind::unsupportedModel},
        {"a manifest without the input scaling",
            [](const QString& f) {
                editConfig(f, [](QJsonObject& c) {
                    QJsonObject encoder = c.value(QStringLiteral("encoder")).toObject();
                    encoder.remove(QStringLiteral("xscaling"));
                    c.insert(QStringLiteral("encoder"), encoder);
                });
            },
            Kind::unsupportedModel},
        {"a manifest without the number of heads",
            [](const QString& f) {
                editConfig(f, [](QJsonObject& c) {
                    QJsonObject encoder = c.value(QStringLiteral("encoder")).toObject();
                    encoder.remove(QStringLiteral("n_heads"));
                    c.insert(QStringLiteral("encoder"), encoder);
                });
            },
            Kind::unsupportedModel, QStringLiteral("n_heads is missing")},
        {"a manifest that is a FIFO",
            [](const QString& f) {
                // The manifest is replaced by a FIFO under the same name, so a file exists at that
                // path but is not a regular file, and the expected kind is modelFileUnreadable.
                const QString path = QDir(f).filePath(ParakeetModel::configFileName);
                QFile::remove(path);
                ::mkfifo(QFile::encodeName(path).constData(), 0600);
            },
            Kind::modelFileUnreadable},
        {"weights of a layer the manifest does not have",
            [](const QString& f) {
                // The manifest now declares one encoder layer while the weights still hold tensors
                // for layer 1, so the file carries weights that no declared layer uses.
                editConfig(f, [](QJsonObject& c) {
                    QJsonObject encoder = c.value(QStringLiteral("encoder")).toObject();
                    encoder.insert(QStringLiteral("n_layers"), 1);
                    c.insert(QStringLiteral("encoder"), encoder);
                });
            },
            Kind::unsupportedModel},
        {"a vocabulary of another size",
            [](const QString& f) {
                // The vocabulary is a JSON object keyed by id strings, and removing id 23 makes
                // its size differ from the one the model expects.
                editJson(QDir(f).filePath(ParakeetModel::vocabularyFileName),
                    [](QJsonObject& v) { v.remove(QStringLiteral("23")); });
            },
            Kind::unsupportedModel},
    };
    // Every case gets its own temporary copy, so damage from one case never reaches the next.
    for (const BrokenFolder& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        const QString folder = speechtest::copyTinyModel(temp.filePath(QStringLiteral("model")));
        c.breakIt(folder);
        // Loading must throw a SpeechRecognizerError. A return counts as a failure, and any other
        // exception type escapes and fails the test.
        try {
            ParakeetModel::load(folder);
            ADD_FAILURE() << "loaded";
        } catch (const SpeechRecognizerError& error) {
            EXPECT_EQ(error.kind(), c.expected);
            EXPECT_TRUE(error.detail().contains(c.says)) << error.what();
        }
    }
}

} // namespace
