/*
 * Builds the built-in catalogues as function-local statics. Each one is constructed once, on its
 * first call, under C++'s thread-safe static initialisation, and every later call returns a
 * reference to the same list. The speech catalogue holds one record whose id, model id and
 * download URL come from the registry's constants. The chat catalogue maps one provider to its
 * list of models.
 */
#include "storage/UnifiedModelRegistry.h"

namespace {

UnifiedModel parakeetEntry()
{
    const QUuid id = QUuid::fromString(QLatin1String(UnifiedModelRegistry::parakeetModelUuid));
    UnifiedModel model;
    model.id = id;
    model.modelId = QString::fromLatin1(UnifiedModelRegistry::parakeetModelId);
    model.name = QStringLiteral("Parakeet TDT 0.6b");
    model.description = QStringLiteral("Latest ultra-fast & highly accurate voice transcription from NVIDIA with Core ML");
    model.type = UnifiedModelType::local;
    model.architecture = UnifiedModelArchitecture::parakeet;
    model.isActive = true;
    model.isDefault = true;
    model.provider = QStringLiteral("Local (On-Device)");
    model.shortName = QStringLiteral("Parakeet (Multilingual)");
    // Aggregate order: speed 95, accuracy 85, memory 2,700,000,000, size 2,493,747,421, maximum
    // audio duration 0.0, context window 1024, rating 5.
    model.performance = UnifiedModelPerformance{95, 85, qint64(2'700'000'000), qint64(2'493'747'421), 0.0, 1024, 5};
    model.pricing = UnifiedModelPricing{0.0, std::nullopt, std::nullopt};
    // The download record reuses the model's UUID and takes the model id as its file name.
    model.download = UnifiedModelDownload{id, model.modelId, QString::fromLatin1(UnifiedModelRegistry::parakeetDownloadURL), std::nullopt, std::nullopt};
    // In field order, multilingual, auto-detect, real-time and Core ML are true, while vocabulary,
    // translation and diarization are false.
    model.capabilities = UnifiedModelCapabilities{false, false, true, true, true, false, true};
    model.languages = UnifiedModelLanguages{QStringLiteral("all"), {QStringLiteral("all")}};
    return model;
}

} // namespace

const QList<UnifiedModel>& UnifiedModelRegistry::models()
{
    static const QList<UnifiedModel> catalogue{parakeetEntry()};
    return catalogue;
}

const QMap<ProviderType, QList<LLMModelDefinition>>& UnifiedModelRegistry::llmModels()
{
    static const QMap<ProviderType, QList<LLMModelDefinition>> catalogue{
        {ProviderType::openAI,
         {
             {QStringLiteral("gpt-5.2"), QStringLiteral("GPT-5.2"), false},
             {QStringLiteral("gpt-5.1"), QStringLiteral("GPT-5.1"), false},
             {QStringLiteral("gpt-4.1"), QStringLiteral("GPT-4.1"), false},
             {QStringLiteral("gpt-4.1-mini"), QStringLiteral("GPT-4.1 mini"), false},
             {QStringLiteral("gpt-4.1-nano"), QStringLiteral("GPT-4.1 nano"), false},
             {QStringLiteral("gpt-4o"), QStringLiteral("GPT-4o"), true},
             {QStringLiteral("gpt-4-turbo"), QStringLiteral("GPT-4 Turbo"), false},
             {QStringLiteral("gpt-4"), QStringLiteral("GPT-4"), false},
             {QStringLiteral("gpt-3.5-turbo"), QStringLiteral("GPT-3.5 Turbo"), false},
         }},
    };
    return catalogue;
}

QList<LLMModelDefinition> UnifiedModelRegistry::llmModels(ProviderType provider)
{
    // A provider missing from the map gets an empty list, because QMap::value returns a
    // default-constructed value for an absent key.
    return llmModels().value(provider);
}
