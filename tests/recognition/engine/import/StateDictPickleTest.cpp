// The pickle reader accepts what torch.save writes for a state dict and refuses, without running
// anything, whatever else a pickle can ask for.
#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/StateDictPickle.h"

#include "NemoTestArchive.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kind = NemoImportError::Kind;

// Bytes of a literal that holds NULs.
template <std::size_t size>
QByteArray raw(const char (&bytes)[size])
{
    // The template size counts the literal's closing NUL, so size - 1 keeps every byte, embedded
    // NULs included. For example, raw("]q\0h\0a.") gives 7 bytes, where the const char*
    // constructor would stop after "]q".
    return QByteArray(bytes, static_cast<qsizetype>(size - 1));
}

// Yields the kind of the NemoImportError that read throws, or nullopt when read returns normally;
// any other exception type escapes and fails the test.
std::optional<Kind> errorOf(const QByteArray& pickle)
{
    try {
        StateDictPickle::read(pickle);
    } catch (const NemoImportError& error) {
        return error.kind();
    }
    return std::nullopt;
}

QByteArray tinyPickle()
{
    // The pickle is dug out of the committed fixture: the tar member model_weights.ckpt is itself
    // a zip, and its entry ending in /data.pkl is the pickle torch.save wrote. member() fails the
    // test when the tar has no such member.
    std::vector<nemotest::TarMember> members = nemotest::readTar(nemotest::fixturePath(QStringLiteral("tiny.nemo")));
    nemotest::ZipEntries weights = nemotest::readZip(nemotest::member(members, QStringLiteral("model_weights.ckpt")).data);
    return nemotest::entry(weights, "/data.pkl");
}

TEST(StateDictPickleTest, ReadsTheStateDictTorchSaved)
{
    const std::vector<CheckpointTensor> tensors = StateDictPickle::read(tinyPickle());
    ASSERT_FALSE(tensors.empty());
    // The module's order, BatchNorm's batch counters included.
    EXPECT_EQ(tensors.front().name, "preprocessor.featurizer.window");
    EXPECT_EQ(tensors.front().shape, (std::vector<std::int64_t>{400}));
    EXPECT_EQ(tensors.front().type, TensorElementType::float32);
    EXPECT_EQ(tensors.back().name, "joint.joint_net.2.bias");
    // Every int64 tensor must be a scalar whose name ends in num_batches_tracked, and the tiny
    // model has exactly two of them.
    int counters = 0;
    for (const CheckpointTensor& tensor : tensors) {
        if (tensor.type == TensorElementType::int64) {
            ++counters;
            EXPECT_TRUE(QString::fromStdString(tensor.name).endsWith(QLatin1String("num_batches_tracked")));
            EXPECT_TRUE(tensor.shape.empty());
        }
    }
    EXPECT_EQ(counters, 2);

    // The default PickledTensor has shape {2, 3}, stride {3, 1}, offset 0 and 6 storage elements,
    // so elementCount is 2 * 3 = 6.
    const std::vector<CheckpointTensor> one = StateDictPickle::read(nemotest::stateDictPickle({}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "w");
    EXPECT_EQ(one[0].storageKey, "0");
    EXPECT_EQ(one[0].shape, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(one[0].elementCount(), 6);
}

TEST(StateDictPickleTest, RefusesWhatAStateDictNeverHolds)
{
    using nemotest::PickledTensor;
    // Each generated case starts from the valid default tensor and changes only the fields named
    // in its lambda.
    const auto tensor = [](const std::function<void(PickledTensor&)>& change) {
        PickledTensor value;
        change(value);
        return nemotest::stateDictPickle(value);
    };
    // The PROTO opcode with version 2, which the hand-written cases put before their own opcodes.
    const QByteArray protocol("\x80\x02", 2);
    const QByteArray valid = nemotest::stateDictPickle({});
    struct Case {
        const char* name;
        QByteArray pickle;
        Kind expected;
    };
    // Loading code (other globals, STACK_GLOBAL, INST, a non-storage class) is unsafeCheckpoint; a
    // storage key escaping data/ is unsafeArchive; a broken structure is checkpointDamaged. Offset
    // 4 reaches index 4 + 1*3 + 2*1 = 9, and shape {3, 3} reaches 2*3 + 2 = 8, both past 6
    // elements. Stride {1, 2} stays in bounds but is not row-major, so it is unsupportedModel.
    const std::vector<Case> cases = {
        {"os.system instead of the tensor rebuilder", tensor([](PickledTensor& t) { t.rebuildModule = "os", t.rebuildName = "system"; }), Kind::unsafeCheckpoint},
        {"builtins.eval", tensor([](PickledTensor& t) { t.rebuildModule = "builtins", t.rebuildName = "eval"; }), Kind::unsafeCheckpoint},
        {"a global named from the stack", protocol + raw("X\x05\0\0\0posixX\x06\0\0\0system\x93)R."), Kind::unsafeCheckpoint},
        {"an object built by INST", protocol + "(ios\nsystem\n.", Kind::unsafeCheckpoint},
        {"a storage class that is not one", tensor([](PickledTensor& t) { t.storageClass = "Tensor"; }), Kind::unsafeCheckpoint},
        {"a storage named outside data/", tensor([](PickledTensor& t) { t.storageKey = "../../etc/passwd"; }), Kind::unsafeArchive},
        {"a tensor past the end of its storage", tensor([](PickledTensor& t) { t.storageOffset = 4; }), Kind::checkpointDamaged},
        {"a tensor larger than its storage", tensor([](PickledTensor& t) { t.shape = {3, 3}, t.stride = {3, 1}; }), Kind::checkpointDamaged},
        {"a negative offset", tensor([](PickledTensor& t) { t.storageOffset = -1; }), Kind::checkpointDamaged},
        {"a negative size", tensor([](PickledTensor& t) { t.shape = {-2, 3}; }), Kind::checkpointDamaged},
        {"a transposed tensor", tensor([](PickledTensor& t) { t.stride = {1, 2}; }), Kind::unsupportedModel},
        {"cut short", valid.left(valid.size() / 2), Kind::checkpointDamaged},
        {"no dictionary", protocol + "K\x01.", Kind::checkpointDamaged},
        {"a value never stored", protocol + "h\x05.", Kind::checkpointDamaged},
        {"a list holding itself", protocol + raw("]q\0h\0a."), Kind::checkpointDamaged},
        {"an empty stack", protocol + "t.", Kind::checkpointDamaged},
        {"empty", QByteArray(), Kind::checkpointDamaged},
    };
    // A pickle that reads without throwing gives nullopt, which never equals an expected kind, so
    // that case fails too; SCOPED_TRACE names the case in the failure.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(errorOf(entry.pickle), entry.expected);
    }
}

} // namespace
