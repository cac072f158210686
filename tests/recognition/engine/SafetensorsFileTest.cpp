// The checkpoint reader: float32 read in place, half precision widened, and each way a file can
// be broken reported as its own error.
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace parakeet;

namespace {

using Kind = SpeechRecognizerError::Kind;
using speechtest::errorKind;
using speechtest::RawTensor;

// Writes the bytes as weights.safetensors in the given folder and opens them. Each call with the
// same folder overwrites that one file.
std::shared_ptr<const SafetensorsFile> openBytes(const testsupport::TempFolder& folder, const QByteArray& bytes)
{
    const QString path = folder.filePath(QStringLiteral("weights.safetensors"));
    speechtest::writeFile(path, bytes);
    return SafetensorsFile::open(path);
}

// Checks that F32 values come back exactly and that F16 edge values (the largest, the smallest
// subnormal, -0 and infinity) widen without loss. BF16 values widen as the upper half of a
// float32, and a tensor with a zero extent needs no data.
TEST(SafetensorsFileTest, ReadsFloat32AndWidensHalfPrecision)
{
    testsupport::TempFolder folder;
    const auto file = openBytes(folder,
        speechtest::safetensorsBytes({
            {"f32", "F32", {2, 2}, speechtest::floatBytes({1.5f, -2.0f, 0.25f, 1e-30f})},
            // 1, -2, 65504 (largest), 2^-24 (smallest subnormal), -0, infinity
            {"f16", "F16", {6}, speechtest::halfBytes({0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000, 0x7c00})},
            // 1, -3, 3.140625
            {"bf16", "BF16", {3}, speechtest::halfBytes({0x3f80, 0xc040, 0x4049})},
            {"empty", "F32", {0, 3}, QByteArray()},
        }));

    const FloatTensor f32 = file->tensor("f32", {2, 2});
    EXPECT_EQ((std::vector<float>(f32.data(), f32.data() + 4)), (std::vector<float>{1.5f, -2.0f, 0.25f, 1e-30f}));

    const FloatTensor f16 = file->tensor("f16", {6});
    EXPECT_EQ(f16[0], 1.0f);
    EXPECT_EQ(f16[1], -2.0f);
    EXPECT_EQ(f16[2], 65504.0f);
    EXPECT_EQ(f16[3], std::ldexp(1.0f, -24));
    // -0 compares equal to 0, so signbit checks that the sign survives widening.
    EXPECT_TRUE(f16[4] == 0.0f && std::signbit(f16[4]));
    EXPECT_EQ(f16[5], std::numeric_limits<float>::infinity());

    const FloatTensor bf16 = file->tensor("bf16", {3});
    EXPECT_EQ(bf16[0], 1.0f);
    EXPECT_EQ(bf16[1], -3.0f);
    EXPECT_EQ(bf16[2], 3.140625f);

    // Shape {0, 3} has zero elements, so empty data with equal begin and end offsets is accepted.
    EXPECT_EQ(file->tensor("empty", {0, 3}).size(), 0u);
}

// Each damaged file is derived from one valid file holding two floats, and each damage must map to
// its own error kind. A path that does not exist gives modelFileMissing.
TEST(SafetensorsFileTest, ReportsEachBrokenFileAsItsOwnError)
{
    const QByteArray valid = speechtest::safetensorsBytes({{"w", "F32", {2}, speechtest::floatBytes({1.0f, 2.0f})}});
    // Only the header entry of "w" is changed. withEditedHeader keeps the 8 data bytes, so just
    // header consistency differs from the valid file.
    const auto editTensor = [&](const std::function<void(QJsonObject&)>& edit) {
        return speechtest::withEditedHeader(valid, [&](QJsonObject& header) {
            QJsonObject tensor = header.value(QStringLiteral("w")).toObject();
            edit(tensor);
            header.insert(QStringLiteral("w"), tensor);
        });
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        Kind expected;
    };
    // The valid file is 8 length bytes, then the JSON, then 8 data bytes. left(5) cuts the length
    // field itself. left(12) keeps the length but only 4 header bytes. Dropping 4 bytes loses the
    // second float.
    const std::vector<Case> cases = {
        {"shorter than the header length", valid.left(5), Kind::modelFileDamaged},
        {"header length past the end", valid.left(12), Kind::modelFileDamaged},
        {"header that is not JSON", QByteArray("\x04\0\0\0\0\0\0\0{abc", 12), Kind::modelFileDamaged},
        {"data cut off", valid.left(valid.size() - 4), Kind::modelFileDamaged},
        {"offsets past the end",
            editTensor([](QJsonObject& t) { t.insert(QStringLiteral("data_offsets"), QJsonArray{0, 64}); }),
            Kind::modelFileDamaged},
        {"offsets in reverse",
            editTensor([](QJsonObject& t) { t.insert(QStringLiteral("data_offsets"), QJsonArray{8, 0}); }),
            Kind::modelFileDamaged},
        {"offsets that disagree with the shape",
            editTensor([](QJsonObject& t) { t.insert(QStringLiteral("shape"), QJsonArray{3}); }),
            Kind::modelFileDamaged},
        {"a shape whose byte count wraps round to the empty range",
            editTensor([](QJsonObject& t) {
                // 2^31 · 2^31 = 2^62 elements of 4 bytes is 2^64 bytes. That wraps to 0 in 64-bit
                // unsigned arithmetic and would match offsets [0, 0] unless the reader detects the
                // overflow. The extents are doubles because JSON numbers are.
                t.insert(QStringLiteral("shape"), QJsonArray{2147483648.0, 2147483648.0});
                t.insert(QStringLiteral("data_offsets"), QJsonArray{0, 0});
            }),
            Kind::modelFileDamaged},
    };
    // A fresh folder per case keeps one file from leaking into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        // The returned pointer is discarded; only the thrown kind matters.
        EXPECT_EQ(errorKind([&] { openBytes(folder, c.bytes); }), c.expected);
    }

    testsupport::TempFolder folder;
    EXPECT_EQ(errorKind([&] { SafetensorsFile::open(folder.filePath(QStringLiteral("none.safetensors"))); }),
        Kind::modelFileMissing);
}

// The file opens despite the I64 and unknown Q4 dtypes, because checks happen when a tensor is
// requested. {3, 2} has the same element count as the stored {2, 3} yet is rejected, so the shape
// is compared extent by extent.
TEST(SafetensorsFileTest, ChecksNameShapeAndTypeOfARequestedTensor)
{
    testsupport::TempFolder folder;
    const auto file = openBytes(folder,
        speechtest::safetensorsBytes({
            {"w", "F32", {2, 3}, speechtest::floatBytes(std::vector<float>(6, 1.0f))},
            {"counter", "I64", {1}, QByteArray(8, '\0')},
            {"odd", "Q4", {1}, QByteArray(1, '\0')},
        }));
    EXPECT_EQ(errorKind([&] { file->tensor("v", {2, 3}); }), Kind::tensorMissing);
    EXPECT_EQ(errorKind([&] { file->tensor("w", {3, 2}); }), Kind::tensorShapeMismatch);
    EXPECT_EQ(errorKind([&] { file->tensor("counter", {1}); }), Kind::unsupportedTensorType);
    EXPECT_EQ(errorKind([&] { file->tensor("odd", {1}); }), Kind::unsupportedTensorType);
}

} // namespace
