/*
 * Tests the JSON coding and lookups of the storage record types: transcription entries, the
 * unified model catalogue, the chat model list for a provider, and WhisperModel rows. Most tests
 * encode a value with toJson, check which keys were written, decode it with fromJson and compare
 * it to the original with ==. Failed decoding is checked through std::nullopt and, where one is
 * passed, a filled error string. The catalogue tests depend on the registry holding exactly one
 * entry.
 */
#include "platform/UuidText.h"
#include "storage/LocalTranscription.h"
#include "storage/UnifiedModelRegistry.h"
#include "storage/WhisperModel.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

// Any run of spaces, tabs or newlines is one separator, and leading or trailing whitespace adds no
// word. For example "  word   second\nthird" counts 3, while empty or all-blank text counts 0.
TEST(LocalTranscriptionRecord, WordCountSplitsOnAnyWhitespaceRun)
{
    const struct {
        const char* text;
        int words;
    } cases[] = {
        {"  word   second\nthird", 3},
        {"", 0},
        {"     ", 0},
        {"\n\t one\t\ttwo \n", 2},
        {"single", 1},
    };
    for (const auto& c : cases) {
        LocalTranscription entry;
        entry.text = QString::fromUtf8(c.text);
        // Streaming the input text makes a failure name the case that broke.
        EXPECT_EQ(entry.wordCount(), c.words) << c.text;
    }
}

