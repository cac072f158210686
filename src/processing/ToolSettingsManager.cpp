/*
 * Reads the tool_settings table through DatabaseManager and holds its lock for the whole of each
 * read. Both readers prepare a statement, step through its rows and map the columns into a
 * ToolSetting through readRow. A missing connection or a statement that fails to prepare gives an
 * empty map or nullopt.
 */
#include "processing/ToolSettingsManager.h"

#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"

namespace {

// The column order here must match readRow's indices 0 to 6.
const char* const kSelectAll = "SELECT id, tool_id, voice_key, is_enabled, include_sources, created_at, updated_at FROM tool_settings;";
const char* const kSelectOne =
    "SELECT id, tool_id, voice_key, is_enabled, include_sources, created_at, updated_at FROM tool_settings WHERE tool_id = ?;";

ToolSetting readRow(const SqlStatement& statement)
{
    ToolSetting setting;
    setting.id = statement.text(0);
    setting.toolId = statement.text(1);
    setting.voiceKey = statement.text(2);
    // A flag is true only when the stored value is exactly 1; 0, 2 and every other value read as
    // false.
    setting.isEnabled = statement.int64(3) == 1;
    setting.includeSources = statement.int64(4) == 1;
    setting.createdAt = statement.text(5);
    setting.updatedAt = statement.text(6);
    return setting;
}

} // namespace

ToolSettingsManager::ToolSettingsManager(DatabaseManager& database)
    : m_database(database)
{
}

QMap<QString, ToolSetting> ToolSettingsManager::getAllToolSettings() const
{
    QMap<QString, ToolSetting> settings;
    // The lock is taken before the connection is checked and is held for the statement's whole
    // life.
    DatabaseManager::Lock guard = m_database.lock();
    if (!m_database.db())
        return settings;
    SqlStatement statement(m_database.db(), kSelectAll);
    if (!statement.isValid())
        return settings;
    while (statement.next()) {
        const ToolSetting setting = readRow(statement);
        // Keyed by tool id: insert overwrites, so the last row for a given id wins.
        settings.insert(setting.toolId, setting);
    }
    return settings;
}

std::optional<ToolSetting> ToolSettingsManager::getToolSetting(const QString& toolId) const
{
    DatabaseManager::Lock guard = m_database.lock();
    if (!m_database.db())
        return std::nullopt;
    SqlStatement statement(m_database.db(), kSelectOne);
    if (!statement.isValid())
        return std::nullopt;
    // Binds the tool id to the single placeholder in kSelectOne.
    statement.bindText(1, toolId);
    // Only the first matching row is read.
    if (!statement.next())
        return std::nullopt;
    return readRow(statement);
}
