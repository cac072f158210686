#pragma once

#include "storage/LLMModelDefinition.h"
#include "storage/ProviderType.h"
#include "storage/UnifiedModel.h"

#include <QList>
#include <QMap>

// The built-in catalogue of speech models and of the chat models offered per AI provider. Both are
// built once, on first use, and never change.
class UnifiedModelRegistry {
public:
    // The Parakeet model's one identity in every list.
    static constexpr const char* parakeetModelUuid = "00000000-0000-0000-0000-000000000020";
    static constexpr const char* parakeetModelId = "parakeet-tdt-0.6b-v3-coreml";
    static constexpr const char* parakeetDownloadURL = "https://huggingface.co/nvidia/parakeet-tdt-0.6b-v3/resolve/main/parakeet-tdt-0.6b-v3.nemo";

    // The speech-model catalogue; the first entry is the default speech model.
    static const QList<UnifiedModel>& models();
    // Chat models per provider.
    static const QMap<ProviderType, QList<LLMModelDefinition>>& llmModels();
    static QList<LLMModelDefinition> llmModels(ProviderType provider);
};
