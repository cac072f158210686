#pragma once

#include <QString>

#include <functional>

// What decides the mode of a dictation: the name of the application in front and, when it is a
// browser, the address of its front tab (empty when there is none).
struct ModeContext {
    QString app;
    QString website;

    bool operator==(const ModeContext& other) const = default;
};

// Reads the context of this moment; may be called from any thread.
using ModeContextSource = std::function<ModeContext()>;
