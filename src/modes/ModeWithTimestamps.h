#pragma once

#include "modes/Mode.h"

#include <QString>

#include <optional>

// A stored mode read back by its id, with the times of its first and latest save.
struct ModeWithTimestamps {
    Mode mode;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
};
