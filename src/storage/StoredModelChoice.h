#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A model choice as kept in the local settings row: identifier, type text ("local" or "cloud")
// and the chosen model's record as JSON.
struct StoredModelChoice {
    QString id;
    QString type;
    std::optional<QByteArray> data;

    bool operator==(const StoredModelChoice& other) const = default;
};
