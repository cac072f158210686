#pragma once

#include "modes/Mode.h"
#include "modes/ModeWithTimestamps.h"
#include "platform/Clock.h"

#include <QList>
#include <QUuid>

#include <optional>

class DatabaseManager;
class UserDefaults;

// The `modes` table of the application database. Opens no connection of its own: it works on the
// shared one, whose schema holds the table. Creating the store imports, once per installation, the modes
// that earlier versions kept in the user defaults ("userModes").
class ModeDatabase {
public:
    ModeDatabase(DatabaseManager& database, UserDefaults& defaults, Clock clock = systemClock());

    static ModeDatabase& shared();

    // The names whose modes are stored with is_default = 1 (exact, case-sensitive).
    static const QStringList& defaultModeNames();

    void migrateFromUserDefaults();

    // Inserts or replaces the mode's row; a re-save keeps the creation time. No sort order
    // stores 999.
    bool saveMode(const Mode& mode, std::optional<int> sortOrder = std::nullopt);
    // Every mode by sort order, then creation time; empty on any failure.
    QList<Mode> getAllModes();
    std::optional<ModeWithTimestamps> getMode(const QUuid& id);
    // True when the statement ran, also when no row had the id.
    bool deleteMode(const QUuid& id);

private:
    DatabaseManager& m_database;
    UserDefaults& m_defaults;
    Clock m_clock;
};
