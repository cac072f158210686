#pragma once

#include <QString>

// One row of the `tool_settings` table (one per voice tool: "ai_edit", "fast_mode").
struct ToolSetting {
    QString id;
    QString toolId;
    QString voiceKey;
    bool isEnabled = false;
    bool includeSources = false;
    QString createdAt;
    QString updatedAt;

    bool operator==(const ToolSetting& other) const = default;
};
