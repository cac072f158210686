#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates as the stores write them: ISO 8601 in UTC without fractional seconds
// ("2024-03-01T14:05:09Z").
class IsoDate {
public:
    static QString format(const QDateTime& time);
    // Reads ISO 8601 with a zone ("Z" or an offset, fractional seconds allowed) and SQLite's
    // CURRENT_TIMESTAMP form "YYYY-MM-DD HH:MM:SS[.fff]", which is UTC. Anything else is absent.
    static std::optional<QDateTime> parse(const QString& text);
};
