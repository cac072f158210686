#pragma once

#include <QString>

// A chat model offered for an AI provider.
struct LLMModelDefinition {
    QString id;
    QString displayName;
    bool isDefault = false;

    bool operator==(const LLMModelDefinition& other) const = default;
};
