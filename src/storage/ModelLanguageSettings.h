#pragma once

#include <QString>

// The input language of one speech model.
struct ModelLanguageSettings {
    QString inputLanguage;
    bool translateToEnglish = false;

    bool operator==(const ModelLanguageSettings& other) const = default;
};
