#pragma once

#include "processing/ToolSetting.h"

#include <QMap>
#include <QString>

#include <optional>

class DatabaseManager;

// Read-only access to the `tool_settings` table. The dictation reads the "fast_mode" row; the help
// page lists them all. A missing connection or a statement that does not prepare reads as no rows;
// NULL text columns read as empty text.
class ToolSettingsManager {
public:
    explicit ToolSettingsManager(DatabaseManager& database);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ToolSettingsManager& shared();

    // By tool id; a later row with the same tool id replaces an earlier one.
    QMap<QString, ToolSetting> getAllToolSettings() const;
    std::optional<ToolSetting> getToolSetting(const QString& toolId) const;

private:
    DatabaseManager& m_database;
};