TEST(LocalTranscriptionRecord, JsonLeavesOutAbsentOptionalsAndRoundTrips)
{
    LocalTranscription entry;
    entry.id = UuidText::make();
    entry.text = QStringLiteral("hello");
    entry.modelUsed = QStringLiteral("m");
    // A fixed UTC time keeps the round-trip comparison below independent of the clock.
    entry.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    entry.updatedAt = entry.createdAt;
    entry.tags = {QStringLiteral("a")};
    // A plain local path with a space in it, to see how encoding turns it into a URL.
    entry.audioFileURL = QStringLiteral("/data/rec ordings/x.wav");

    const QJsonObject json = entry.toJson();
    for (const char* absent : {"enhancementPrompt", "enhancedText", "applicationContext", "websiteContext"})
        EXPECT_FALSE(json.contains(QLatin1String(absent))) << absent;
    // The path is written as a file URL, with the space left as it is in the string.
    EXPECT_EQ(json.value("audioFileURL").toString(), QStringLiteral("file:///data/rec ordings/x.wav"));
    // The decoded entry equals the original, so decoding turns the file URL back into the plain
    // path.
    EXPECT_EQ(LocalTranscription::fromJson(json), entry);

    QJsonObject missingRequired = json;
    // isFavorite was never set, yet it is in the encoding, so toJson always writes it; fromJson
    // requires it.
    missingRequired.remove(QStringLiteral("isFavorite"));
    QString error;
    // A missing required key makes decoding answer nullopt and fill the error text.
    EXPECT_EQ(LocalTranscription::fromJson(missingRequired, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

TEST(UnifiedModelRegistry, CatalogueEntryEncodesWithoutAbsentKeysAndRoundTrips)
{
    // Everything below assumes the registry holds exactly this one entry.
    ASSERT_EQ(UnifiedModelRegistry::models().size(), 1);
    const UnifiedModel& entry = UnifiedModelRegistry::models().first();
    EXPECT_EQ(UuidText::upper(entry.id), QStringLiteral("00000000-0000-0000-0000-000000000020"));
    EXPECT_EQ(entry.modelId, QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    // The download address is checked only by its scheme and the ending of its path.
    EXPECT_TRUE(entry.download->downloadURL.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(entry.download->downloadURL.endsWith(QStringLiteral("/nvidia/parakeet-tdt-0.6b-v3/resolve/main/parakeet-tdt-0.6b-v3.nemo")));

    // Encoding to bytes and parsing them again shows the keys exactly as written.
    const QJsonObject json = QJsonDocument::fromJson(entry.toJsonBytes()).object();
    // Absent optionals are left out, also inside nested objects; pricing keeps only costPerMinute.
    EXPECT_FALSE(json.contains(QStringLiteral("cloudConnection")));
    EXPECT_EQ(json.value("pricing").toObject().keys(), QStringList{QStringLiteral("costPerMinute")});
    EXPECT_FALSE(json.value("download").toObject().contains(QStringLiteral("fallbackURL")));
    EXPECT_FALSE(json.value("download").toObject().contains(QStringLiteral("sha256")));
    EXPECT_EQ(json.value("type").toString(), QStringLiteral("local"));
    EXPECT_EQ(UnifiedModel::fromJsonBytes(entry.toJsonBytes()), entry);

    UnifiedModel changed = entry;
    // Even one trailing space makes the entries unequal, so equality compares the description too.
    changed.description += QStringLiteral(" ");
    EXPECT_NE(changed, entry);
}

TEST(UnifiedModelRegistry, StrictDecoding)
{
    // Every case starts from the valid encoding of the single catalogue entry and changes one key.
    const QJsonObject base = UnifiedModelRegistry::models().first().toJson();
    // The cases pin the decoding rules: "cloud" is accepted as a type but "hybrid" is not,
    // "whisper" is refused as an architecture, id must parse as a UUID, name is required, isActive
    // must be a boolean, pricing may be null, cloudConnection needs requiresAPIKey, and unknown
    // keys are ignored.
    const struct {
        const char* key;
        QJsonValue value; // undefined: remove the key
        bool decodes;
    } cases[] = {
        {"type", QStringLiteral("cloud"), true},
        {"type", QStringLiteral("hybrid"), false},
        {"architecture", QStringLiteral("whisper"), false},
        {"id", QStringLiteral("not-a-uuid"), false},
        {"name", QJsonValue(QJsonValue::Undefined), false},
        {"isActive", QStringLiteral("yes"), false},
        {"pricing", QJsonValue(QJsonValue::Null), true},
        {"cloudConnection", QJsonObject{{"providerId", "openai"}, {"requiresAPIKey", true}}, true},
        {"cloudConnection", QJsonObject{{"providerId", "openai"}}, false},
        {"unknownKey", 42, true},
    };
    for (const auto& c : cases) {
        QJsonObject json = base;
        // An undefined value marks a case that deletes the key instead of replacing it.
        if (c.value.isUndefined())
            json.remove(QLatin1String(c.key));
        else
            json.insert(QLatin1String(c.key), c.value);
        EXPECT_EQ(UnifiedModel::fromJson(json).has_value(), c.decodes) << c.key;
    }
    // Bytes that are not JSON decode to nullopt.
    EXPECT_EQ(UnifiedModel::fromJsonBytes("not json"), std::nullopt);
}

TEST(UnifiedModelRegistry, ChatModelsAndProviderType)
{
    const QList<LLMModelDefinition> models = UnifiedModelRegistry::llmModels(ProviderType::openAI);
    // Nine models for this provider; the first one listed is not the default.
    ASSERT_EQ(models.size(), 9);
    EXPECT_EQ(models.first().id, QStringLiteral("gpt-5.2"));
    int defaults = 0;
    for (const LLMModelDefinition& model : models) {
        if (model.isDefault) {
            ++defaults;
            EXPECT_EQ(model.id, QStringLiteral("gpt-4o"));
        }
    }
    // Exactly one model of the list is marked as default.
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(providerTypeFromRawValue(QStringLiteral("openai")), ProviderType::openAI);
    // Raw values are matched case-sensitively, so "OpenAI" is rejected.
    EXPECT_EQ(providerTypeFromRawValue(QStringLiteral("OpenAI")), std::nullopt);
    EXPECT_EQ(providerTypeRawValue(ProviderType::openAI), QStringLiteral("openai"));
}

TEST(WhisperModelRecord, JsonRoundTripWithOptionalFieldsMissing)
{
    WhisperModel model;
    model.id = UuidText::make();
    model.name = QStringLiteral("n");
    model.fileName = QStringLiteral("f");
    model.downloadURL = QStringLiteral("u");
    model.modelType = WhisperModelType::largeV2;
    EXPECT_EQ(WhisperModel::fromJson(model.toJson()), model);
    // largeV2 is written as the raw value "large-v2".
    EXPECT_EQ(model.toJson().value("modelType").toString(), QStringLiteral("large-v2"));

    QJsonObject json = model.toJson();
    // architecture is optional: without the key the row still decodes, with no architecture.
    json.remove(QStringLiteral("architecture"));
    const auto decoded = WhisperModel::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->architecture, std::nullopt);
}
