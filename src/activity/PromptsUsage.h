#pragma once

#include <QJsonObject>

#include <optional>

// Notes in total and prompts used.
struct PromptsUsage {
    qint64 total = 0;
    qint64 used = 0;

    friend bool operator==(const PromptsUsage& a, const PromptsUsage& b) { return a.total == b.total && a.used == b.used; }
    friend bool operator!=(const PromptsUsage& a, const PromptsUsage& b) { return !(a == b); }

    // Keys "total" and "used", both required.
    QJsonObject toJson() const;
    static std::optional<PromptsUsage> fromJson(const QJsonObject& object);
};
