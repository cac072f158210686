#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Identifiers are stored as upper-case canonical UUID texts.
class UuidText {
public:
    static QUuid make();
    static QString upper(const QUuid& uuid);
    static QString makeUpper();
    // Accepts the canonical 36-character form in either case; anything else is absent.
    static std::optional<QUuid> parse(const QString& text);
};
