#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Language support of a speech model; "all" stands for every language.
struct UnifiedModelLanguages {
    QString primaryLanguage;
    QStringList supportedLanguages;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelLanguages> fromJson(const QJsonObject& object, QString* error = nullptr);

    bool operator==(const UnifiedModelLanguages& other) const = default;
};
