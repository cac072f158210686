/*
 * Checks that ToolSettingsManager returns the tool_settings rows that a fresh DatabaseManager
 * seeds, and that rows changed afterwards through raw SQL show up in later reads.
 */
#include "TestSupport.h"

#include "processing/ToolSettingsManager.h"
#include "storage/DatabaseManager.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolSettingsManagerTest, ReadsTheSeededRowsAndLaterChanges)
{
    testsupport::TempFolder folder;
    DatabaseManager database(folder.path());
    ToolSettingsManager tools(database);

    const QMap<QString, ToolSetting> all = tools.getAllToolSettings();
    // The map is keyed by tool id, and exactly two tools are seeded, ai_edit disabled with voice
    // key edit.
    EXPECT_EQ(all.keys(), (QStringList{QStringLiteral("ai_edit"), QStringLiteral("fast_mode")}));
    EXPECT_EQ(all.value(QStringLiteral("ai_edit")).voiceKey, QStringLiteral("edit"));
    EXPECT_FALSE(all.value(QStringLiteral("ai_edit")).isEnabled);
    EXPECT_FALSE(all.value(QStringLiteral("fast_mode")).createdAt.isEmpty());

    const std::optional<ToolSetting> fastMode = tools.getToolSetting(QStringLiteral("fast_mode"));
    ASSERT_TRUE(fastMode);
    EXPECT_FALSE(fastMode->isEnabled);
    // An unknown id gives an empty optional rather than a default setting.
    EXPECT_FALSE(tools.getToolSetting(QStringLiteral("perplexity")));

    ASSERT_TRUE(database.execute(QStringLiteral("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode';")));
    EXPECT_TRUE(tools.getToolSetting(QStringLiteral("fast_mode"))->isEnabled);
    // Only 1 counts as on; NULL texts read as empty.
    ASSERT_TRUE(database.execute(QStringLiteral("INSERT INTO tool_settings (id, tool_id, voice_key, is_enabled) VALUES ('X', 'odd', NULL, 2);")));
    const std::optional<ToolSetting> odd = tools.getToolSetting(QStringLiteral("odd"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->isEnabled);
    EXPECT_TRUE(odd->voiceKey.isEmpty());
}

} // namespace
